/*
 * A test sets the fields and calls write(), which lays down a header holding the JSON schema, a
 * time anchor, the data blocks and, for a closed file, a footer index and trailer. Times and
 * values come from callbacks while each block is built, so only one block of rows is in memory at
 * a time. write() leaves the fields as they are, so one fixture can produce several files.
 */
#pragma once

// Writes recording files straight from the format helpers, so that archive tests and benchmarks
// get files of any size and shape without the writer and its timers.

#include "log/tdmxformat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>

struct RecordingFixture
{
    QString runId = QStringLiteral("0b6a3c1e-2f4d-4e5a-9b7c-1d2e3f405162");
    QString interfaceName = QStringLiteral("Demo");
    QStringList columns {QStringLiteral("a"), QStringLiteral("b")};
    qint64 rows = 10;
    qint64 firstTimeUs = 1'700'000'000'000'000;
    qint64 stepUs = 1000;
    // Must be above zero, because write() steps its block loop by it. With 256, a run of 600 rows
    // becomes blocks of 256, 256 and 88.
    quint32 rowsPerBlock = 256;
    /// Close the file in order: footer index, trailer and end marker.
    bool closed = true;
    /// Value of column c in row r; the default is r + c / 10.
    std::function<double(qint64, int)> value = [](qint64 r, int c) { return double(r) + c / 10.0; };
    /// Time of row r; the default is firstTimeUs + r * stepUs.
    std::function<qint64(qint64)> time;

    // Declares each column as float64, in step with write(), which stores a value as the eight
    // bytes of a double.
    QByteArray schemaJson() const
    {
        QJsonArray columnArray;
        for (const QString &name : columns)
            columnArray.append(QJsonObject {{"name", name}, {"type", "float64"}, {"unit", "V"}, {"min", 0}, {"max", 10}});
        const QJsonObject schema {
            {"columns", columnArray},
            {"device_id", "host"},
            {"interface", QJsonObject {{"name", interfaceName}}},
            {"schema_epoch", 0},
            {"session_id", runId},
            {"session_start_wall_us", firstTimeUs},
        };
        return QJsonDocument(schema).toJson(QJsonDocument::Compact);
    }

    static void appendRecord(QFile &file, quint16 type, quint16 flags, const QByteArray &payload)
    {
        const auto head = Log::TdmxFormat::encodeRecordHeader(type, flags, payload);
        file.write(head.data(), head.size());
        file.write(payload);
    }

    // Rows, index entries and footer all take their times from here, so they agree. By default row
    // 3 falls 3000 microseconds after firstTimeUs.
    qint64 rowTime(qint64 r) const { return time ? time(r) : firstTimeUs + r * stepUs; }

    /// Writes the file; false when it cannot be written.
    bool write(const QString &path) const
    {
        using namespace Log;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        TdmxFormat::HeaderFields fields;
        fields.anchorWallUs = firstTimeUs;
        fields.anchorSteadyNs = 123'456'789;
        fields.createdWallUs = firstTimeUs;
        file.write(TdmxFormat::encodeHeader(fields, schemaJson()));
        // Repeats the wall and steady clock pair given in the header, so both describe the same
        // moment.
        appendRecord(file, TdmxFormat::TimeAnchor, TdmxFormat::otherRecordFlags,
                     TdmxFormat::encodeTimeAnchor(firstTimeUs, 123'456'789));

        TdmxIndexBuilder index;
        const int columnCount = int(columns.size());
        for (qint64 start = 0; start < rows; start += rowsPerBlock) {
            const quint32 count = quint32(std::min<qint64>(rowsPerBlock, rows - start));
            QByteArray payload;
            // Two 4-byte counts, then per row an 8-byte time and 8 bytes per column: 10 rows of 2
            // columns take 8 + 10 * 24 = 248 bytes.
            payload.reserve(8 + qsizetype(count) * (8 + 8 * columnCount));
            TdmxFormat::appendLittleEndian<quint32>(payload, count);
            TdmxFormat::appendLittleEndian<quint32>(payload, quint32(columnCount));
            for (qint64 r = start; r < start + count; ++r) {
                TdmxFormat::appendLittleEndian<qint64>(payload, rowTime(r));
                for (int c = 0; c < columnCount; ++c) {
                    const double v = value(r, c);
                    quint64 bits;
                    // Copies the bit pattern instead of converting the number, so fractions and
                    // NaN survive.
                    std::memcpy(&bits, &v, sizeof bits);
                    TdmxFormat::appendLittleEndian<quint64>(payload, bits);
                }
            }
            // The position is read before the record is appended, so the index points at the
            // record's header. The two times bound the block only if times do not fall from row to
            // row.
            index.addBlock(file.pos(), rowTime(start), rowTime(start + count - 1), count);
            appendRecord(file, TdmxFormat::DataBlock, TdmxFormat::dataBlockFlags, payload);
        }
        // Without rows there is no first or last time to put in a footer, so an empty file ends
        // after its time anchor even when closed is set.
        if (closed && rows > 0) {
            const qint64 footerOffset = file.pos();
            appendRecord(file, TdmxFormat::Footer, TdmxFormat::otherRecordFlags,
                         TdmxIndexBuilder::encodeFooter(index.finish(), rows, rowTime(0), rowTime(rows - 1)));
            const auto trailer = TdmxFormat::encodeTrailer(footerOffset);
            file.write(trailer.data(), trailer.size());
        }
        return file.error() == QFile::NoError;
    }
};
