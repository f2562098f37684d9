// The program as a user runs it: its real window (Main.qml, with the raw console it always holds)
// on an X display, a dashboard of 20 widgets bound to a UDP interface on view, recording on, and the
// data sent by another process. Nothing of the data path is stood in for: the plug-ins are the
// built ones, the recording is read back from its file while the program writes it, and what the
// window shows is read from the dashboard's own text items.
//
// The start: the longest time the GUI thread is held in one piece in the first 10 s after the window
// shows, nothing connected (a 20 ms timer's lateness).
// UDP: datagrams of four float64 fields from a process on 127.0.0.1: a sequence number, the wall
// clock in hundredths of a second modulo 1000 s (a one-decimal text shows it to the millisecond),
// the wall clock in µs and a wave.
// - 10 000 datagrams/s for 30 s: delay from arrival to the row being readable in the recording file
//   (p99), delay of the shown time (p99 over every change of the text, and for the last datagram),
//   GUI-thread processor time per second, growth of resident memory over the run, kernel drops;
//   then 5 s more with the raw console shown on the interface (its cost, and its reads of the frame
//   store against the frames it drew).
// - Rising rates, 2 s each, until the kernel drops a datagram or the recording misses one: the
//   highest rate with neither.
// Serial (a socat pseudo-terminal pair) at 2 000 lines/s and MQTT (a private mosquitto on a loopback
// port, JSON payloads read through JSON paths) at 2 000 messages/s, 10 s each: how long after the
// last line or message was sent its value is shown.
//
// Every wait is bounded, so a program that cannot keep up ends the run with its figures marked
// NOT MET rather than hanging it. Options: --seconds N (the 10 000/s run, default 30),
// --only udp|rates|serial|mqtt. The short mode (bench/common/shortrun.h) runs each part briefly.
#include "bench/common/guiholdprobe.h"
#include "bench/common/shortrun.h"
#include "bench/common/threadtimes.h"
#include "bench/log/benchratios.h"
#include "bench/window/recordingtail.h"
#include "tests/mqtt/mosquittobroker.h"
#include "tests/support/idlemachineclock.h"
#include "tests/support/loopbackaddress.h"
#include "tests/support/qmlsingleton.h"

#include "app/backend.h"
#include "app/coresettingspages.h"
#include "app/sessiondetailsmanager.h"
#include "app/startup.h"
#include "core/comsignalconfig.h"
#include "core/datasignal.h"
#include "core/metatypes.h"
#include "core/signalconfigmaps.h"
#include "models/dashboardmanager.h"
#include "models/eventlogmodel.h"
#include "models/rawframemodel.h"
#include "models/realtimedatamodel.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <mosquitto.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "qmlmoduleimports.h"

namespace {

const QString udpName = QStringLiteral("BenchUdp");
const QString serialName = QStringLiteral("BenchSerial");
const QString mqttName = QStringLiteral("BenchMqtt");
constexpr int sessionId = 1; // "Default", seeded into the fresh database
constexpr int udpFields = 4;

qint64 wallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
}

// The wall time in hundredths of a second modulo 1000 s: the text widgets show one decimal, so a
// shown time is read to the millisecond.
double probeTime(qint64 us)
{
    return double((us / 1000) % 1000000) / 10.0;
}

// How far the shown probe time lies behind the probe time of nowUs, in seconds.
double probeLag(double shown, qint64 nowUs)
{
    double lag = (probeTime(nowUs) - shown) / 100.0;
    if (lag < -500)
        lag += 1000;
    return lag;
}

// ---- the senders, each run as a process of its own ------------------------------------------

// Paces count items at rate per second from now on, calling send(i) for each due one.
void paced(qint64 count, double rate, const std::function<void(qint64 first, qint64 n)> &send, qint64 batch = 1)
{
    const auto start = std::chrono::steady_clock::now();
    qint64 done = 0;
    while (done < count) {
        const qint64 due = std::min(count, qint64(double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                                 std::chrono::steady_clock::now() - start)
                                                                 .count())
                                                  * rate / 1e9)
                                                   + 1);
        if (due <= done) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const qint64 n = std::min(due - done, batch);
        send(done, n);
        done += n;
    }
}

int sendUdp(quint16 port, double rate, qint64 count, qint64 firstSeq)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target = loopbackAddress(port);
    constexpr int batch = 32;
    std::array<std::array<double, udpFields>, batch> payloads{};
    std::array<iovec, batch> vectors{};
    std::array<mmsghdr, batch> messages{};
    qint64 lastUs = 0;
    paced(
            count, rate,
            [&](qint64 first, qint64 n) {
                const qint64 now = wallUs();
                for (qint64 i = 0; i < n; ++i) {
                    const qint64 seq = firstSeq + first + i;
                    payloads[i] = {double(seq), probeTime(now), double(now), std::sin(double(seq) / 500.0)};
                    vectors[i] = {payloads[i].data(), sizeof payloads[i]};
                    messages[i] = {};
                    messages[i].msg_hdr.msg_name = &target;
                    messages[i].msg_hdr.msg_namelen = sizeof target;
                    messages[i].msg_hdr.msg_iov = &vectors[i];
                    messages[i].msg_hdr.msg_iovlen = 1;
                }
                qint64 sent = 0;
                while (sent < n) {
                    const int done = ::sendmmsg(fd, messages.data() + sent, unsigned(n - sent), 0);
                    if (done > 0)
                        sent += done;
                }
                lastUs = now;
            },
            batch);
    ::close(fd);
    std::printf("last %lld\n", static_cast<long long>(lastUs));
    return 0;
}

