// CRC-32C over 64 KiB buffers: the crc32 instruction, the portable table and, for scale, memcpy.

#include "benchratios.h"
#include "log/crc32c.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cstring>

namespace {

// Times two implementations of one checksum through a shared body, and a memory copy of equal
// size. The benchmarks are registered at run time because the hardware one may only run where the
// processor offers the instruction. main looks their times up by the same strings, so a name
// changed in one place must change in the other.
constexpr int bufferSize = 64 * 1024;

QByteArray randomBuffer()
{
    QByteArray data(bufferSize, Qt::Uninitialized);
    // The fixed seed gives each benchmark the same bytes.
    QRandomGenerator generator(1);
    for (char &c : data)
        c = char(generator.generate());
    return data;
}

void checksum(benchmark::State &state, Crc32c::Function function)
{
    const QByteArray data = randomBuffer();
    quint32 crc = 0;
    for (auto _ : state) {
        // Each result feeds the next call, so the calls depend on each other and none can be
        // dropped.
        crc = function(crc, data.constData(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * bufferSize);
}

void copy(benchmark::State &state)
{
    const QByteArray data = randomBuffer();
    QByteArray target(bufferSize, Qt::Uninitialized);
    for (auto _ : state) {
        std::memcpy(target.data(), data.constData(), bufferSize);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bufferSize);
}

} // namespace

int main(int argc, char **argv)
{
    if (Crc32c::hardwareAvailable())
        benchmark::RegisterBenchmark("crc32c/hardware/64KiB", checksum, &Crc32c::hardware);
    benchmark::RegisterBenchmark("crc32c/table/64KiB", checksum, &Crc32c::portable);
    benchmark::RegisterBenchmark("memcpy/64KiB", copy);

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);

    const double table = reporter.seconds("crc32c/table/64KiB");
    const double hardware = reporter.seconds("crc32c/hardware/64KiB");
    const double memcpyTime = reporter.seconds("memcpy/64KiB");
    // Speed ratios are inverse time ratios: 32 us for the table and 4 us for the hardware give 8,
    // against the 4.0 passed below.
    if (hardware > 0 && table > 0) {
        printRatio("crc32c hardware speed / table speed", table / hardware, 4.0);
        std::printf("INFO  %-60s %8.3f\n", "crc32c hardware speed / memcpy speed", memcpyTime / hardware);
    } else {
        std::printf("INFO  no crc32 instruction on this processor; only the table path ran\n");
    }
    return BenchVerdict::exitStatus();
}
