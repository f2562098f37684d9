// Memory that an external folder of many small Parquet files leaves behind: the logging views open a
// folder of 10 000 small files through the analysis manager, then another, small folder. Measured as
// the process's resident memory after each open has answered.

#include "bench/common/scratchfolder.h"
#include "../log/benchratios.h"
#include "bench/common/parquetfolder.h"
#include "bench/common/residentmemory.h"
#include "analysis/loganalysismanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int smallFileCount = benchSize(10'000, 100);
constexpr double MiB = 1024.0 * 1024.0;

QString benchFolder()
{
    static QTemporaryDir dir(scratchFolderTemplate("source-memory-bench"));
    return scratchFolderPath(dir);
}

// A folder of count Parquet files of one interface, 100 rows and 4 signals each, one second apart,
// written as the archive writes them.
QString folderOf(const QString &name, int count)
{
    const QString folder = QDir(benchFolder()).filePath(name);
    if (!QFileInfo::exists(folder))
        writeBenchParquetFiles(folder, count);
    return folder;
}

bool openFolder(LogAnalysisManager &manager, const QString &folder)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&manager, &LogAnalysisManager::opened, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&manager, &LogAnalysisManager::openFailed, &loop, [&](const QString &reason) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(reason));
        loop.quit();
    });
    if (!manager.openParquetDirectory(folder))
        return false;
    loop.exec();
    return ok;
}

// Small folder, many-file folder, small folder again, on the one manager the logging views keep.
void BM_SwitchAwayFromManyFiles(benchmark::State &state)
{
    const QString many = folderOf(QStringLiteral("many"), smallFileCount);
    const QString small = folderOf(QStringLiteral("small"), 1);
    for (auto _ : state) {
        LogAnalysisManager manager;
        const bool openedSmall = openFolder(manager, small);
        const double before = residentBytes();
        const bool openedMany = openFolder(manager, many);
        const double withMany = residentBytes();
        const bool openedSmallAgain = openFolder(manager, small);
        const double after = residentBytes();
        if (!openedSmall || !openedMany || !openedSmallAgain) {
            state.SkipWithError("a folder did not open");
            return;
        }
        state.counters["beforeMiB"] = before / MiB;
        state.counters["withManyMiB"] = withMany / MiB;
        state.counters["afterMiB"] = after / MiB;
    }
}

} // namespace

BENCHMARK(BM_SwitchAwayFromManyFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const double before = reporter.counter("BM_SwitchAwayFromManyFiles", "beforeMiB");
    const double withMany = reporter.counter("BM_SwitchAwayFromManyFiles", "withManyMiB");
    const double after = reporter.counter("BM_SwitchAwayFromManyFiles", "afterMiB");
    if (withMany > before) {
        std::printf("(resident: %.1f MiB with a small folder, %.1f MiB with %d small files, %.1f MiB after "
                    "switching back)\n",
                    before, withMany, smallFileCount, after);
        const QByteArray label =
            QStringLiteral("memory kept after leaving the %1-file folder / memory it took").arg(smallFileCount).toUtf8();
        printRatio(label.constData(), (after - before) / (withMany - before),
                   0.15, false);
    }
    return BenchVerdict::exitStatus();
}