int sendSerial(const QString &path, double rate, qint64 count)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    if (fd < 0)
        return 1;
    qint64 lastUs = 0;
    paced(count, rate, [&](qint64 first, qint64 n) {
        QByteArray lines;
        const qint64 now = wallUs();
        for (qint64 i = 0; i < n; ++i)
            lines += QByteArray::number(first + i) + ',' + QByteArray::number(probeTime(now), 'f', 3) + '\n';
        qsizetype done = 0;
        while (done < lines.size()) {
            const ssize_t w = ::write(fd, lines.constData() + done, size_t(lines.size() - done));
            if (w > 0)
                done += w;
        }
        lastUs = now;
    });
    ::close(fd);
    std::printf("last %lld\n", static_cast<long long>(lastUs));
    return 0;
}

int sendMqtt(quint16 port, double rate, qint64 count)
{
    mosquitto_lib_init();
    mosquitto *client = mosquitto_new(nullptr, true, nullptr);
    if (!client || mosquitto_connect(client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return 1;
    qint64 lastUs = 0;
    paced(count, rate, [&](qint64 first, qint64 n) {
        const qint64 now = wallUs();
        for (qint64 i = 0; i < n; ++i) {
            const QByteArray payload = "{\"seq\":" + QByteArray::number(first + i) + ",\"t\":"
                    + QByteArray::number(probeTime(now), 'f', 3) + "}";
            mosquitto_publish(client, nullptr, "bench/json", int(payload.size()), payload.constData(), 0, false);
        }
        mosquitto_loop(client, 0, 1);
        lastUs = now;
    });
    for (int i = 0; i < 50; ++i)
        mosquitto_loop(client, 10, 1);
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    mosquitto_lib_cleanup();
    std::printf("last %lld\n", static_cast<long long>(lastUs));
    return 0;
}

// ---- the program side ---------------------------------------------------------------------------

double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Processor time of the GUI (main) thread, in seconds.
double guiThreadSeconds()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(::getpid()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Datagrams the kernel dropped on UDP sockets bound to port (the last column of /proc/net/udp and
// /proc/net/udp6: a socket on all interfaces is an IPv6 one).
qint64 kernelDrops(quint16 port)
{
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    qint64 drops = 0;
    for (const QString &path : {QStringLiteral("/proc/net/udp"), QStringLiteral("/proc/net/udp6")}) {
        QFile table(path);
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 12 && fields.at(1).endsWith(local))
                drops += fields.constLast().toLongLong();
        }
    }
    return drops;
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Runs the event loop until done() or the time is up; true when done. The limit guards against a hang
// and counts the time an idle machine would have given (tests/support/idlemachineclock.h), looked at
// every 100 ms so that the looks cost the measured GUI thread next to nothing.
bool runUntil(const std::function<bool()> &done, qint64 idleMachineMs)
{
    MachineLoad::IdleMachineClock clock;
    QElapsedTimer sinceLook;
    sinceLook.start();
    while (!done()) {
        if (sinceLook.elapsed() >= 100) {
            if (clock.hasCounted(double(idleMachineMs)))
                return false;
            sinceLook.start();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Items below root in the visual tree (delegates have no QObject parent) whose object name matches.
void collectNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        collectNamed(child, name, found);
    }
}

// One sender process; its last line says when it sent its last item.
class Sender
{
public:
    void start(const QStringList &arguments)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    // Wall time of the last item sent, µs; 0 until finished.
    qint64 lastSentUs()
    {
        const QList<QByteArray> words = m_process.readAllStandardOutput().trimmed().split(' ');
        if (words.size() == 2 && words.at(0) == "last")
            m_lastUs = words.at(1).toLongLong();
        return m_lastUs;
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ~Sender() { stop(); }

private:
    QProcess m_process;
    qint64 m_lastUs = 0;
};

struct WidgetPlan
{
    const char *type;
    int colSpan;
    int rowSpan;
    QString interfaceName;
    QStringList signalNames;
    QString probe; // the name the benchmark follows the widget's value text by; empty for none
};

ComSignalConfig floatSignal(const QString &name, double minValue, double maxValue)
{
    ComSignalConfig config;
    config.dataSignal = DataSignalBuilder()
                                .setName(name)
                                .setDataType(DataType::Float64)
                                .setDescription(QString())
                                .setMinValue(minValue)
                                .setMaxValue(maxValue)
                                .build();
    return config;
}

QVariantList udpSignals()
{
    const QStringList names{QStringLiteral("seq"), QStringLiteral("t"), QStringLiteral("sentUs"), QStringLiteral("wave")};
    QVariantList list;
    for (int i = 0; i < udpFields; ++i) {
        ComSignalConfig config = floatSignal(names.at(i), i == 3 ? -1 : 0, i == 3 ? 1 : 100);
        config.udp = UdpSignalConfig{i * 8, std::nullopt};
        list << comSignalConfigToVariant(config);
    }
    return list;
}

QVariantList serialSignals()
{
    return {comSignalConfigToVariant(floatSignal(QStringLiteral("seq"), 0, 100)),
            comSignalConfigToVariant(floatSignal(QStringLiteral("t"), 0, 100))};
}

QVariantList mqttSignals()
{
    QVariantList list;
    for (const QString &name : {QStringLiteral("seq"), QStringLiteral("t")}) {
        ComSignalConfig config = floatSignal(name, 0, 100);
        config.mqtt = MqttSignalConfig{QStringLiteral("bench/json"), name};
        list << comSignalConfigToVariant(config);
    }
    return list;
}

class WindowBench
{
public:
    // The window goes as the program closes it on every path, also where a run stops half way.
    ~WindowBench() { Startup::closeWindow(m_window.data(), std::move(m_engine)); }

    // Starts the program's window and watches the given seconds of its start, idle machine, nothing
    // connected.
    bool startWindow(double startUpSeconds, const char *which)
    {
        QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
        QSettings().setValue(QStringLiteral("session/activeSessionId"), sessionId);
        QSettings().setValue(QStringLiteral("session/viewedSessionId"), sessionId);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
        registerCoreSettingsPages();
        RealtimeDataModel::create(m_engine.get(), m_engine.get());
        EventLogModel::create(m_engine.get(), m_engine.get());
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        if (!m_window)
            return fail(component.errorString());
        // What the window loads asynchronously is made between its frames, as in the program.
        m_engine->setIncubationController(m_window->incubationController());
        if (!runUntil([&] { return m_window->isExposed(); }, 60000))
            return fail(QStringLiteral("the window did not show"));
        startUpHolds(startUpSeconds, which);
        return true;
    }

    // Sets the program up: the window and its start-up (the first start on this machine: the shader
    // and font caches are empty), then the interfaces and the dashboard.
    bool setUp(QTemporaryDir &scratch, double startUpSeconds)
    {
        if (!startWindow(startUpSeconds, "first start, empty caches"))
            return false;
        Backend *backend = Backend::instance();
        if (!runUntil([&] { return backend->isInitialized() && mainView(); }, 60000))
            return fail(QStringLiteral("the window did not initialise"));

        m_logRoot = scratch.filePath(QStringLiteral("logs"));
        QDir().mkpath(m_logRoot);
        m_udpPort = freeUdpPort();
        if (!createInterface(udpName, QStringLiteral("Udp"), udpSignals())
            || !createInterface(serialName, QStringLiteral("SerialPort"), serialSignals())
            || !createInterface(mqttName, QStringLiteral("MQTT"), mqttSignals()))
            return false;
        if (!SessionDetailsManager::instance()->loadSession(sessionId))
            return fail(QStringLiteral("the session did not load"));
        if (!storeDashboard())
            return false;
        if (!showDashboard())
            return false;
        backend->setLogRoot(m_logRoot);
        backend->setLoggingEnabled(true);
        if (!backend->loggingEnabled())
            return fail(QStringLiteral("recording did not start"));
        return true;
    }

    // The window's own start, idle machine, nothing connected: the longest time the GUI thread was
    // held in one piece, and every hold over 50 ms.
    void startUpHolds(double seconds, const char *which)
    {
        GuiHoldProbe probe;
        probe.run(int(seconds * 1000));
        QStringList holds;
        for (const GuiHold &hold : probe.holds())
            holds << QStringLiteral("%1 s at %2 s").arg(hold.lateSeconds, 0, 'f', 3).arg(hold.atSeconds, 0, 'f', 2);
        std::printf("start-up (%s): longest GUI-thread hold in the first %.0f s after the window showed: %.3f s at "
                    "%.2f s; holds over 50 ms: %s\n",
                    which, seconds, probe.longest().lateSeconds, probe.longest().atSeconds,
                    holds.isEmpty() ? "none" : qPrintable(holds.join(QStringLiteral(", "))));
        printRatio(qPrintable(QStringLiteral("start-up (%1): s of the longest GUI-thread hold").arg(QLatin1String(which))),
                   probe.longest().lateSeconds, 0.1, false);
        std::fflush(stdout);
    }

    // Ends the program as its quit does once the user has confirmed it: recording off, every interface
    // disconnected, then main()'s end.
    void end()
    {
        Backend::instance()->setLoggingEnabled(false);
        Backend::instance()->disconnectAll();
        runUntil([] { return !Backend::instance()->anyComInterfaceIsBusy(); }, 10000);
        Startup::endProgram(m_window.data(), std::move(m_engine));
    }

    // The UDP runs: 10 000/s for the given seconds, then rising rates.
    void runUdp(double seconds, bool steady, bool rates)
    {
        Backend *backend = Backend::instance();
        backend->connect({{QStringLiteral("port"), m_udpPort}}, udpName, QStringLiteral("Udp"), sessionId);
        if (!runUntil([&] { return backend->getComStateForInterface(udpName) == Enums::ComState::WaitingForData; },
                      20000)) {
            BenchVerdict::fail("udp: the interface did not connect");
            return;
        }
        // A first datagram opens the recording file.
        qint64 nextSeq = 0;
        {
            Sender warm;
            warm.start({QStringLiteral("--send-udp"), QString::number(m_udpPort), QStringLiteral("1000"),
                        QStringLiteral("1000"), QString::number(nextSeq)});
            runUntil([&] { return warm.finished(); }, 20000);
            nextSeq += 1000;
        }
        const QString path = recordingFile(udpName);
        if (path.isEmpty()) {
            BenchVerdict::fail("udp: no recording file appeared");
            return;
        }
        RecordingTail tail(path, QStringLiteral("seq"));
        runUntil([&] { return tail.highestSeq() >= nextSeq - 1; }, 10000);

        if (steady) {
            steadyRun(tail, nextSeq, seconds);
            consoleShown(tail, nextSeq);
        }
        if (rates)
            risingRates(tail, nextSeq);
        backend->disConnect(udpName);
    }

    // A line-based interface (serial or MQTT): rate items per second for seconds, then how long after
    // the last one was sent its value is shown.
    void runLastShown(const QString &name, const QString &type, const QVariantMap &config, const QStringList &senderArgs,
                      const char *probe, const char *what, double rate, double seconds)
    {
        Backend *backend = Backend::instance();
        backend->connect(config, name, type, sessionId);
        if (!runUntil([&] { return backend->getComStateForInterface(name) == Enums::ComState::WaitingForData
                                   || backend->getComStateForInterface(name) == Enums::ComState::Connected; },
                      20000)) {
            BenchVerdict::fail(std::string(what) + ": the interface did not connect");
            printRatio(qPrintable(QStringLiteral("%1: s from the last sent to its value shown").arg(QLatin1String(what))),
                       999, 0.5, false);
            return;
        }
        const qint64 count = qint64(rate * seconds);
        const double lastSeq = double(count - 1);
        qint64 shownLastUs = 0;
        const double guiBefore = guiThreadSeconds();
        Sender sender;
        QStringList arguments = senderArgs;
        arguments << QString::number(rate) << QString::number(count);
        sender.start(arguments);
        const bool sent = runUntil([&] { return sender.finished(); }, qint64(seconds * 1000) + 30000);
        const qint64 lastSentUs = sender.lastSentUs();
        // Until the last sequence number shows, for at most 30 s.
        const bool caughtUp = runUntil([&] {
            bool ok = false;
            const double value = shownText(probe).toDouble(&ok);
            if (ok && value >= lastSeq - 0.5 && shownLastUs == 0)
                shownLastUs = wallUs();
            return shownLastUs != 0;
        }, 30000);
        const double guiSeconds = guiThreadSeconds() - guiBefore;
        const double late = caughtUp && lastSentUs > 0 ? double(shownLastUs - lastSentUs) / 1e6 : 30.0;
        std::printf("%s: %lld items at %.0f/s %s; GUI thread %.2f s processor time; last value shown %s%.2f s after "
                    "it was sent\n",
                    what, static_cast<long long>(count), rate, sent ? "sent" : "NOT all sent", guiSeconds,
                    caughtUp ? "" : "not within ", late);
        BenchVerdict::check(sent, std::string(what) + ": every item was sent");
        BenchVerdict::check(caughtUp, std::string(what) + ": the last value sent was shown");
        printRatio(qPrintable(QStringLiteral("%1: s from the last sent to its value shown").arg(QLatin1String(what))),
                   late, 0.5, false);
        backend->disConnect(name);
        runUntil([&] { return backend->getComStateForInterface(name) == Enums::ComState::DisConnected; }, 10000);
    }

private:
    bool fail(const QString &why)
    {
        std::fprintf(stderr, "bench_windowlive: %s\n", qPrintable(why));
        return false;
    }

    QQuickItem *mainView() const
    {
        auto *loader = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader")) : nullptr;
        auto *view = loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
        return view && view->objectName() == QLatin1String("mainView") ? view : nullptr;
    }

    bool createInterface(const QString &name, const QString &type, const QVariantList &signalList)
    {
        Backend *backend = Backend::instance();
        const Result created = backend->createComInterface(sessionId, name, type);
        if (!created.isSuccess())
            return fail(QStringLiteral("%1: %2").arg(name, created.message()));
        const Result saved = backend->saveInterfaceSignals(sessionId, name, signalList);
        if (!saved.isSuccess())
            return fail(QStringLiteral("%1 signals: %2").arg(name, saved.message()));
        return true;
    }

    // 20 widgets on the UDP signals, and one text for the serial and one for the MQTT interface.
    bool storeDashboard()
    {
        const QStringList udp{QStringLiteral("seq"), QStringLiteral("t"), QStringLiteral("sentUs"), QStringLiteral("wave")};
        const QList<WidgetPlan> plan{
                {"textDisplay", 4, 2, udpName, {QStringLiteral("t")}, "probeUdpT"},
                {"textDisplay", 4, 2, udpName, {QStringLiteral("seq")}, "probeUdpSeq"},
                {"textDisplay", 4, 2, serialName, {QStringLiteral("seq")}, "probeSerialSeq"},
                {"textDisplay", 4, 2, mqttName, {QStringLiteral("seq")}, "probeMqttSeq"},
                {"textDisplay", 4, 2, udpName, {QStringLiteral("wave")}, {}},
                {"textDisplay", 4, 2, udpName, {QStringLiteral("sentUs")}, {}},
                {"metric", 3, 2, udpName, {QStringLiteral("wave")}, {}},
                {"metric", 3, 2, udpName, {QStringLiteral("t")}, {}},
                {"metric", 3, 2, udpName, {QStringLiteral("seq")}, {}},
                {"metric", 3, 2, udpName, {QStringLiteral("wave")}, {}},
                {"textDisplay", 3, 2, udpName, {QStringLiteral("t")}, {}},
                {"textDisplay", 3, 2, udpName, {QStringLiteral("wave")}, {}},
                {"textDisplay", 3, 2, udpName, {QStringLiteral("seq")}, {}},
                {"textDisplay", 3, 2, udpName, {QStringLiteral("t")}, {}},
                {"gauge", 3, 3, udpName, {QStringLiteral("wave")}, {}},
                {"gauge", 3, 3, udpName, {QStringLiteral("t")}, {}},
                {"gauge", 3, 3, udpName, {QStringLiteral("wave")}, {}},
                {"gauge", 3, 3, udpName, {QStringLiteral("t")}, {}},
                {"singleGraph", 4, 3, udpName, {QStringLiteral("wave")}, {}},
                {"singleGraph", 4, 3, udpName, {QStringLiteral("t")}, {}},
                {"vertTape", 2, 3, udpName, {QStringLiteral("wave")}, {}},
                {"multiGraph", 6, 4, udpName, udp, {}},
        };
        DashboardManager &store = DashboardManager::instance();
        m_dashboardId = store.createDashboard(sessionId, QStringLiteral("Window bench"));
        if (m_dashboardId <= 0)
            return fail(QStringLiteral("no dashboard"));
        int col = 0;
        int row = 0;
        int rowHeight = 0;
        for (const WidgetPlan &widget : plan) {
            if (col + widget.colSpan > 24) {
                col = 0;
                row += rowHeight;
                rowHeight = 0;
            }
            const QString type = QString::fromLatin1(widget.type);
            const int id = store.addWidget(m_dashboardId, type, col, row, widget.colSpan, widget.rowSpan, type);
            if (id <= 0)
                return fail(QStringLiteral("no widget"));
            for (const QString &signalName : widget.signalNames)
                store.bindSignal(id, widget.interfaceName, signalName, widget.signalNames.size() == 1, 0);
            if (!widget.probe.isEmpty())
                m_probeWidgets.insert(widget.probe, id);
            col += widget.colSpan;
            rowHeight = std::max(rowHeight, widget.rowSpan);
        }
        store.setActiveDashboard(sessionId, m_dashboardId);
        return true;
    }

    bool showDashboard()
    {
        QQuickItem *view = mainView();
        auto *button = view->findChild<QQuickItem *>(QStringLiteral("navDashboard"));
        if (!button)
            return fail(QStringLiteral("no dashboard button"));
        QMetaObject::invokeMethod(button, "clicked");
        // The pages are made between the window's frames: the one asked for comes first.
        QQuickItem *page = nullptr;
        QQuickItem *main = nullptr;
        if (!runUntil([&] {
                page = view->findChild<QQuickItem *>(QStringLiteral("dashboardPage"));
                main = page ? page->findChild<QQuickItem *>(QStringLiteral("dashboardMain")) : nullptr;
                return main && page->isVisible();
            }, 30000))
            return fail(QStringLiteral("the dashboard page did not show"));
        QObject *layoutStore = main->property("store").value<QObject *>()->property("layoutStore").value<QObject *>();
        QMetaObject::invokeMethod(layoutStore, "loadForSession", Q_ARG(QVariant, sessionId));
        QMetaObject::invokeMethod(layoutStore, "switchDashboard", Q_ARG(QVariant, m_dashboardId));
        // Each probe widget's value text, found through its frame.
        m_page = page;
        if (!runUntil([&] { return findProbes(); }, 20000))
            return fail(QStringLiteral("the dashboard's widgets did not load"));
        return true;
    }

    // Each probe widget's value text, found through its frame (made asynchronously, so perhaps
    // not yet there; the dashboard may also make its frames again, when the session is loaded
    // once more, so that a text found before is gone).
    bool findProbes()
    {
        for (auto it = m_probeWidgets.cbegin(); it != m_probeWidgets.cend(); ++it) {
            if (m_probes.value(it.key()))
                continue;
            QList<QQuickItem *> frames;
            if (m_page)
                collectNamed(m_page, QStringLiteral("widgetFrame_%1").arg(it.value()), frames);
            QList<QQuickItem *> texts;
            if (!frames.isEmpty())
                collectNamed(frames.constFirst(), QStringLiteral("valueText"), texts);
            if (!texts.isEmpty())
                m_probes.insert(it.key(), texts.constFirst());
        }
        return std::all_of(m_probes.cbegin(), m_probes.cend(), [](const QPointer<QQuickItem> &text) { return text; })
                && m_probes.size() == m_probeWidgets.size();
    }

    // What a probe widget shows now, looked for again when its frame was made again.
    QString shownText(const char *probe)
    {
        if (!m_probes.value(QString::fromLatin1(probe)))
            findProbes();
        const QPointer<QQuickItem> text = m_probes.value(QString::fromLatin1(probe));
        return text ? text->property("text").toString() : QString();
    }

    // The recording file of the interface in the current run, once it exists.
    QString recordingFile(const QString &interfaceName)
    {
        QString path;
        runUntil([&] {
            QDirIterator files(m_logRoot, {interfaceName + QStringLiteral("-*.tdmx")}, QDir::Files,
                               QDirIterator::Subdirectories);
            if (files.hasNext())
                path = files.next();
            return !path.isEmpty();
        }, 20000);
        return path;
    }

    void steadyRun(RecordingTail &tail, qint64 &nextSeq, double seconds)
    {
        constexpr double rate = 10000;
        const qint64 count = qint64(rate * seconds);
        const qint64 first = nextSeq;
        nextSeq += count;
        tail.beginPhase(first, first + count);
        // How far behind the wall clock the shown time is, looked at every 50 ms.
        std::vector<double> shownLag;
        const auto lagNow = [&] {
            bool ok = false;
            const double shown = shownText("probeUdpT").toDouble(&ok);
            if (!ok)
                return;
            shownLag.push_back(probeLag(shown, wallUs()));
        };
        const double lastSeq = double(first + count - 1);
        const auto showsLast = [&] {
            bool ok = false;
            const double shown = shownText("probeUdpSeq").toDouble(&ok);
            return ok && shown >= lastSeq - 0.5;
        };

        const qint64 dropsBefore = kernelDrops(m_udpPort);
        const double rssBefore = residentMegabytes();
        const double guiBefore = guiThreadSeconds();
        const QList<ThreadTime> threadsBefore = threadTimes();
        QElapsedTimer clock;
        clock.start();
        Sender sender;
        sender.start({QStringLiteral("--send-udp"), QString::number(m_udpPort), QString::number(rate),
                      QString::number(count), QString::number(first)});
        // Looks at the shown time every 50 ms while the datagrams come.
        qint64 nextLookMs = 0;
        const bool sent = runUntil([&] {
            if (clock.elapsed() >= nextLookMs) {
                lagNow();
                nextLookMs += 50;
            }
            return sender.finished();
        }, qint64(seconds * 1000) + 60000);
        const double sendSeconds = double(clock.nsecsElapsed()) / 1e9;
        const double guiSeconds = guiThreadSeconds() - guiBefore;
        const QList<ThreadTime> threadsAfter = threadTimes();
        const qint64 lastSentUs = sender.lastSentUs();
        qint64 shownLastUs = 0;
        runUntil([&] {
            if (shownLastUs == 0 && showsLast())
                shownLastUs = wallUs();
            return shownLastUs != 0 && tail.lastSeenUs() != 0;
        }, 30000);
        const double rssGrowth = residentMegabytes() - rssBefore;
        const qint64 drops = kernelDrops(m_udpPort) - dropsBefore;
        const qint64 recorded = tail.rows();

        std::sort(shownLag.begin(), shownLag.end());
        const double shownP99 = shownLag.empty() ? 999 : shownLag.at(size_t(0.99 * double(shownLag.size() - 1)));
        const double writtenP99 = tail.delayQuantile(0.99);
        const double lastWritten = tail.lastSeenUs() && lastSentUs ? double(tail.lastSeenUs() - lastSentUs) / 1e6 : 999;
        const double lastShown = shownLastUs && lastSentUs ? double(shownLastUs - lastSentUs) / 1e6 : 999;
        std::printf("udp at %.0f/s for %.1f s (%s): %lld of %lld datagrams recorded, %lld dropped by the kernel\n", rate,
                    sendSeconds, sent ? "all sent" : "sender cut short", static_cast<long long>(recorded),
                    static_cast<long long>(count), static_cast<long long>(drops));
        std::printf("  arrival -> readable in the recording: p50 %.3f s, p99 %.3f s, max %.3f s; last datagram written "
                    "%.3f s after it was sent\n",
                    tail.delayQuantile(0.5), writtenP99, tail.delayQuantile(1.0), lastWritten);
        std::printf("  shown time behind the wall clock: p50 %.3f s, p99 %.3f s over %zu looks; last datagram shown "
                    "%.3f s after it was sent (shows \"%s\", waited for \"%s\")\n",
                    shownLag.empty() ? 999 : shownLag.at(shownLag.size() / 2), shownP99, shownLag.size(), lastShown,
                    qPrintable(shownText("probeUdpSeq")),
                    qPrintable(QString::number(lastSeq)));
        std::printf("  GUI thread %.2f s processor time in %.1f s; resident memory %+.1f MB\n", guiSeconds, sendSeconds,
                    rssGrowth);
        printThreadTimes(threadsBefore, threadsAfter, "    ");
        printRatio("udp 10k/s: p99 s from arrival to written", writtenP99, 0.25, false);
        printRatio("udp 10k/s: s from the last datagram sent to written", lastWritten, 0.25, false);
        printRatio("udp 10k/s: p99 s shown values behind", shownP99, 0.25, false);
        printRatio("udp 10k/s: s from the last datagram sent to shown", lastShown, 0.25, false);
        printRatio("udp 10k/s: GUI-thread s per second", guiSeconds / sendSeconds, 0.25, false);
        printRatio("udp 10k/s: MB resident memory growth over the run", rssGrowth, 20, false);
        printRatio("udp 10k/s: share of datagrams recorded", double(recorded) / double(count), 1.0);
        std::fflush(stdout);
    }

    // 10 000 datagrams/s for 5 s with the raw console shown on the UDP interface: what the console
    // adds to the GUI thread, and how often it read the frame store against the frames it drew.
    void consoleShown(RecordingTail &tail, qint64 &nextSeq)
    {
        QObject *store = singleton("imports.commonstores", "ConsoleContextStore");
        auto *console = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
        auto *frames = qobject_cast<RawFrameModel *>(singleton("imports.commonstores", "RawFrameModel"));
        if (!store || !console || !frames) {
            BenchVerdict::fail("udp with the raw console shown: no console");
            return;
        }
        QMetaObject::invokeMethod(store, "openTargeted", Q_ARG(QVariant, udpName));
        runUntil([&] { return console->isExposed(); }, 20000);
        std::atomic<int> drawn{0};
        const QMetaObject::Connection counting = QObject::connect(
                console, &QQuickWindow::frameSwapped, console, [&drawn] { ++drawn; }, Qt::DirectConnection);
        constexpr double rate = 10000;
        const qint64 count = qint64(rate * benchSize(5.0, 0.5));
        const qint64 first = nextSeq;
        nextSeq += count;
        tail.beginPhase(first, first + count);
        const qint64 readsBefore = frames->readCount();
        const double guiBefore = guiThreadSeconds();
        QElapsedTimer clock;
        clock.start();
        Sender sender;
        sender.start({QStringLiteral("--send-udp"), QString::number(m_udpPort), QString::number(rate),
                      QString::number(count), QString::number(first)});
        runUntil([&] { return sender.finished(); }, 60000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const double guiSeconds = guiThreadSeconds() - guiBefore;
        const qint64 reads = frames->readCount() - readsBefore;
        QObject::disconnect(counting);
        runUntil([&] { return tail.rows() >= count; }, 20000);
        std::printf("udp at %.0f/s with the raw console shown: GUI thread %.3f s per second (%.2f s in %.1f s); "
                    "%lld reads of the frame store in %d drawn frames; %lld of %lld datagrams recorded\n",
                    rate, guiSeconds / seconds, guiSeconds, seconds, static_cast<long long>(reads), drawn.load(),
                    static_cast<long long>(tail.rows()), static_cast<long long>(count));
        QMetaObject::invokeMethod(store, "close");
        runUntil([&] { return !console->isVisible(); }, 10000);
        std::fflush(stdout);
    }

    // The instance of a QML singleton the window uses, through a small object in its engine.
    QObject *singleton(const char *uri, const char *name) const
    {
        return qmlSingleton(m_engine.get(), uri, name);
    }

    void risingRates(RecordingTail &tail, qint64 &nextSeq)
    {
        double best = 0;
        const QList<double> rates = benchShortRun() ? QList<double>{20000.0}
                                                    : QList<double>{20000.0, 40000.0, 60000.0, 80000.0, 100000.0, 150000.0, 200000.0};
        for (const double rate : rates) {
            const qint64 count = qint64(rate * 2);
            const qint64 first = nextSeq;
            nextSeq += count;
            tail.beginPhase(first, first + count);
            const qint64 dropsBefore = kernelDrops(m_udpPort);
            Sender sender;
            sender.start({QStringLiteral("--send-udp"), QString::number(m_udpPort), QString::number(rate),
                          QString::number(count), QString::number(first)});
            runUntil([&] { return sender.finished(); }, 60000);
            // Until every datagram is in the file, or nothing more came for 3 s.
            qint64 seen = -1;
            QElapsedTimer idle;
            idle.start();
            runUntil([&] {
                const qint64 rows = tail.rows();
                if (rows != seen) {
                    seen = rows;
                    idle.restart();
                }
                return rows >= count || idle.elapsed() > 3000;
            }, 60000);
            const qint64 drops = kernelDrops(m_udpPort) - dropsBefore;
            const qint64 recorded = tail.rows();
            std::printf("udp at %6.0f/s for 2 s: %lld of %lld recorded, %lld dropped by the kernel\n", rate,
                        static_cast<long long>(recorded), static_cast<long long>(count), static_cast<long long>(drops));
            std::fflush(stdout);
            if (drops != 0 || recorded != count)
                break;
            best = rate;
        }
        printRatio("udp: highest datagrams/s with none dropped or unrecorded", best, 100000);
    }

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QString m_logRoot;
    quint16 m_udpPort = 0;
    int m_dashboardId = 0;
    QHash<QString, int> m_probeWidgets;
    QPointer<QQuickItem> m_page;
    QHash<QString, QPointer<QQuickItem>> m_probes;
};

struct Options
{
    double seconds = benchSize(30.0, 1.0);
    QString only;
};

} // namespace

int main(int argc, char **argv)
{
    // The sender processes.
    if (argc >= 2 && std::strcmp(argv[1], "--send-udp") == 0 && argc == 6)
        return sendUdp(quint16(std::atoi(argv[2])), std::atof(argv[3]), std::atoll(argv[4]), std::atoll(argv[5]));
    if (argc >= 2 && std::strcmp(argv[1], "--send-serial") == 0 && argc == 5)
        return sendSerial(QString::fromLocal8Bit(argv[2]), std::atof(argv[3]), std::atoll(argv[4]));
    if (argc >= 2 && std::strcmp(argv[1], "--send-mqtt") == 0 && argc == 5)
        return sendMqtt(quint16(std::atoi(argv[2])), std::atof(argv[3]), std::atoll(argv[4]));

    Options options;
    const bool laterStartOnly = argc == 2 && std::strcmp(argv[1], "--later-start") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            options.seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            options.only = QString::fromLatin1(argv[i + 1]);
    }
    const auto wanted = [&options](const char *part) { return options.only.isEmpty() || options.only == QLatin1String(part); };

    // The draw runs on the render thread, as on a desktop with a GPU: the GUI thread's figures are
    // the program's own work, not a software rasteriser's.
    qputenv("QSG_RENDER_LOOP", "threaded");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    registerSharedMetaTypes();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QCoreApplication::setOrganizationName(QStringLiteral("TandemixBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_windowlive"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    QTemporaryDir scratch;

    WindowBench bench;
    if (laterStartOnly) {
        if (!bench.startWindow(benchSize(10.0, 3.0), "a later start"))
            return 1;
        bench.end();
        return BenchVerdict::exitStatus();
    }
    if (!bench.setUp(scratch, benchSize(10.0, 3.0)))
        return 1;
    std::printf("window up: a dashboard of 20 widgets on the UDP signals, recording on\n");
    std::fflush(stdout);
    if (wanted("udp") || wanted("rates"))
        bench.runUdp(options.seconds, wanted("udp"), wanted("rates"));

    if (wanted("serial")) {
        // A socat pseudo-terminal pair: the program opens one end, the sender writes into the other.
        QProcess socat;
        const QString device = scratch.filePath(QStringLiteral("serial-device"));
        const QString port = scratch.filePath(QStringLiteral("serial-port"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=%1").arg(device),
                                              QStringLiteral("pty,raw,echo=0,link=%1").arg(port)});
        if (socat.waitForStarted(5000) && runUntil([&] { return QFile::exists(device) && QFile::exists(port); }, 10000)) {
            bench.runLastShown(serialName, QStringLiteral("SerialPort"),
                               {{QStringLiteral("portName"), port}, {QStringLiteral("delimiter"), QStringLiteral("Comma")},
                                {QStringLiteral("baudRate"), QStringLiteral("921600")}},
                               {QStringLiteral("--send-serial"), device}, "probeSerialSeq", "serial 2000 lines/s", 2000, benchSize(10, 1));
        } else {
            BenchVerdict::fail("serial: socat did not start");
        }
        socat.kill();
        socat.waitForFinished(5000);
    }
    if (wanted("mqtt")) {
        MosquittoBroker broker;
        if (broker.start()) {
            bench.runLastShown(mqttName, QStringLiteral("MQTT"),
                               {{QStringLiteral("brokerUrl"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("port"), broker.port()}},
                               {QStringLiteral("--send-mqtt"), QString::number(broker.port())}, "probeMqttSeq",
                               "mqtt 2000 JSON messages/s", 2000, benchSize(10, 1));
        } else {
            BenchVerdict::fail("mqtt: mosquitto did not start");
        }
    }
    // The recordings' conversion stops between files, before the scratch folder goes.
    bench.end();

    // Every start but the first finds the shader and font caches the first one filled: the same
    // program started again on the same settings and data, as users start it from then on.
    QProcess laterStart;
    laterStart.setProcessChannelMode(QProcess::ForwardedChannels);
    laterStart.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--later-start")});
    MachineLoad::IdleMachineClock startClock;
    while (laterStart.state() != QProcess::NotRunning && !startClock.hasCounted(120000))
        laterStart.waitForFinished(200);
    if (laterStart.state() != QProcess::NotRunning || laterStart.exitCode() != 0) {
        std::printf("start-up (a later start): the program did not start and end\n");
        return 1;
    }
    return BenchVerdict::exitStatus();
}
