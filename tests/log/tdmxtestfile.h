/*
 * Assembles a recording image in memory: a constructor writes the header, and each append call
 * adds one checksummed record behind it. The static encoders return plain byte arrays, so a test
 * can also alter or cut a single piece before adding it. The usual order is blocks, then the
 * footer, then the trailer, which takes the offset that appending the footer returned. Nothing
 * checks that order or that counts, times and offsets agree with the records.
 */
#pragma once

// Builds recording files byte by byte, independently of the writer, so that reader tests can place
// damage exactly and writer tests can compare against a second encoding of the same content.

#include "log/crc32c.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <cstring>

struct TestRow
{
    qint64 time = 0;
    QList<double> values;
};

// One footer entry, 32 bytes when encoded: three 64-bit values, then two 32-bit counts, in the
// order of these fields.
struct TestIndexEntry
{
    qint64 firstTime = 0;
    qint64 offset = 0;
    qint64 lastTime = 0;
    quint32 rows = 0;
    quint32 blocks = 0;
};

class TdmxTestFile
{
public:
    static inline const QByteArray twoColumnSchema = QByteArrayLiteral(
        R"({"columns":[{"max":1,"min":0,"name":"a","type":"float64","unit":""},)"
        R"({"max":1,"min":0,"name":"b","type":"float64","unit":""}],"device_id":"host",)"
        R"("interface":{"name":"Demo"},"schema_epoch":0,"session_id":"run","session_start_wall_us":0})");

    // The width written is that of T, so callers name the type explicitly; a deduced type could
    // shift every field after it.
    template<typename T>
    static void put(QByteArray &out, T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        out.append(bytes, sizeof(T));
    }

    static void putDouble(QByteArray &out, double value)
    {
        // Copying the bits keeps the exact pattern, including that of a NaN, and lets the integer
        // path handle byte order.
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        put<quint64>(out, bits);
    }

    static quint32 crc(const QByteArray &bytes) { return crc32c(0, bytes.constData(), bytes.size()); }

    /// A header as the writer makes it; version, flags and header length can be forced for tests.
    static QByteArray header(const QByteArray &json, quint16 version = 1, quint16 flags = 1, qint64 headerLength = -1)
    {
        // The fixed fields take 64 bytes; adding 71 covers them and rounds up to a multiple of 8.
        // For 10 bytes of JSON, 81 / 8 * 8 gives 80, so 6 zero bytes follow the text.
        if (headerLength < 0)
            headerLength = ((json.size() + 71) / 8) * 8;
        QByteArray out("TDMX\r\n\x1A\n", 8);
        put<quint16>(out, version);
        put<quint16>(out, flags);
        put<quint32>(out, quint32(headerLength));
        put<qint64>(out, 1'700'000'000'000'000); // anchor wall time
        put<qint64>(out, 123'456'789); // anchor steady time
        put<qint64>(out, 1'700'000'001'000'000); // creation time
        out.append(16, '\x11');
        put<quint32>(out, quint32(json.size()));
        put<quint32>(out, crc(json));
        out.append(json);
        // A forced length below the real size only changes the stored field: nothing is cut off.
        while (out.size() < headerLength)
            out.append('\0');
        return out;
    }

    static QByteArray record(quint16 type, quint16 flags, const QByteArray &payload)
    {
        QByteArray head;
        put<quint32>(head, quint32(payload.size()));
        put<quint16>(head, type);
        put<quint16>(head, flags);
        put<quint32>(head, payload.isEmpty() ? 0 : crc(payload));
        // The argument is computed before put() appends, so this checksum covers the 12 bytes
        // written so far, the payload's checksum among them.
        put<quint32>(head, crc(head));
        return head + payload;
    }

    static QByteArray blockPayload(const QList<TestRow> &rows, quint32 columns)
    {
        QByteArray payload;
        put<quint32>(payload, quint32(rows.size()));
        // Written as given, not compared with the rows, so a test can make a block whose column
        // count contradicts its values.
        put<quint32>(payload, columns);
        for (const TestRow &row : rows) {
            put<qint64>(payload, row.time);
            for (double value : row.values)
                putDouble(payload, value);
        }
        return payload;
    }

    static QByteArray footerPayload(const QList<TestIndexEntry> &entries, qint64 totalRows, qint64 first, qint64 last)
    {
        QByteArray payload;
        put<quint32>(payload, quint32(entries.size()));
        put<quint32>(payload, 4096);
        put<qint64>(payload, totalRows);
        put<qint64>(payload, first);
        put<qint64>(payload, last);
        for (const TestIndexEntry &entry : entries) {
            put<qint64>(payload, entry.firstTime);
            put<qint64>(payload, entry.offset);
            put<qint64>(payload, entry.lastTime);
            put<quint32>(payload, entry.rows);
            put<quint32>(payload, entry.blocks);
        }
        return payload;
    }

    static QByteArray timeAnchorPayload(qint64 wallUs, qint64 steadyNs)
    {
        QByteArray payload;
        put<qint64>(payload, wallUs);
        put<qint64>(payload, steadyNs);
        return payload;
    }

    static QByteArray trailer(qint64 footerOffset)
    {
        QByteArray out;
        put<quint64>(out, quint64(footerOffset));
        out.append("TDMXEND\n", 8);
        return out;
    }

    explicit TdmxTestFile(const QByteArray &json = twoColumnSchema)
        : bytes(header(json))
    {
    }

    /// Appends a record and returns its offset.
    qint64 append(quint16 type, quint16 flags, const QByteArray &payload)
    {
        // Taken before appending, so it points at the record's 16-byte head, not at its payload.
        const qint64 offset = bytes.size();
        bytes += record(type, flags, payload);
        return offset;
    }

    qint64 appendBlock(const QList<TestRow> &rows, quint32 columns = 2) { return append(1, 0, blockPayload(rows, columns)); }
    qint64 appendAnchor() { return append(5, 1, timeAnchorPayload(1'700'000'000'000'000, 5)); }
    qint64 appendFooter(const QList<TestIndexEntry> &entries, qint64 totalRows, qint64 first, qint64 last)
    {
        return append(6, 1, footerPayload(entries, totalRows, first, last));
    }
    void appendTrailer(qint64 footerOffset) { bytes += trailer(footerOffset); }

    // Open to direct edits; checksums already written are not recomputed, so a changed byte stays
    // detectable as damage.
    QByteArray bytes;
};
