#include "models/rawframemodel.h"

#include "com/commanager.h"

#include <QDateTime>
#include <QStringDecoder>

RawFrameModel::RawFrameModel(QObject *parent)
    : QObject(parent)
    , m_comManager(&Com::ComManager::instance())
{
    connect(m_comManager, &Com::ComManager::rawDataReceived, this, &RawFrameModel::onRawDataReceived);
    connect(m_comManager, &Com::ComManager::comInstanceRemoved, this, &RawFrameModel::onComInstanceRemoved);
}

QStringList RawFrameModel::seedLines(const QString &instanceName) const
{
    QStringList lines;
    const auto it = m_frames.constFind(instanceName);
    if (it == m_frames.constEnd())
        return lines;
    lines.reserve(it->frames.size());
    for (const KeptFrame &kept : it->frames)
        lines.append(consoleLine(kept));
    return lines;
}

QString RawFrameModel::decodeForDisplay(const QByteArray &data) const
{
    // A fresh decoder per call: no state from an earlier frame, a leading BOM is skipped and
    // a sequence cut off at the end is held back rather than reported as invalid.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return QString::fromLatin1(data.toHex(' '));
    return text;
}

void RawFrameModel::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    KeptFrame kept{frame, frame.bytes.size()};
    if (kept.fullLength > MaxBytesPerInstance)
        kept.frame.bytes = frame.bytes.left(MaxBytesPerInstance);

    KeptFrames &instance = m_frames[instanceName];
    instance.frames.append(kept);
    instance.bytes += kept.frame.bytes.size();
    while (instance.frames.size() > MaxFramesPerInstance
           || (instance.bytes > MaxBytesPerInstance && instance.frames.size() > 1)) {
        instance.bytes -= instance.frames.constFirst().frame.bytes.size();
        instance.frames.removeFirst();
    }
    emit rawFrameAppended(instanceName, consoleLine(kept));
}

void RawFrameModel::onComInstanceRemoved(const QString &instanceName)
{
    m_frames.remove(instanceName);
}

QString RawFrameModel::consoleLine(const KeptFrame &kept) const
{
    QString line = QLatin1Char('[')
            + QDateTime::fromMSecsSinceEpoch(kept.frame.timestampMs).toString(QStringLiteral("HH:mm:ss.zzz"))
            + QLatin1String("] ") + decodeForDisplay(kept.frame.bytes);
    if (kept.fullLength > kept.frame.bytes.size())
        line += QStringLiteral(" \u2026 (%1 bytes in all)").arg(kept.fullLength);
    return line;
}
