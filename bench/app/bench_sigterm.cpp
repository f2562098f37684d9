// How long the real program takes to end on SIGTERM while it records, and where the time goes. The
// program (tandemix of this build, with its plug-ins) starts in a throw-away data folder with a
// driver preloaded (sigtermdriver.cpp) that connects "Demo", opens the raw console and switches
// recording on as the status bar does once the window has made its pages; after a few seconds of
// recording the benchmark sends SIGTERM and measures until the process has ended: on a quiet
// machine, beside busy loops on twice as many threads as there are cores, and while another program
// holds the database in an exclusive transaction (the end then waits for it a bounded time by
// design, and notes the run's end for the next start). Every run must end with exit code 0 and its recording closed (the ".tdmx" complete
// with its end marker), its run stored "Completed" (or, with the database held, noted so for the
// next start), and the recording's conversion left to the next start. The stages the driver marks
// split the time: from the signal to the end of the event loop (recording switched off, the run's
// end stored), the quit handlers (the status reporter's shutdown pings), the window with its QML
// engine, the services (interfaces disconnected, the log thread closing the recording, the last
// attempt at the database), the plug-ins with the communication manager, and the rest of the
// process's end; for each, how long the GUI thread was busy and how long it waited for a processor.
//
// Targets: under 3 s on a quiet machine and under 5 s at a load of twice the cores (worst run).
// Needs a display (run under Xvfb with Mesa's OpenGL, as the program draws).
#include "bench/log/benchratios.h"
#include "core/enums.h"
#include "log/archivebuilder.h"
#include "log/tdmxreader.h"
#include "storage/unstoredchanges.h"
#include "tests/support/idlemachineclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

namespace {

// What the machine and the database are like while the program ends.
enum class Setting {
    Quiet,
    Loaded,
    DatabaseHeld,
};

// How long the program records before the signal, once its recording holds data.
const int RecordMs = benchSize(3000, 1000);
// How long a start, a recording or an end may take before the run counts as failed: guards against a
// hang, counted as an idle machine would have given the time (tests/support/idlemachineclock.h).
constexpr int StartLimitMs = 180000;
constexpr int EndLimitMs = 120000;

// The stages the driver marks, in the order the program reaches them, each with what it ends.
struct Stage
{
    const char *mark;
    const char *what;
};
const std::vector<Stage> Stages{
        {"loop-ended", "signal to the end of the event loop (recording off, run stored)"},
        {"quit-handled", "quit handlers (the status reporter's shutdown pings)"},
        {"engine-gone", "window and QML engine"},
        {"application-gone", "services: interfaces, log thread, archive work, database"},
        {"exit-handlers", "plug-ins and the communication manager"},
        {"exit", "the process's own end"},
};

// A moment of the end: the monotonic clock, and the GUI thread's time on a processor and waiting for
// one so far; all in nanoseconds.
struct Moment
{
    qint64 at = 0;
    qint64 onProcessor = -1;
    qint64 waitingForProcessor = -1;
};

// A stage's seconds: in all, and of them the GUI thread's on a processor and waiting for one (-1
// where not known).
struct StageTime
{
    double seconds = 0;
    double onProcessor = -1;
    double waitingForProcessor = -1;
};

qint64 monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Busy loops on count threads for as long as the object lives.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// One end of the program: seconds from the signal to the end of the process, and each stage's time.
struct Ending
{
    double seconds = 0;
    std::vector<StageTime> stages;
};

// The GUI thread's schedule of a running process (its main thread has the process's id).
Moment threadSchedule(qint64 pid, qint64 at)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    const QList<QByteArray> fields = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split(' ') : QList<QByteArray>();
    if (fields.size() < 2)
        return {at};
    return {at, fields.at(0).toLongLong(), fields.at(1).toLongLong()};
}

// A connection of another program to the program's database, closed and forgotten when it goes.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &databasePath)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(databasePath);
        // The program writes now and then (the recording's statistics, the run): wait for a write of its.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        db.open();
    }
    ~OtherProgram()
    {
        QSqlDatabase::database(Name, false).close();
        QSqlDatabase::removeDatabase(Name);
    }
    /// Holds the database in an exclusive transaction, as a backup tool or a second copy would.
    bool hold() { return QSqlQuery(QSqlDatabase::database(Name, false)).exec(QStringLiteral("BEGIN EXCLUSIVE")); }
    /// The status of every run stored.
    QStringList runStates() const
    {
        QStringList states;
        QSqlQuery query(QStringLiteral("SELECT status FROM logging_sessions"), QSqlDatabase::database(Name, false));
        while (query.next())
            states << query.value(0).toString();
        return states;
    }

private:
    static inline const QString Name = QStringLiteral("other-program");
};

