#pragma once

// Follows a recording file while the program writes it, on a thread of its own: every few
// milliseconds it reads what was appended, takes the data blocks apart and notes, for every row,
// how long after its arrival (the row's time) the row could be read from the file.

#include "log/tdmxformat.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

class RecordingTail
{
public:
    /// Follows the file at path; the column named seqColumn numbers the rows.
    RecordingTail(const QString &path, const QString &seqColumn)
        : m_path(path)
        , m_seqName(seqColumn)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~RecordingTail()
    {
        m_stop = true;
        m_thread.join();
    }
    RecordingTail(const RecordingTail &) = delete;
    RecordingTail &operator=(const RecordingTail &) = delete;

    /// Counts from now on the rows whose sequence number lies in [from, to), and their delays.
    void beginPhase(qint64 from, qint64 to)
    {
        QMutexLocker lock(&m_mutex);
        m_from = from;
        m_to = to;
        m_count = 0;
        m_lastSeenUs = 0;
        std::fill(m_histogram.begin(), m_histogram.end(), 0);
    }

    /// Rows of the phase read so far.
    qint64 rows() const
    {
        QMutexLocker lock(&m_mutex);
        return m_count;
    }

    /// The delay arrival -> readable in the file, in seconds, below which the share q of the
    /// phase's rows lies (1 ms steps).
    double delayQuantile(double q) const
    {
        QMutexLocker lock(&m_mutex);
        const qint64 wanted = qint64(std::ceil(q * double(m_count)));
        qint64 seen = 0;
        for (size_t ms = 0; ms < m_histogram.size(); ++ms) {
            seen += m_histogram[ms];
            if (seen >= wanted && wanted > 0)
                return double(ms + 1) / 1e3;
        }
        return m_count > 0 ? double(m_histogram.size()) / 1e3 : 0.0;
    }

    /// Wall time (µs) at which the phase's last row (sequence number to - 1) was read; 0 when not yet.
    qint64 lastSeenUs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lastSeenUs;
    }

    qint64 highestSeq() const { return m_highest.load(); }
    bool opened() const { return m_opened.load(); }

private:
    struct Row
    {
        qint64 seq;
        qint64 arrivalUs; // the row's time: when the program took the datagram
    };

    void run()
    {
        QFile file(m_path);
        QByteArray pending;
        qint64 seqColumn = -1;
        bool headerRead = false;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
                continue;
            m_opened = true;
            pending += file.readAll();
            const qint64 nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
            if (!headerRead) {
                if (pending.size() < Log::TdmxFormat::fixedHeaderSize)
                    continue;
                const auto *bytes = reinterpret_cast<const uchar *>(pending.constData());
                const quint32 headerLength = Log::TdmxFormat::readLittleEndian<quint32>(bytes + Log::TdmxFormat::headerLengthOffset);
                const quint32 jsonLength = Log::TdmxFormat::readLittleEndian<quint32>(bytes + Log::TdmxFormat::jsonLengthOffset);
                if (pending.size() < qsizetype(headerLength))
                    continue;
                const QJsonArray columns = QJsonDocument::fromJson(pending.mid(Log::TdmxFormat::fixedHeaderSize, jsonLength))
                                                   .object()
                                                   .value(QLatin1String("columns"))
                                                   .toArray();
                for (qsizetype i = 0; i < columns.size(); ++i) {
                    if (columns.at(i).toObject().value(QLatin1String("name")).toString() == m_seqName)
                        seqColumn = i;
                }
                pending.remove(0, headerLength);
                headerRead = true;
            }
            qsizetype at = 0;
            std::vector<Row> rows;
            while (pending.size() - at >= Log::TdmxFormat::recordHeaderSize) {
                const auto *header = reinterpret_cast<const uchar *>(pending.constData() + at);
                const quint32 length = Log::TdmxFormat::readLittleEndian<quint32>(header);
                const quint16 type = Log::TdmxFormat::readLittleEndian<quint16>(header + 4);
                if (pending.size() - at < Log::TdmxFormat::recordHeaderSize + qsizetype(length))
                    break;
                const uchar *payload = header + Log::TdmxFormat::recordHeaderSize;
                if (type == Log::TdmxFormat::DataBlock && length >= Log::TdmxFormat::blockHeadSize && seqColumn >= 0) {
                    const quint32 count = Log::TdmxFormat::readLittleEndian<quint32>(payload);
                    const quint32 columnCount = Log::TdmxFormat::readLittleEndian<quint32>(payload + 4);
                    const qint64 stride = 8 + 8 * qint64(columnCount);
                    const uchar *row = payload + Log::TdmxFormat::blockHeadSize;
                    for (quint32 r = 0; r < count; ++r, row += stride) {
                        const qint64 time = Log::TdmxFormat::readLittleEndian<qint64>(row);
                        const double seq = Log::TdmxFormat::readDouble(row + 8 + 8 * seqColumn);
                        if (seq == seq)
                            rows.push_back({qint64(seq), time});
                    }
                }
                at += Log::TdmxFormat::recordHeaderSize + length;
            }
            pending.remove(0, at);
            if (!rows.empty()) {
                QMutexLocker lock(&m_mutex);
                for (const Row &row : rows) {
                    if (row.seq > m_highest.load())
                        m_highest = row.seq;
                    if (row.seq < m_from || row.seq >= m_to)
                        continue;
                    ++m_count;
                    const qint64 ms = std::max<qint64>(0, (nowUs - row.arrivalUs) / 1000);
                    ++m_histogram[size_t(std::min<qint64>(ms, qint64(m_histogram.size()) - 1))];
                    if (row.seq == m_to - 1)
                        m_lastSeenUs = nowUs;
                }
            }
        }
    }

    const QString m_path;
    const QString m_seqName;
    mutable QMutex m_mutex;
    // Rows by delay in whole milliseconds, up to a minute; fixed, so that following the file
    // does not add to the memory of the process measured.
    std::vector<qint64> m_histogram = std::vector<qint64>(60000, 0);
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_count = 0;
    qint64 m_lastSeenUs = 0;
    std::atomic<qint64> m_highest{-1};
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
