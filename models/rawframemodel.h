#pragma once

#include "core/rawframe.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

namespace Com {
class ComManager;
}

// Keeps the last raw frames of every interface instance, within a frame count and a byte bound per
// instance, and turns them into console lines "[HH:mm:ss.zzz] <text>" (hexadecimal when the bytes
// are not valid UTF-8). A frame longer than the byte bound is kept cut to it, its line ending in
// " … (<n> bytes in all)".
class RawFrameModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxFramesPerInstance = 500;
    static constexpr qsizetype MaxBytesPerInstance = 1024 * 1024;

    explicit RawFrameModel(QObject *parent = nullptr);

    /// Console lines of the frames kept for the instance, oldest first.
    Q_INVOKABLE QStringList seedLines(const QString &instanceName) const;
    /// The bytes as UTF-8 text, or as spaced lower-case hexadecimal when they are not valid UTF-8.
    Q_INVOKABLE QString decodeForDisplay(const QByteArray &data) const;

public slots:
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onComInstanceRemoved(const QString &instanceName);

signals:
    /// One per received frame, with its console line.
    void rawFrameAppended(const QString &instanceName, const QString &line);

private:
    struct KeptFrame
    {
        RawFrame frame; // its bytes cut to MaxBytesPerInstance
        qsizetype fullLength = 0;
    };
    struct KeptFrames
    {
        QList<KeptFrame> frames;
        qsizetype bytes = 0;
    };

    QString consoleLine(const KeptFrame &kept) const;

    Com::ComManager *m_comManager = nullptr;
    QHash<QString, KeptFrames> m_frames;
};
