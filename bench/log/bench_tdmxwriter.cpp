// Recording-file writer: throughput against a plain write() of the same bytes with the same sync
// schedule (everything written, then one fsync, as at shutdown), the cost of the checksums, and the
// time to accept a batch while the file is being forced to disk in the background.

#include "bench/common/scratchfolder.h"
#include "benchratios.h"
#include "core/datasignal.h"
#include "log/crc32c.h"
#include "log/tdmxwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The least that one run writes, not the exact size: the writer and plain loops both stop at the
// first whole piece that reaches it, then report the bytes they really wrote.
const qint64 bytesPerRun = benchSize<qint64>(256ll * 1024 * 1024, 4ll * 1024 * 1024);

// The benchmarks receive profiles by pointer and read them when they run, so an instance must
// outlive registration, as the namespace-scope constants below do.
struct Profile
{
    const char *name;
    int columns;
    int samplesPerBatch;
};

// 200 float64 columns arriving 50 samples at a time (a 1 kHz source read every 50 ms), and a stress
// profile of 100 columns delivered one sample per batch.
constexpr Profile realistic{"200 columns, 50 samples per batch", 200, 50};
constexpr Profile stress{"100 columns, 1 sample per batch", 100, 1};

// The writer's recordings and the plain files both go here, so the ratios compare work on the same
// file system. The folder is made at the first call and lasts until the program exits.
QString benchFolder()
{
    static QTemporaryDir dir(scratchFolderTemplate("tdmx-bench"));
    return scratchFolderPath(dir);
}

// These names must match those of names() in text and order, because appendBatch() gets that list
// beside values laid out in column order.
QList<DataSignal> columns(int count)
{
    QList<DataSignal> result;
    for (int c = 0; c < count; ++c) {
        result.append(DataSignalBuilder()
                          .setName(QStringLiteral("signal_%1").arg(c))
                          .setDataType(DataType::Float64)
                          .setDescription(QString())
                          .setUnit(QStringLiteral("V"))
                          .setMinValue(-10)
                          .setMaxValue(10)
                          .build());
    }
    return result;
}

QStringList names(int count)
{
    QStringList result;
    for (int c = 0; c < count; ++c)
        result.append(QStringLiteral("signal_%1").arg(c));
    return result;
}

// Values stay within -5 to 5, inside the range the columns declare. Timestamps are left for the
// caller, who stamps the same batch afresh before each append, so the sines are computed once and
// not per append.
DataBatch makeBatch(const Profile &profile)
{
    DataBatch batch;
    batch.instanceName = QStringLiteral("Bench");
    for (int s = 0; s < profile.samplesPerBatch; ++s) {
        DataSample sample;
        for (int c = 0; c < profile.columns; ++c)
            sample.values.append(std::sin(0.01 * (s + c)) * 5);
        batch.samples.append(sample);
    }
    return batch;
}

// Only configures the writer: the caller still has to call initialize() before appending and
// shutdown() at the end.
std::unique_ptr<Log::TdmxWriter> makeWriter(const Profile &profile, const QString &runId)
{
    auto writer = std::make_unique<Log::TdmxWriter>();
    writer->setLogRoot(benchFolder());
    writer->setRunInfo(runId, QDateTime::currentDateTime(), QStringLiteral("Bench"), QStringLiteral("bench-host"));
    writer->setColumns(columns(profile.columns));
    writer->setEnabled(true);
    return writer;
}

// Writes about bytesPerRun through the writer and closes it (footer, fsync); returns the file size.
qint64 writeRecording(const Profile &profile, const QString &runId)
{
    auto writer = makeWriter(profile, runId);
    writer->initialize();
    DataBatch batch = makeBatch(profile);
    const QStringList signalNames = names(profile.columns);
    // Goes up by one per sample across batches, so no timestamp repeats within a recording.
    qint64 time = 1'700'000'000'000'000;
    while (writer->bytesWritten() < bytesPerRun) {
        for (DataSample &sample : batch.samples)
            sample.timestamp = time++;
        writer->appendBatch(batch, signalNames);
    }
    writer->shutdown();
    // Read after shutdown() so that what closing adds to the file is counted too.
    const qint64 size = writer->bytesWritten();
    // Deleting the file keeps runs from piling up on the disk. It falls within the timed
    // iteration, as the unlink in writePlain() does.
    QFile::remove(writer->filePath());
    return size;
}

