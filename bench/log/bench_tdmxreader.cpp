// Recording-file reader: a full scan (every check, the CRC of every record, and decoding every block
// into columns) beside a pass that does nothing but the CRCs over the same mapping, hot cache.

#include "bench/common/scratchfolder.h"
#include "benchratios.h"
#include "core/datasignal.h"
#include "log/crc32c.h"
#include "log/tdmxreader.h"
#include "log/tdmxwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <vector>

namespace {

constexpr int columnCount = 200;

qint64 fileSizeMiB()
{
    bool ok = false;
    const qint64 mib = qEnvironmentVariableIntValue("TANDEMIX_BENCH_READER_MIB", &ok);
    return ok && mib > 0 ? mib : 1024;
}

QString makeRecording(const QString &folder)
{
    QList<DataSignal> columns;
    QStringList names;
    for (int c = 0; c < columnCount; ++c) {
        names.append(QStringLiteral("signal_%1").arg(c));
        columns.append(DataSignalBuilder().setName(names.last()).setDataType(DataType::Float64).setDescription({}).setUnit({}).build());
    }
    Log::TdmxWriter writer;
    writer.setLogRoot(folder);
    writer.setRunInfo(QStringLiteral("reader-bench"), QDateTime::currentDateTime(), QStringLiteral("Bench"), QStringLiteral("host"));
    writer.setColumns(columns);
    writer.setEnabled(true);
    writer.initialize();

    DataBatch batch;
    for (int s = 0; s < 50; ++s) {
        DataSample sample;
        for (int c = 0; c < columnCount; ++c)
            sample.values.append(c * 0.5 + s);
        batch.samples.append(sample);
    }
    qint64 time = 1'700'000'000'000'000;
    const qint64 target = fileSizeMiB() * 1024 * 1024;
    while (writer.bytesWritten() < target) {
        for (DataSample &sample : batch.samples)
            sample.timestamp = time++;
        writer.appendBatch(batch, names);
    }
    writer.shutdown();
    return writer.filePath();
}

QString recordingPath()
{
    static QTemporaryDir dir(scratchFolderTemplate("tdmx-bench"));
    static const QString path = makeRecording(scratchFolderPath(dir));
    return path;
}

// The recording mapped once and touched once, shared by the passes that work "over the same mapping".
QByteArrayView sharedMapping()
{
    static QFile file(recordingPath());
    static const QByteArrayView mapping = [] {
        file.open(QIODevice::ReadOnly);
        const uchar *data = file.map(0, file.size());
        quint32 touched = 0;
        for (qint64 pos = 0; pos < file.size(); pos += 4096)
            touched += data[pos];
        benchmark::DoNotOptimize(touched);
        return QByteArrayView(reinterpret_cast<const char *>(data), file.size());
    }();
    return mapping;
}

// What a converter does with each block: take it apart into one buffer per column.
class ColumnDecoder
{
public:
    void decode(const Log::TdmxBlockView &view)
    {
        if (view.rows == 0 || view.columns > m_columns.size())
            return;
        m_times.resize(view.rows);
        for (quint32 r = 0; r < view.rows; ++r)
            m_times[r] = view.rowTime(r);
        // A few columns at a time down all rows, so the stores go to a handful of buffers that stay
        // in the first-level cache instead of to every column's buffer for every row.
        constexpr quint32 tile = 8;
        for (quint32 first = 0; first < view.columns; first += tile) {
            const quint32 width = std::min(tile, view.columns - first);
            double *targets[tile];
            for (quint32 c = 0; c < width; ++c) {
                m_columns[first + c].resize(view.rows);
                targets[c] = m_columns[first + c].data();
            }
            if (width == tile) {
                quint32 r = 0;
#ifdef __SSE2__
                // Two rows at a time: each pair of loads, unpacked, gives two values of one column.
                for (; r + 1 < view.rows; r += 2) {
                    const double *upper = view.rowValues(r) + first;
                    const double *lower = view.rowValues(r + 1) + first;
                    for (quint32 c = 0; c < tile; c += 2) {
                        const __m128d a = _mm_loadu_pd(upper + c);
                        const __m128d b = _mm_loadu_pd(lower + c);
                        _mm_storeu_pd(targets[c] + r, _mm_unpacklo_pd(a, b));
                        _mm_storeu_pd(targets[c + 1] + r, _mm_unpackhi_pd(a, b));
                    }
                }
#endif
                for (; r < view.rows; ++r) {
                    const double *values = view.rowValues(r) + first;
                    for (quint32 c = 0; c < tile; ++c)
                        targets[c][r] = values[c];
                }
            } else {
                for (quint32 r = 0; r < view.rows; ++r) {
                    const double *values = view.rowValues(r) + first;
                    for (quint32 c = 0; c < width; ++c)
                        targets[c][r] = values[c];
                }
            }
        }
        m_sum += m_columns[view.columns - 1][view.rows - 1];
    }

