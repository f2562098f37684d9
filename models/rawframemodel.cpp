/*
 * Stores frames on the thread that reports them and formats them on the thread that reads. m_mutex
 * guards m_frames, m_nextSequence and m_reads; readers copy frames out under it and decode after
 * releasing it, so slow formatting does not hold up reception. onRawDataReceived sets an
 * instance's announced flag and readAfter clears it under the same lock, so a frame is either part
 * of that read or announced anew.
 */
#include "models/rawframemodel.h"

#include "com/commanager.h"

#include <QDateTime>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QStringDecoder>

RawFrameModel::RawFrameModel(QObject *parent)
    : QObject(parent)
    , m_comManager(&Com::ComManager::instance())
{
    // Direct: the frames are kept on the thread that reports them, whichever that is.
    connect(m_comManager, &Com::ComManager::rawDataReceived, this, &RawFrameModel::onRawDataReceived,
            Qt::DirectConnection);
    // A queued removal could run late and delete frames that a re-added instance of the same name
    // had received meanwhile.
    connect(m_comManager, &Com::ComManager::comInstanceRemoved, this, &RawFrameModel::onComInstanceRemoved,
            Qt::DirectConnection);
}

QStringList RawFrameModel::seedLines(const QString &instanceName) const
{
    QList<KeptFrame> kept;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_frames.constFind(instanceName);
        if (it == m_frames.constEnd())
            return {};
        kept = it->frames;
    }
    QStringList lines;
    lines.reserve(kept.size());
    for (const KeptFrame &frame : std::as_const(kept))
        lines.append(consoleLine(frame));
    return lines;
}

RawFrameModel::NewLines RawFrameModel::readAfter(const QString &instanceName, qint64 afterSequence)
{
    QList<KeptFrame> newer;
    NewLines result;
    {
        QMutexLocker lock(&m_mutex);
        ++m_reads;
        // An unknown instance or one without newer frames hands the caller's number back, so its
        // position is kept.
        result.lastSequence = afterSequence;
        const auto it = m_frames.find(instanceName);
        if (it == m_frames.end())
            return result;
        it->announced = false;
        const QList<KeptFrame> &frames = it->frames;
        // Sequences ascend within an instance but have gaps, as all instances share one counter.
        // With 7, 9 and 12 kept and afterSequence 7, the walk from the end stops at index 1 and
        // yields 9 and 12.
        qsizetype first = frames.size();
        while (first > 0 && frames.at(first - 1).sequence > afterSequence)
            --first;
        newer = frames.mid(first);
        if (!newer.isEmpty())
            result.lastSequence = newer.constLast().sequence;
    }
    result.lines.reserve(newer.size());
    for (const KeptFrame &frame : std::as_const(newer))
        result.lines.append(consoleLine(frame));
    return result;
}

qint64 RawFrameModel::readCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_reads;
}

QString RawFrameModel::decodeForDisplay(const QByteArray &data) const
{
    // A fresh decoder per call: no state from an earlier frame, a leading BOM is skipped and
    // a sequence cut off at the end is held back rather than reported as invalid.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    // One invalid sequence turns the whole frame into hexadecimal: the bytes 41 FF show as "41
    // ff".
    if (decoder.hasError())
        return QString::fromLatin1(data.toHex(' '));
    return text;
}

void RawFrameModel::onRawDataReceived(const QString &instanceName, const RawFrame &frame)
{
    KeptFrame kept{frame, frame.bytes.size()};
    // The cut may split a multi-byte character; decodeForDisplay holds the incomplete end back, so
    // the text does not turn into hexadecimal for it.
    if (kept.fullLength > MaxBytesPerInstance)
        kept.frame.bytes = frame.bytes.left(MaxBytesPerInstance);

    bool announce = false;
    {
        QMutexLocker lock(&m_mutex);
        // Numbered under the lock, so that list order and sequence order agree, which readAfter's
        // backward walk relies on.
        kept.sequence = m_nextSequence++;
        KeptFrames &instance = m_frames[instanceName];
        instance.frames.append(kept);
        instance.bytes += kept.frame.bytes.size();
        // A 600 KiB frame after a single one of 700 KiB makes 1300 KiB, over the 1024 KiB bound,
        // so the older one goes.
        while (instance.frames.size() > MaxFramesPerInstance
               || (instance.bytes > MaxBytesPerInstance && instance.frames.size() > 1)) {
            instance.bytes -= instance.frames.constFirst().frame.bytes.size();
            instance.frames.removeFirst();
        }
        announce = !instance.announced;
        instance.announced = true;
    }
    // Emitted after the lock is released: a directly connected slot that calls readAfter would
    // otherwise deadlock on the non-recursive mutex.
    if (announce)
        emit framesArrived(instanceName);
    if (isSignalConnected(QMetaMethod::fromSignal(&RawFrameModel::rawFrameAppended)))
        emit rawFrameAppended(instanceName, consoleLine(kept));
}

void RawFrameModel::onComInstanceRemoved(const QString &instanceName)
{
    QMutexLocker lock(&m_mutex);
    // The announced flag goes with the entry, while m_nextSequence runs on, so a reader's old
    // number stays below those of later frames.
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