// The program with the driver in it, in a data folder of its own; its caches are shared, so that
// GStreamer's list of plug-ins is made once.
class DrivenProgram
{
public:
    explicit DrivenProgram(const QString &cacheHome)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TANDEMIX_SIGTERM_DRIVER));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(TANDEMIX_PROGRAM_DIR "/tandemix"), {});
    }
    ~DrivenProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    /// Reads the driver's lines until the recording has grown twice; false on a failure or time-out.
    bool waitForRecording()
    {
        int growths = 0;
        MachineLoad::IdleMachineClock clock;
        const bool recording = readUntil(
                [&](const QByteArray &line) {
                    if (line.startsWith("recorded ")) {
                        m_recording = QString::fromUtf8(line.mid(line.indexOf(' ', 9) + 1));
                        ++growths;
                    }
                    return growths >= 2;
                },
                [&] { return clock.hasCounted(StartLimitMs); });
        return BenchVerdict::check(recording, "the program records within " + std::to_string(StartLimitMs / 1000) + " s");
    }

    /// Lets the program record for ms on the clock, reading what the driver says meanwhile; false when
    /// it ended.
    bool recordFor(int ms)
    {
        const QDeadlineTimer deadline(ms);
        readUntil([](const QByteArray &) { return false; }, [&] { return deadline.hasExpired(); });
        return m_process.state() == QProcess::Running;
    }

    /// Sends SIGTERM and waits for the end; the stages' times since the signal.
    bool terminate(Ending &ending)
    {
        const qint64 pid = m_process.processId();
        const Moment signalled = threadSchedule(pid, monotonicNs());
        ::kill(pid_t(pid), SIGTERM);
        MachineLoad::IdleMachineClock clock;
        while (m_process.state() != QProcess::NotRunning) {
            if (clock.hasCounted(EndLimitMs)) {
                BenchVerdict::fail("the program did not end within " + std::to_string(EndLimitMs / 1000) + " s of SIGTERM");
                return false;
            }
            m_process.waitForFinished(200);
        }
        const qint64 ended = monotonicNs();
        ending.seconds = double(ended - signalled.at) / 1e9;
        std::map<QByteArray, Moment> marks{{"exit", {ended}}};
        for (const QByteArray &line : m_process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 5 && parts.at(0) == "stage")
                marks.emplace(parts.at(1), Moment{parts.at(2).toLongLong(), parts.at(3).toLongLong(), parts.at(4).toLongLong()});
        }
        Moment previous = signalled;
        for (const Stage &stage : Stages) {
            const auto mark = marks.find(stage.mark);
            // A stage the program skipped takes no time.
            const Moment reached = mark == marks.end() ? previous : mark->second;
            StageTime time{double(reached.at - previous.at) / 1e9};
            if (previous.onProcessor >= 0 && reached.onProcessor >= 0) {
                time.onProcessor = double(reached.onProcessor - previous.onProcessor) / 1e9;
                time.waitingForProcessor = double(reached.waitingForProcessor - previous.waitingForProcessor) / 1e9;
            }
            ending.stages.push_back(time);
            previous = reached;
        }
        return true;
    }

    /// The program's database.
    QString databasePath() const { return m_home.filePath(QStringLiteral("data/Tandemix/Tandemix/tandemix_db.sqlite")); }

    /// Checks what the end left: exit code 0, the recording closed and not converted, the run stored
    /// "Completed" or, where the database was held, its end noted for the next start.
    void checkTheEnd(bool databaseHeld)
    {
        const QString errors = QString::fromUtf8(m_process.readAllStandardError());
        if (!BenchVerdict::check(m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0,
                                 "the program ends with exit code 0 on SIGTERM"))
            std::fprintf(stderr, "%s\n", qPrintable(errors.right(4000)));
        Log::TdmxReader reader;
        BenchVerdict::check(reader.open(m_recording) && reader.hasEndMarker()
                                    && reader.status() == Log::TdmxReader::Status::Complete && reader.dataRows() > 0,
                            "the recording is closed, complete with its end marker");
        if (databaseHeld) {
            const UnstoredChanges::Note note = UnstoredChanges::take(databasePath());
            BenchVerdict::check(note.runStates.size() == 1
                                        && note.runStates.constFirst().status == int(Enums::LoggingSessionStatus::Completed),
                                "the run's end is noted for the next start");
        } else {
            BenchVerdict::check(OtherProgram(databasePath()).runStates() == QStringList{QStringLiteral("Completed")},
                                "the run is stored completed");
        }
        BenchVerdict::check(!QFileInfo::exists(Log::ArchiveBuilder::doneSidecarPath(m_recording)),
                            "the end leaves the recording's conversion to the next start");
    }

private:
    // Reads the driver's lines until done() holds for one (true), or until timeIsUp() holds, the program
    // ends or the driver reports an error (false).
    template<typename Done, typename TimeIsUp>
    bool readUntil(Done done, TimeIsUp timeIsUp)
    {
        while (!timeIsUp()) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("error ")) {
                    BenchVerdict::fail("the driver: " + line.toStdString());
                    return false;
                }
                if (done(line))
                    return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                BenchVerdict::fail("the program ended on its own: "
                                   + QString::fromUtf8(m_process.readAllStandardError().right(4000)).toStdString());
                return false;
            }
            m_process.waitForReadyRead(200);
        }
        return false;
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QString m_recording;
};

