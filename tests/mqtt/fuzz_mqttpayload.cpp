// libFuzzer entry for MQTT payload handling: fuzzed jsonPaths and payloads through buildRouteTable
// and extractSignalValues, and fuzzed JSON through the discovery leaf walk, where every path found
// must parse again and lead back to a numeric leaf.

#include "plugins/mqtt/mqttpayload.h"
#include "tests/support/testsignals.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t pathLength = qMin<size_t>(data[0], size - 1);
    const QString path = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(pathLength));
    const QByteArray payload(reinterpret_cast<const char *>(data + 1 + pathLength), qsizetype(size - 1 - pathLength));

    const ComSignalConfig withPath = TestSignals::mqttSignal(QStringLiteral("p"), QStringLiteral("t"), path);
    const ComSignalConfig plain = TestSignals::mqttSignal(QStringLiteral("p"), QStringLiteral("t"));
    MqttRouteTable table;
    buildRouteTable(table, {withPath, plain});
    const MqttExtractResult result = extractSignalValues(table, QStringLiteral("t"), payload);
    for (const MqttSignalValue &value : result.values) {
        if (value.signalIndex < 0 || value.signalIndex >= table.signalCount)
            __builtin_trap();
    }
    if (result.values.size() + result.diagnostics.size() == 0)
        __builtin_trap();

    if (const auto document = parseJsonPayload(payload)) {
        for (const JsonLeaf &leaf : collectJsonLeaves(*document, 200)) {
            const auto segments = parseJsonPath(leaf.path);
            if (!segments)
                __builtin_trap();
            const auto found = resolveJsonPath(*document, *segments);
            if (!found || !jsonValueToNumber(*found))
                __builtin_trap();
        }
    }
    return 0;
}
