/*
 * Turns a signal list into the byte ranges to read from the PLC, and the bytes read back into
 * numbers. buildReadPlan goes through the list twice: first to find the span each data block
 * needs, then to place every signal within its block, since offsets are known only once the spans
 * are final. Both passes filter with isS7Addressable and so agree on which signals count.
 * decodeValue takes the type number and bit that a mapping stores.
 */
#include "s7readplan.h"

#include "core/datatype.h"

#include <QMap>

#include <cstring>
#include <limits>

namespace {

quint64 readBigEndian(const quint8 *bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

struct ByteRange
{
    qint64 start = 0;
    qint64 end = 0;
};

} // namespace

bool hasS7Address(const ComSignalConfig &signal)
{
    return signal.simatic && signal.simatic->dbNumber && signal.simatic->byteOffset;
}

bool isS7Addressable(const ComSignalConfig &signal)
{
    if (!hasS7Address(signal))
        return false;
    const qint64 db = *signal.simatic->dbNumber;
    const qint64 offset = *signal.simatic->byteOffset;
    const qint64 size = dataTypeSize(signal.dataSignal.dataType());
    // The last byte of the value must fit, not just its first: a 4-byte value may start at 65532
    // but not at 65533. A type of size 0 is checked as if it took one byte.
    return db >= 1 && db <= S7MaxDbNumber && offset >= 0 && offset + qMax<qint64>(size, 1) - 1 <= S7MaxByteAddress;
}

S7ReadPlan buildReadPlan(const QList<ComSignalConfig> &comSignals)
{
    S7ReadPlan plan;
    plan.mappings.reserve(comSignals.size());

    // Sorted by key, which is what puts the blocks in ascending order of data-block number.
    QMap<int, ByteRange> ranges;
    for (const ComSignalConfig &signal : comSignals) {
        if (!isS7Addressable(signal))
            continue;
        const qint64 start = *signal.simatic->byteOffset;
        const qint64 end = start + dataTypeSize(signal.dataSignal.dataType());
        const int db = *signal.simatic->dbNumber;
        auto it = ranges.find(db);
        if (it == ranges.end()) {
            ranges.insert(db, {start, end});
        } else {
            // Widens the span to take in this signal: 4 bytes at offset 2 and 2 bytes at offset 10
            // give 2 to 12, end exclusive, so a block of length 10.
            it->start = qMin(it->start, start);
            it->end = qMax(it->end, end);
        }
    }

    QMap<int, int> blockIndex;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        blockIndex.insert(it.key(), int(plan.blocks.size()));
        plan.blocks.append(S7ReadBlock{it.key(), int(it->start), int(it->end - it->start)});
    }

    for (const ComSignalConfig &signal : comSignals) {
        if (!isS7Addressable(signal)) {
            // An entry with block index -1 holds the place, so that mappings stay in step with the
            // signal list.
            plan.mappings.append(S7ValueMapping{});
            continue;
        }
        const int index = blockIndex.value(*signal.simatic->dbNumber);
        const DataType type = signal.dataSignal.dataType();
        const int bit = type == DataType::Bool ? signal.simatic->bitNumber.value_or(0) : 0;
        // The offset counts from the block's start, not from the data block's: byte 10 in a block
        // that starts at 2 becomes 8.
        plan.mappings.append(S7ValueMapping{index, *signal.simatic->byteOffset - plan.blocks.at(index).start, int(type), bit});
    }
    return plan;
}

double decodeValue(const quint8 *bytes, unsigned dataType, unsigned bitNumber)
{
    switch (dataType) {
    case 0: // Bool
        // A bit number above 7 falls back to bit 0, which keeps the shift within the byte.
        return ((bytes[0] >> (bitNumber < 8 ? bitNumber : 0)) & 1) ? 1.0 : 0.0;
    case 1:
        return double(qint8(bytes[0]));
    case 2:
        return double(bytes[0]);
    case 3:
        // Narrowing to the signed type before the conversion to double is what brings out the
        // sign: FF FE becomes -2, where case 4 gives 65534.
        return double(qint16(readBigEndian(bytes, 2)));
    case 4:
        return double(quint16(readBigEndian(bytes, 2)));
    case 5:
        return double(qint32(readBigEndian(bytes, 4)));
    case 6:
        return double(quint32(readBigEndian(bytes, 4)));
    case 7: {
        const quint32 raw = quint32(readBigEndian(bytes, 4));
        float value;
        // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0.
        std::memcpy(&value, &raw, sizeof value);
        return double(value);
    }
    case 8: {
        const quint64 raw = readBigEndian(bytes, 8);
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

qint64 totalBytes(const S7ReadPlan &plan)
{
    qint64 total = 0;
    for (const S7ReadBlock &block : plan.blocks)
        total += block.length;
    return total;
}