// The same bytes in the same pieces (a record header, then a block of what the writer buffers
// before it writes), then one fsync.
qint64 writePlain(const Profile &profile)
{
    // One 8-byte time and one 8-byte value per column: 1608 bytes for 200 columns, 808 for 100.
    const qint64 rowBytes = 8 + 8 * qint64(profile.columns);
    // Adds whole batches until the rows pass 65535 bytes. With 200 columns a single batch of 50
    // rows is enough (80400 bytes); with 100 columns and one row per batch, 81 rows give 65448 and
    // the 82nd ends the loop at 66256. samplesPerBatch must be above zero, or the loop would not
    // end.
    qint64 rowsPerBlock = 0;
    while ((rowsPerBlock * rowBytes) <= 65535)
        rowsPerBlock += profile.samplesPerBatch;
    const QByteArray header(16, '\x5A');
    const QByteArray block(8 + rowsPerBlock * rowBytes, '\x3C');

    const QByteArray path = QFile::encodeName(benchFolder() + QStringLiteral("/plain.bin"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    qint64 written = 0;
    while (written < bytesPerRun) {
        written += ::write(fd, header.constData(), header.size());
        written += ::write(fd, block.constData(), block.size());
    }
    ::fsync(fd);
    ::close(fd);
    ::unlink(path.constData());
    return written;
}

void writerThroughput(benchmark::State &state, const Profile *profile, bool withChecksum)
{
    // Declared outside the loop so that the replacement, when there is one, stays in place for all
    // iterations.
    std::optional<Crc32c::ScopedImplementation> stub;
    if (!withChecksum)
        stub.emplace([](quint32 previous, const void *, qint64) { return previous; });
    qint64 bytes = 0;
    int run = 0;
    // The counter gives each recording of this run its own run id.
    for (auto _ : state)
        bytes += writeRecording(*profile, QStringLiteral("run-%1").arg(run++));
    state.SetBytesProcessed(bytes);
}

void plainThroughput(benchmark::State &state, const Profile *profile)
{
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += writePlain(*profile);
    state.SetBytesProcessed(bytes);
}

// Shared by the benchmark and the line main() prints, so the size shown is the size measured.
qint64 syncBacklogBytes()
{
    return benchSize<qint64>(512ll * 1024 * 1024, 8ll * 1024 * 1024);
}

// While the writer forces a large backlog to disk, batches keep arriving every millisecond; their
// accept times are compared with the time one fsync of such a backlog takes.
void acceptDuringSync(benchmark::State &state)
{
    const qint64 backlog = syncBacklogBytes();
    double p99Us = 0;
    double fsyncUs = 0;
    double maxUs = 0;
    for (auto _ : state) {
        // One fsync of a backlog of this size, measured on a plain file.
        {
            const QByteArray path = QFile::encodeName(benchFolder() + QStringLiteral("/backlog.bin"));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const QByteArray chunk(1 << 20, '\x11');
            for (qint64 written = 0; written < backlog; written += chunk.size())
                ::write(fd, chunk.constData(), chunk.size());
            // The clock starts after the writes, so only the wait for the disk is counted.
            const auto start = Clock::now();
            ::fsync(fd);
            fsyncUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            ::close(fd);
            ::unlink(path.constData());
        }

        auto writer = makeWriter(realistic, QStringLiteral("accept"));
        writer->initialize();
        const QStringList signalNames = names(realistic.columns);
        DataBatch backlogBatch = makeBatch(realistic);
        qint64 time = 1'700'000'000'000'000;
        // The backlog has to be in place before requestSync(), or there would be little for the
        // background sync to do.
        while (writer->bytesWritten() < backlog) {
            for (DataSample &sample : backlogBatch.samples)
                sample.timestamp = time++;
            writer->appendBatch(backlogBatch, signalNames);
        }

        Profile paced = realistic;
        // Smaller batches suit the pace of about one per millisecond. The columns stay the same,
        // so signalNames still fits.
        paced.samplesPerBatch = 10;
        DataBatch batch = makeBatch(paced);
        std::vector<double> acceptUs;
        writer->requestSync();
        const auto windowStart = Clock::now();
        // Lasts as long as the plain fsync took, but at least one second: 0.3 s gives a window of
        // 1 s, 2.4 s one of 2.4 s. That also ensures there are accept times to sort below.
        const auto window = std::chrono::duration<double, std::micro>(std::max(fsyncUs, 1e6));
        while (Clock::now() - windowStart < window) {
            for (DataSample &sample : batch.samples)
                sample.timestamp = time++;
            // Only appendBatch() is timed; stamping the samples and the sleep stay outside.
            const auto start = Clock::now();
            writer->appendBatch(batch, signalNames);
            acceptUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer->shutdown();
        QFile::remove(writer->filePath());

        std::sort(acceptUs.begin(), acceptUs.end());
        // The index is rounded down: with 900 times, 0.99 * 899 = 890.01 picks element 890. A
        // single time picks element 0.
        p99Us = acceptUs.at(size_t(0.99 * double(acceptUs.size() - 1)));
        maxUs = acceptUs.back();
    }
    // These hold the last iteration's figures, which is why the benchmark is registered with one
    // iteration. main() looks the counters up by these names.
    state.counters["p99_accept_us"] = p99Us;
    state.counters["max_accept_us"] = maxUs;
    state.counters["fsync_us"] = fsyncUs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Real time matters here, since waiting in fsync uses hardly any processor time.
    benchmark::RegisterBenchmark("writer/realistic", writerThroughput, &realistic, true)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("writer/realistic/crc-stubbed", writerThroughput, &realistic, false)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("plain-write/realistic", plainThroughput, &realistic)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("writer/stress", writerThroughput, &stress, true)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("plain-write/stress", plainThroughput, &stress)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("writer/accept-during-fsync", acceptDuringSync)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);

    // Speed is the inverse of time, so the times are divided the other way round: 2.0 s for a and
    // 1.8 s for b give 0.9. This compares time per iteration, not bytes per second, and so relies
    // on both sides writing about the same amount. A benchmark that did not run gives 0, which
    // misses an "at least" target.
    auto speedRatio = [&](const char *a, const char *b) {
        const double ta = reporter.seconds(a);
        const double tb = reporter.seconds(b);
        return ta > 0 && tb > 0 ? tb / ta : 0.0;
    };
    std::printf("Writer and plain write() each write %lld MiB and fsync once at the end.\n", bytesPerRun / (1024 * 1024));
    printRatio("writer speed / plain write speed (200 columns, realistic)", speedRatio("writer/realistic", "plain-write/realistic"), 0.85);
    printRatio("writer speed / plain write speed (100 columns, stress)", speedRatio("writer/stress", "plain-write/stress"), 0.85);
    // At 0.8, checksums may take up to a fifth of the writer's time: 1.25 s with them against 1.0
    // s without just meets it.
    printRatio("writer speed with CRC / with CRC stubbed out", speedRatio("writer/realistic", "writer/realistic/crc-stubbed"), 0.8);
    const double p99 = reporter.counter("writer/accept-during-fsync", "p99_accept_us");
    const double fsyncUs = reporter.counter("writer/accept-during-fsync", "fsync_us");
    // The counter reads 0 when the benchmark was left out or failed; then there is nothing to
    // divide by, and this target is not judged.
    if (fsyncUs > 0) {
        std::printf("INFO  one fsync of a %lld MiB backlog: %.0f us; p99 accept time during the background sync: %.0f us\n",
                    syncBacklogBytes() / (1024 * 1024), fsyncUs, p99);
        // Here lower is better, hence the false: 40 ms against an fsync of 500 ms gives 0.08 and
        // meets the target.
        printRatio("p99 batch accept time during fsync / one fsync latency", p99 / fsyncUs, 0.1, false);
    }
    return BenchVerdict::exitStatus();
}
