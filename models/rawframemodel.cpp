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
    lines.reserve(it->size());
    for (const RawFrame &frame : *it)
        lines.append(consoleLine(frame));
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
    QList<RawFrame> &frames = m_frames[instanceName];
    frames.append(frame);
    while (frames.size() > MaxFramesPerInstance)
        frames.removeFirst();
    emit rawFrameAppended(instanceName, consoleLine(frame));
}

void RawFrameModel::onComInstanceRemoved(const QString &instanceName)
{
    m_frames.remove(instanceName);
}

QString RawFrameModel::consoleLine(const RawFrame &frame) const
{
    return QLatin1Char('[')
            + QDateTime::fromMSecsSinceEpoch(frame.timestampMs).toString(QStringLiteral("HH:mm:ss.zzz"))
            + QLatin1String("] ") + decodeForDisplay(frame.bytes);
}
