#pragma once

#include "core/rawframe.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

namespace Com {
class ComManager;
}

// Keeps the last raw frames of every interface instance, within a frame count and a byte bound per
// instance, and turns them into console lines "[HH:mm:ss.zzz] <text>" (hexadecimal when the bytes
// are not valid UTF-8). A frame longer than the byte bound is kept cut to it, its line ending in
// " … (<n> bytes in all)".
//
// Keeping a frame costs a copy and nothing more: lines are made only when a reader asks for them,
// and a reader is told once that an instance has new frames, not once per frame, so a console that
// is hidden or paused costs nothing per frame. Frames may be handed in on any thread.
class RawFrameModel : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxFramesPerInstance = 500;
    static constexpr qsizetype MaxBytesPerInstance = 1024 * 1024;

    /// What a reader took: the lines of the frames after its last read, oldest first, and the
    /// sequence number of the newest of them, to hand in at the next read.
    struct NewLines
    {
        QStringList lines;
        qint64 lastSequence = -1;
    };

    explicit RawFrameModel(QObject *parent = nullptr);

    /// Console lines of the frames kept for the instance, oldest first.
    Q_INVOKABLE QStringList seedLines(const QString &instanceName) const;
    /// The bytes as UTF-8 text, or as spaced lower-case hexadecimal when they are not valid UTF-8.
    Q_INVOKABLE QString decodeForDisplay(const QByteArray &data) const;

    /// The lines of the kept frames of the instance newer than afterSequence (-1: all kept ones).
    /// Re-arms framesArrived for the instance.
    NewLines readAfter(const QString &instanceName, qint64 afterSequence);
    /// How many reads readAfter served so far.
    Q_INVOKABLE qint64 readCount() const;

public slots:
    void onRawDataReceived(const QString &instanceName, const RawFrame &frame);
    void onComInstanceRemoved(const QString &instanceName);

signals:
    /// One per received frame, with its console line; the line is made only while something
    /// listens.
    void rawFrameAppended(const QString &instanceName, const QString &line);
    /// The instance received frames since it was last read; said once until the next read.
    void framesArrived(const QString &instanceName);

private:
    struct KeptFrame
    {
        RawFrame frame; // its bytes cut to MaxBytesPerInstance
        qsizetype fullLength = 0;
        qint64 sequence = 0;
    };
    struct KeptFrames
    {
        QList<KeptFrame> frames;
        qsizetype bytes = 0;
        bool announced = false;
    };

    QString consoleLine(const KeptFrame &kept) const;

    Com::ComManager *m_comManager = nullptr;
    mutable QMutex m_mutex;
    QHash<QString, KeptFrames> m_frames;
    qint64 m_nextSequence = 0;
    qint64 m_reads = 0;
};