    double sum() const { return m_sum; }

private:
    std::vector<std::vector<double>> m_columns = std::vector<std::vector<double>>(columnCount);
    std::vector<qint64> m_times;
    double m_sum = 0;
};

// Decoding as a second pass after opening, over records that have left the cache long ago.
double decodeAfterOpening(const Log::TdmxReader &reader)
{
    static ColumnDecoder decoder;
    for (const Log::TdmxRecordRef &record : reader.records())
        decoder.decode(reader.blockView(record));
    return decoder.sum();
}

// Full scan over the shared mapping: header and schema checks, every record checked with its CRCs,
// every block decoded into columns right after its checks.
void fullScan(benchmark::State &state)
{
    const QByteArrayView mapping = sharedMapping();
    ColumnDecoder decoder;
    for (auto _ : state) {
        Log::TdmxReader reader;
        reader.setBlockHandler([&decoder](const Log::TdmxBlockView &view) { decoder.decode(view); });
        if (!reader.openData(mapping) || reader.status() != Log::TdmxReader::Status::Complete) {
            state.SkipWithError("the recording does not read back complete");
            return;
        }
        benchmark::DoNotOptimize(decoder.sum());
    }
    state.SetBytesProcessed(state.iterations() * mapping.size());
}

// The same with decoding as a second pass over the records once the file is open.
void fullScanDecodingAfterOpening(benchmark::State &state)
{
    const QByteArrayView mapping = sharedMapping();
    for (auto _ : state) {
        Log::TdmxReader reader;
        if (!reader.openData(mapping) || reader.status() != Log::TdmxReader::Status::Complete) {
            state.SkipWithError("the recording does not read back complete");
            return;
        }
        benchmark::DoNotOptimize(decodeAfterOpening(reader));
    }
    state.SetBytesProcessed(state.iterations() * mapping.size());
}

// The same from the path: the reader maps the file afresh at every open.
void fullScanFromPath(benchmark::State &state)
{
    const QString path = recordingPath();
    qint64 size = 0;
    ColumnDecoder decoder;
    for (auto _ : state) {
        Log::TdmxReader reader;
        reader.setBlockHandler([&decoder](const Log::TdmxBlockView &view) { decoder.decode(view); });
        if (!reader.open(path) || reader.status() != Log::TdmxReader::Status::Complete) {
            state.SkipWithError("the recording does not read back complete");
            return;
        }
        size = reader.fileSize();
        benchmark::DoNotOptimize(decoder.sum());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// A file whose record area is crafted damage: a record header every 16 bytes, each with a valid
// header checksum and claiming everything that follows. Opening it must take work linear in its size.
const QByteArray &craftedRecovery()
{
    static const QByteArray bytes = [] {
        const qint64 size = 16 * 1024 * 1024;
        const QByteArray schema = R"({"columns":[{"name":"v"}],"interface":{"name":"Bench"}})";
        QByteArray file = Log::TdmxFormat::encodeHeader({}, schema);
        file.reserve(size);
        while (file.size() + 16 <= size) {
            QByteArray head;
            Log::TdmxFormat::appendLittleEndian<quint32>(head, quint32(size - file.size() - 16));
            Log::TdmxFormat::appendLittleEndian<quint16>(head, Log::TdmxFormat::DataBlock);
            Log::TdmxFormat::appendLittleEndian<quint16>(head, 0);
            Log::TdmxFormat::appendLittleEndian<quint32>(head, 0x5eed);
            Log::TdmxFormat::appendLittleEndian<quint32>(head, crc32c(0, head.constData(), 12));
            file += head;
        }
        return file;
    }();
    return bytes;
}

void craftedRecoveryScan(benchmark::State &state)
{
    const QByteArray &file = craftedRecovery();
    for (auto _ : state) {
        Log::TdmxReader reader;
        if (!reader.openData(file) || !reader.records().isEmpty()) {
            state.SkipWithError("the crafted file does not open, or a crafted record was taken");
            return;
        }
        benchmark::DoNotOptimize(reader.records().size());
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

quint32 crcPass(const uchar *data, qint64 size)
{
    const qint64 headerLength = qFromLittleEndian<quint32>(data + 12);
    quint32 crcs = 0;
    for (qint64 pos = headerLength; pos + 16 <= size - 16;) {
        const qint64 length = qFromLittleEndian<quint32>(data + pos);
        crcs ^= crc32c(0, data + pos, 12);
        crcs ^= crc32c(0, data + pos + 16, length);
        pos += 16 + length;
    }
    return crcs;
}

// The least any check of the file must do: the two CRCs of every record, nothing else.
void crcOnly(benchmark::State &state)
{
    const QByteArrayView mapping = sharedMapping();
    for (auto _ : state)
        benchmark::DoNotOptimize(crcPass(reinterpret_cast<const uchar *>(mapping.data()), mapping.size()));
    state.SetBytesProcessed(state.iterations() * mapping.size());
}

// The same with a fresh mapping each time, as the reader makes one at every open.
void crcOnlyFreshMapping(benchmark::State &state)
{
    QFile file(recordingPath());
    file.open(QIODevice::ReadOnly);
    const qint64 size = file.size();
    for (auto _ : state) {
        uchar *data = file.map(0, size);
        benchmark::DoNotOptimize(crcPass(data, size));
        file.unmap(data);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sharedMapping();
    auto timed = [](benchmark::internal::Benchmark *benchmark) {
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchSize(2.0, 1e-6));
    };
    timed(benchmark::RegisterBenchmark("reader/crc-only", crcOnly));
    timed(benchmark::RegisterBenchmark("reader/full-scan", fullScan));
    timed(benchmark::RegisterBenchmark("reader/full-scan/decoding-after-opening", fullScanDecodingAfterOpening));
    timed(benchmark::RegisterBenchmark("reader/crc-only/fresh-mapping", crcOnlyFreshMapping));
    timed(benchmark::RegisterBenchmark("reader/full-scan/from-path", fullScanFromPath));
    timed(benchmark::RegisterBenchmark("reader/crafted-recovery", craftedRecoveryScan));

    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);

    auto speedRatio = [&](const char *a, const char *b) {
        const double ta = reporter.seconds(a);
        const double tb = reporter.seconds(b);
        return ta > 0 && tb > 0 ? tb / ta : 0.0;
    };
    std::printf("Recording of %lld MiB, %d float64 columns, in the page cache.\n", fileSizeMiB(), columnCount);
    printRatio("reader full scan speed / CRC-only pass speed, same mapping", speedRatio("reader/full-scan", "reader/crc-only"), 0.8);
    std::printf("INFO  %-60s %9.4g\n", "full scan decoding after opening / CRC-only pass",
                speedRatio("reader/full-scan/decoding-after-opening", "reader/crc-only"));
    std::printf("INFO  %-60s %9.4g\n", "full scan from the path / CRC-only pass, fresh mappings",
                speedRatio("reader/full-scan/from-path", "reader/crc-only/fresh-mapping"));
    std::printf("INFO  %-60s %9.4g\n", "CRC-only pass, fresh mapping / same mapping",
                speedRatio("reader/crc-only/fresh-mapping", "reader/crc-only"));
    auto bytesPerSecond = [&](const char *benchmark, double bytes) {
        const double seconds = reporter.seconds(benchmark);
        return seconds > 0 ? bytes / seconds : 0.0;
    };
    std::printf("INFO  %-60s %9.4g MB/s\n", "clean recording, full scan",
                bytesPerSecond("reader/full-scan", double(sharedMapping().size())) / 1e6);
    std::printf("INFO  %-60s %9.4g MB/s\n", "crafted damage (a header every 16 bytes), 16 MiB",
                bytesPerSecond("reader/crafted-recovery", double(craftedRecovery().size())) / 1e6);
    return BenchVerdict::exitStatus();
}
