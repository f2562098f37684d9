// Preloaded into the real program (LD_PRELOAD) by bench_sigterm; the program itself is not changed.
// Once the window stands with its pages made and the sessions page has loaded the session, the
// driver connects "Demo", opens the raw console and switches recording on as the status bar does,
// and says on standard output how much the recording holds. It marks on standard output when the program reaches the
// stages of its end: the event loop's end, the quit handlers done (the status reporter's shutdown
// pings), the QML engine gone, the application object gone and the exit handlers. Each mark is one
// write(2) with the monotonic clock and the GUI thread's time on a processor and waiting for one so
// far (from the kernel's schedstat), in nanoseconds, so that the benchmark can set it against the
// moment of its signal.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantMap>

#include <QQmlIncubationController>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// What the driver uses of the program: the objects the status bar's store uses.
const char DriverQml[] = R"(
import QtQuick
import Tandemix
import imports.commonstores as TmStores

QtObject {
    readonly property bool sessionLoaded: Backend.initialized && !!SessionDetailsManager.currentSession
                                          && SessionDetailsManager.currentSession.id > 0
    readonly property var fileLogStats: Backend.fileLogStats

    function connectAndRecord() {
        TmStores.ComInterfacesStore.connectInterface("Demo")
        // Watched as a user watches a recording: with the raw console open on the interface.
        TmStores.ConsoleContextStore.openUntargeted()
        Backend.loggingEnabled = true
        return Backend.loggingEnabled
    }
}
)";

void say(const QByteArray &text)
{
    const QByteArray line = text + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}

// "<on a processor> <waiting for a processor>" of the calling thread, in nanoseconds.
QByteArray threadSchedule()
{
    char text[128] = {};
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY);
    if (fd < 0)
        return "0 0";
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const QList<QByteArray> fields = QByteArray(text, int(std::max<ssize_t>(length, 0))).trimmed().split(' ');
    return fields.size() >= 2 ? fields.at(0) + ' ' + fields.at(1) : QByteArray("0 0");
}

// Called on the GUI thread only.
void markStage(const char *name)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    say(QByteArray("stage ") + name + ' ' + QByteArray::number(qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec)
        + ' ' + threadSchedule());
}

// The loaders of the main view's pages; each is Ready once its page is made.
const char *const PageLoaders[] = {"sessionsPageLoader", "dashboardPageLoader", "loggingPageLoader",
                                   "alertsPageLoader", "settingsPageLoader"};

bool pagesMade(QQuickWindow *window)
{
    for (const char *name : PageLoaders) {
        const QObject *loader = window->findChild<QObject *>(QLatin1String(name));
        if (!loader || loader->property("status").toInt() != 1) // Loader.Ready
            return false;
    }
    QQmlIncubationController *incubation = qmlEngine(window)->incubationController();
    return !incubation || incubation->incubatingObjectCount() == 0;
}

// Drives the program from its event loop until the loop ends.
class ProgramDriver
{
public:
    explicit ProgramDriver(QCoreApplication *application)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
        QObject::connect(application, &QCoreApplication::aboutToQuit, [this] {
            markStage("loop-ended");
            m_timer.stop();
            m_driver.reset();
        });
    }

private:
    void step()
    {
        if (!m_driver)
            createDriver();
        else if (!m_recording)
            startRecording();
        else
            reportRecording();
    }

    void createDriver()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quickWindow = qobject_cast<QQuickWindow *>(window);
            QQmlEngine *engine = qmlEngine(window);
            if (!quickWindow || !engine)
                continue;
            m_window = quickWindow;
            QQmlComponent component(engine);
            component.setData(DriverQml, QUrl(QStringLiteral("sigtermdriver.qml")));
            m_driver.reset(component.create());
            if (!m_driver) {
                say("error " + component.errorString().toUtf8().replace('\n', ' '));
                std::exit(3);
            }
            QObject::connect(engine, &QObject::destroyed, [] { markStage("engine-gone"); });
            // After the program's own handlers, which were connected before the event loop ran.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { markStage("quit-handled"); });
            return;
        }
    }

    void startRecording()
    {
        if (!m_window || !m_driver->property("sessionLoaded").toBool() || !pagesMade(m_window))
            return;
        QVariant started;
        QMetaObject::invokeMethod(m_driver.get(), "connectAndRecord", Q_RETURN_ARG(QVariant, started));
        if (!started.toBool()) {
            say("error the program refused to record");
            std::exit(3);
        }
        m_recording = true;
        say("recording");
    }

    void reportRecording()
    {
        const QVariantMap demo = m_driver->property("fileLogStats").toMap().value(QStringLiteral("Demo")).toMap();
        const qint64 bytes = demo.value(QStringLiteral("bytes")).toLongLong();
        if (bytes == m_reportedBytes)
            return;
        m_reportedBytes = bytes;
        say("recorded " + QByteArray::number(bytes) + ' ' + demo.value(QStringLiteral("path")).toString().toUtf8());
    }

    QTimer m_timer;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_driver;
    bool m_recording = false;
    qint64 m_reportedBytes = 0;
};

void startDriving()
{
    // The program's own child processes (GStreamer's plug-in scanner) are not driven.
    qunsetenv("LD_PRELOAD");
    QCoreApplication *application = QCoreApplication::instance();
    QObject::connect(application, &QObject::destroyed, [] { markStage("application-gone"); });
    std::atexit([] { markStage("exit-handlers"); });
    // Deleted with the application object, after the event loop ended.
    auto *driver = new ProgramDriver(application);
    QObject::connect(application, &QObject::destroyed, [driver] { delete driver; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
