// libFuzzer entry for the datagram decoder: any signal list (types, offsets near the int limits,
// bits, byte order, packet size) and any datagram must decode to exactly one value per signal,
// without reading outside the datagram.

#include "plugins/udp/udpschemadataparser.h"
#include "tests/support/testsignals.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

int takeInt(const uint8_t *&data, size_t &size)
{
    qint32 value = 0;
    const size_t n = qMin<size_t>(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    const int signalCount = data[0] % 12;
    const bool bigEndian = data[1] & 1;
    data += 2;
    size -= 2;

    UdpConfigData config;
    config.endianness = bigEndian ? QStringLiteral("Big") : QStringLiteral("Little");
    config.packetSize = takeInt(data, size) % 70000;
    for (int i = 0; i < signalCount && size > 0; ++i) {
        const uint8_t kind = *data++;
        --size;
        ComSignalConfig signal = TestSignals::signalConfig(QStringLiteral("s%1").arg(i), static_cast<DataType>(kind % 9));
        if (kind & 0x10) {
            // Offsets near 0, near the datagram limit and near the int limits.
            int offset = takeInt(data, size);
            if (kind & 0x20)
                offset %= 80;
            signal.udp = UdpSignalConfig{offset, (kind & 0x40) ? std::optional<int>(kind >> 4) : std::nullopt};
        }
        config.comSignals.append(signal);
    }

    UdpSchemaDataParser parser;
    parser.setConfig(config);
    // The datagram copy is exactly as long as the rest of the input, so reads beyond it are caught.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<double> values = parser.decode(datagram);
    if (values.size() != config.comSignals.size())
        __builtin_trap();
    if (parser.minimumDatagramSize() > UdpSchemaDataParser::maxDatagramSize && config.packetSize < 1)
        __builtin_trap();
    return 0;
}
