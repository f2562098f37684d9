// Data-block reads per second of our S7Client from node-snap7's S7Server on loopback, beside
// node-snap7's own S7Client (run from node) on the same server, in the same run. Both make the same
// round trips, so the server sets the pace; the ratio shows what our client costs on top.
#include "bench/common/benchverdict.h"
#include "tests/s7/s7testserver.h"

#include "plugins/s7/s7client.h"

#include <QCoreApplication>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const double SecondsPerRun = benchSize(2.0, 0.2);

double ourReadsPerSecond(quint16 port, int db, int size)
{
    S7Client client;
    client.setRemotePort(port);
    if (client.connectTo("127.0.0.1", 0, 2) != 0)
        return 0;
    std::vector<quint8> buffer(static_cast<std::size_t>(size), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(SecondsPerRun);
    qint64 reads = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (client.dbRead(db, 0, size, buffer.data()) != 0)
            return 0;
        ++reads;
    }
    return double(reads) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double nodeReadsPerSecond(quint16 port, int db, int size)
{
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(TANDEMIX_SOURCE_DIR "/third_party/s7server/node_modules"));
    node.setProcessEnvironment(environment);
    node.start(QStringLiteral("node"), {QStringLiteral(TANDEMIX_SOURCE_DIR "/bench/s7/s7clientbench.js"),
                                        QString::number(port), QString::number(db), QString::number(size),
                                        QString::number(SecondsPerRun)});
    if (!node.waitForFinished(60000))
        return 0;
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    S7TestServer server;
    if (!server.start({QStringLiteral("1:65535")})) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf("%-10s %14s %14s %8s\n", "size", "ours reads/s", "node reads/s", "ratio");
    bool met = true;
    for (int size : {14, 462, 4096, 65535}) {
        // Alternate the two clients so that a slow moment of the machine hits both alike.
        double ours = 0;
        double theirs = 0;
        for (int round = 0; round < 2; ++round) {
            ours += ourReadsPerSecond(server.port(), 1, size);
            theirs += nodeReadsPerSecond(server.port(), 1, size);
        }
        BenchVerdict::check(ours > 0, "our client read from the server at " + std::to_string(size) + " bytes");
        BenchVerdict::check(theirs > 0, "node-snap7's client read from the server at " + std::to_string(size) + " bytes");
        const double ratio = theirs > 0 ? ours / theirs : 0;
        met = met && ratio >= 0.95;
        std::printf("%-10d %14.1f %14.1f %8.3f\n", size, ours / 2, theirs / 2, ratio);
    }
    std::printf("target: at least 0.95 of node-snap7's client at every size: %s\n",
                BenchVerdict::target(met) ? "met" : "NOT met");
    return BenchVerdict::exitStatus();
}
