// Lines of a fast serial device through the real comserial.so, against a bare loop over the same
// pseudo-terminal. A writer thread puts 200,000 lines of 8 comma-separated numbers into the master
// side as fast as the reader takes them.
//
// BM_BareLoop: read() on the raw slave and SerialLineParser::feed, nothing else.
// BM_ThroughComManager: the plug-in's worker, connection and manager threads and the plug-in object's
// counters on this thread (they count every batch handed to the recording).
// The ratio of their values per second is printed with its target, beside what 921,600 baud carries,
// and the processor time of every thread of the plug-in run.
#include "bench/common/arrivalwait.h"
#include "bench/common/threadtimes.h"
#include "bench/log/benchratios.h"
#include "tests/serial/pseudoterminal.h"

#include "com/commanager.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"
#include "plugins/serial/seriallineparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <termios.h>
#include <thread>

namespace {

const int LineCount = benchSize(200000, 2000);
constexpr int Columns = 8;

QByteArray makeLines()
{
    QByteArray text;
    for (int i = 0; i < LineCount; ++i) {
        for (int c = 0; c < Columns; ++c) {
            text += QByteArray::number(i % 1000 + c * 0.25, 'f', 2);
            text += c + 1 < Columns ? ',' : '\n';
        }
    }
    return text;
}

const QByteArray &lines()
{
    static const QByteArray text = makeLines();
    return text;
}

void BM_BareLoop(benchmark::State &state)
{
    for (auto _ : state) {
        PseudoTerminal device;
        const int fd = ::open(device.slavePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY);
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        std::thread writer([&device] { device.write(lines()); });
        SerialLineParser parser;
        parser.configure(Columns, DelimiterMode::Auto, {});
        qint64 values = 0;
        char buffer[65536];
        QElapsedTimer timer;
        timer.start();
        while (values < qint64(LineCount) * Columns) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (const auto &line : parser.feed(QByteArray::fromRawData(buffer, n)).lines)
                values += line.values.size();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        writer.join();
        ::close(fd);
        if (values == 0) {
            state.SkipWithError("no line was read from the pseudo-terminal");
            return;
        }
        state.counters["values"] = double(values);
    }
}

void BM_ThroughComManager(benchmark::State &state)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    if (!QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comserial.so"),
                     root.filePath(QStringLiteral("plugins/comserial.so")))) {
        state.SkipWithError("cannot copy comserial.so");
        return;
    }
    for (auto _ : state) {
        Com::ComManager manager(root.path());
        QCoreApplication::processEvents();
        PseudoTerminal device;
        qint64 values = 0;
        const QString name = QStringLiteral("Bench");
        manager.connectInterface({{"portName", device.slavePath()}, {"delimiter", "Comma"}}, name,
                                 QStringLiteral("SerialPort"));
        QElapsedTimer wait;
        wait.start();
        while (manager.comState(name) != Enums::ComState::WaitingForData && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const Com::ComInterfaceBase *plugin = manager.getComInterface(name);
        if (!plugin || manager.comState(name) != Enums::ComState::WaitingForData) {
            state.SkipWithError("the serial interface did not open");
            return;
        }

        const QList<ThreadTime> before = threadTimes();
        std::thread writer([&device] { device.write(lines()); });
        QElapsedTimer timer;
        timer.start();
        // Under a flood the GUI side is shown fewer batches than were made; its counters count them
        // all, as the recording gets them all.
        waitForArrivals(
            [&values, plugin, &name] {
                values = qint64(plugin->statistics(name).samplesReceived) * Columns;
                return values;
            },
            qint64(LineCount) * Columns, 5000);
        state.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
        writer.join();
        printThreadTimes(before, threadTimes(), "  ");
        manager.disConnect(name);
        if (values == 0) {
            state.SkipWithError("no line came through the plug-in");
            return;
        }
        state.counters["values"] = double(values);
    }
}

} // namespace

BENCHMARK(BM_BareLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughComManager)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const double expected = double(LineCount) * Columns;
    const double bare = reporter.counter("BM_BareLoop", "values") / reporter.seconds("BM_BareLoop");
    const double plugin = reporter.counter("BM_ThroughComManager", "values") / reporter.seconds("BM_ThroughComManager");
    const double lineBytes = double(lines().size()) / LineCount;
    std::printf("lines/s: bare %.0f, plug-in %.0f; 921,600 baud carries %.0f lines/s of %.0f bytes\n",
                bare / Columns, plugin / Columns, 921600.0 / 10.0 / lineBytes, lineBytes);
    std::printf("values delivered: bare %.0f, plug-in %.0f of %.0f\n", reporter.counter("BM_BareLoop", "values"),
                reporter.counter("BM_ThroughComManager", "values"), expected);
    printRatio("serial values/s through comserial.so / bare read+parse loop", plugin / bare, 0.3);
    return BenchVerdict::exitStatus();
}
