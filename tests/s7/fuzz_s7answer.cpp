// libFuzzer target: the client's checks of connection-confirm, setup and read answers on any bytes,
// and the read plan and value decoding over any signal addresses. Every accepted answer must lie
// inside the bytes given, and every decoded value inside its block.
#include "plugins/s7/s7answer.h"
#include "plugins/s7/s7readplan.h"
#include "tests/support/testsignals.h"

#include "core/datatype.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each check gets the raw input independently, so one that rejects it doesn't keep the later ones
// from running.
void checkAnswers(const quint8 *data, std::size_t size)
{
    S7Answer::checkConnectionConfirm(data, size);
    // tpktLength gets no size, so the caller has to make sure the whole header is there.
    if (size >= std::size_t(S7Answer::TpktHeaderSize))
        S7Answer::tpktLength(data);
    std::size_t pduOffset = 0;
    bool last = false;
    // When locateData rejects the input, all of it is taken as the PDU. The setup and read checks
    // are thus reached without valid framing.
    const quint8 *pdu = data;
    std::size_t pduSize = size;
    if (S7Answer::locateData(data, size, &pduOffset, &last) == 0) {
        if (pduOffset > size)
            std::abort();
        pdu = data + pduOffset;
        pduSize = size - pduOffset;
    }
    // A copy of exactly the PDU, so that any read past it is caught.
    std::vector<quint8> exact(pdu, pdu + pduSize);
    int granted = 0;
    if (S7Answer::checkSetupAnswer(exact.data(), exact.size(), 0, &granted) == 0
        && granted < S7Answer::MinimumPduLength)
        std::abort();
    const int expected = pduSize > 0 ? exact.front() : 0;
    std::size_t dataOffset = 0;
    if (S7Answer::checkReadAnswer(exact.data(), exact.size(), 0, expected, &dataOffset) == 0) {
        if (dataOffset + std::size_t(expected) > exact.size())
            std::abort();
        // The volatile sink keeps the compiler from dropping the reads, so a sanitizer sees each
        // byte of the accepted range being touched.
        volatile quint8 sink = 0;
        for (int i = 0; i < expected; ++i)
            sink = sink ^ exact[dataOffset + std::size_t(i)];
    }
}

// Takes up to four bytes off the front and moves data and size past them. With fewer left, the
// remaining bytes of value stay zero: 01 02 gives 513 on a little-endian machine, and no input
// gives 0.
int readInt(const quint8 *&data, std::size_t &size)
{
    qint32 value = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void checkPlan(const quint8 *data, std::size_t size)
{
    QList<ComSignalConfig> signalList;
    while (size > 0 && signalList.size() < 64) {
        const int type = data[0] % 9;
        const quint8 flags = size > 1 ? data[1] : 0;
        // A single leftover byte still makes a signal: it gives the type, and the flags stay 0, so
        // no address part is set.
        data += size > 1 ? 2 : 1;
        size -= size > 1 ? 2 : 1;
        ComSignalConfig signal = TestSignals::signalConfig(QStringLiteral("s"), DataType(type));
        SimaticSignalConfig address;
        if (flags & 1)
            address.dbNumber = readInt(data, size);
        // The remainder keeps its sign, so offsets fall within -69999 to 69999, close around the
        // 65536 limit checked below. Flag 8 lets the full int range through instead.
        if (flags & 2)
            address.byteOffset = (flags & 8) ? readInt(data, size) : readInt(data, size) % 70000;
        if (flags & 4)
            address.bitNumber = readInt(data, size);
        signal.simatic = address;
        signalList.append(signal);
    }
    const S7ReadPlan plan = buildReadPlan(signalList);
    if (plan.mappings.size() != signalList.size())
        std::abort();
    std::vector<std::vector<quint8>> buffers;
    for (const S7ReadBlock &block : plan.blocks) {
        // The sum is widened to 64 bits so that the check itself can't overflow. A block at 65530
        // may have 6 bytes, but not 7.
        if (block.dbNumber < 1 || block.dbNumber > 65535 || block.start < 0 || block.length < 0
            || qint64(block.start) + block.length > 65536)
            std::abort();
        buffers.emplace_back(std::size_t(block.length), quint8(0xA5));
    }
    // A negative blockIndex marks a signal that no block serves; it still needs its mapping, as
    // the counts were compared above.
    for (const S7ValueMapping &mapping : plan.mappings) {
        if (mapping.blockIndex < 0)
            continue;
        const auto &buffer = buffers.at(std::size_t(mapping.blockIndex));
        const int size = dataTypeSize(DataType(mapping.dataType));
        // A 4-byte value at offset 4 needs a buffer of at least 8 bytes.
        if (mapping.offset < 0 || std::size_t(mapping.offset) + std::size_t(size) > buffer.size())
            std::abort();
        decodeValue(buffer.data() + mapping.offset, unsigned(mapping.dataType), unsigned(mapping.bitNumber));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkAnswers(data, size);
    checkPlan(data, size);
    return 0;
}