// The ends measured in each setting.
std::map<Setting, std::vector<Ending>> s_endings;

QString sharedCacheHome()
{
    static QTemporaryDir cache;
    return cache.path();
}

void BM_EndAfterSigterm(benchmark::State &state, Setting setting)
{
    // The short run only checks that the loaded end works: it spares the tests beside it the full load.
    const int busyLoops = setting == Setting::Loaded ? benchSize(2 * QThread::idealThreadCount(), 2) : 0;
    std::vector<Ending> &endings = s_endings[setting];
    for (auto _ : state) {
        DrivenProgram program(sharedCacheHome());
        if (!program.waitForRecording()) {
            state.SkipWithError("the program did not record");
            return;
        }
        Ending ending;
        {
            std::unique_ptr<OtherProgram> holder;
            if (setting == Setting::DatabaseHeld) {
                holder = std::make_unique<OtherProgram>(program.databasePath());
                if (!holder->hold()) {
                    state.SkipWithError("the database could not be held");
                    return;
                }
            }
            std::unique_ptr<BusyLoops> load = busyLoops > 0 ? std::make_unique<BusyLoops>(busyLoops) : nullptr;
            if (!program.recordFor(RecordMs) || !program.terminate(ending)) {
                state.SkipWithError("the program did not end");
                return;
            }
        }
        program.checkTheEnd(setting == Setting::DatabaseHeld);
        state.SetIterationTime(ending.seconds);
        endings.push_back(ending);
    }
    state.counters["busy_loops"] = busyLoops;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

// "median / worst", right-aligned in 17 characters; blank when nothing was measured.
std::string medianAndWorst(const std::vector<double> &values)
{
    char text[32] = {};
    if (values.empty())
        std::snprintf(text, sizeof text, "%17s", "");
    else
        std::snprintf(text, sizeof text, "%8.2f /%7.2f", median(values), *std::max_element(values.begin(), values.end()));
    return text;
}

void printEndings(const char *name, const std::vector<Ending> &endings)
{
    if (endings.empty())
        return;
    std::vector<double> totals;
    for (const Ending &ending : endings)
        totals.push_back(ending.seconds);
    std::printf("%s: %zu ends, seconds from SIGTERM to the end: median %.2f, worst %.2f (all:", name, endings.size(),
                median(totals), *std::max_element(totals.begin(), totals.end()));
    for (double seconds : totals)
        std::printf(" %.2f", seconds);
    std::printf(")\n");
    std::printf("  %-60s %17s %17s %17s\n", "stage (seconds, median / worst)", "in all", "GUI thread busy",
                "waiting for a CPU");
    for (size_t i = 0; i < Stages.size(); ++i) {
        std::vector<double> seconds, busy, waiting;
        for (const Ending &ending : endings) {
            const StageTime &stage = ending.stages.at(i);
            seconds.push_back(stage.seconds);
            if (stage.onProcessor >= 0) {
                busy.push_back(stage.onProcessor);
                waiting.push_back(stage.waitingForProcessor);
            }
        }
        std::printf("  %-60s %s %s %s\n", Stages.at(i).what, medianAndWorst(seconds).c_str(),
                    medianAndWorst(busy).c_str(), medianAndWorst(waiting).c_str());
    }
}

double worst(const std::vector<Ending> &endings)
{
    double seconds = 0;
    for (const Ending &ending : endings)
        seconds = std::max(seconds, ending.seconds);
    return seconds;
}

} // namespace

BENCHMARK_CAPTURE(BM_EndAfterSigterm, quiet, Setting::Quiet)
        ->UseManualTime()
        ->Iterations(benchSize(6, 1))
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EndAfterSigterm, loaded, Setting::Loaded)
        ->UseManualTime()
        ->Iterations(benchSize(6, 1))
        ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EndAfterSigterm, database_held, Setting::DatabaseHeld)
        ->UseManualTime()
        ->Iterations(benchSize(3, 1))
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runBenchmarks(argc, argv);
    printEndings("quiet", s_endings[Setting::Quiet]);
    printEndings("at a load of 2 x cores", s_endings[Setting::Loaded]);
    printEndings("another program holding the database (waited for by design)", s_endings[Setting::DatabaseHeld]);
    if (!s_endings[Setting::Quiet].empty())
        printRatio("seconds from SIGTERM to the end, quiet (worst)", worst(s_endings[Setting::Quiet]), 3.0, false);
    if (!s_endings[Setting::Loaded].empty())
        printRatio("seconds from SIGTERM to the end, load 2 x cores (worst)", worst(s_endings[Setting::Loaded]), 5.0,
                   false);
    return BenchVerdict::exitStatus();
}
