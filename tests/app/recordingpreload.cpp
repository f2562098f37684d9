// Preloaded into the real program (LD_PRELOAD) by tests that need it recording; the program itself is
// not changed. Once the session is loaded the driver connects "Demo" and switches recording on as the
// status bar does, and says on standard output how much the recording holds ("recorded <bytes>
// <path>") each time that grows. A line "stop" on standard input switches recording off as the status
// bar does ("stopped" is said then). A line "hold the graphics" counts a use of the window's graphics
// in that never ends, as a video sink stuck while it is handed them would ("held" is said then); the
// program's own count is reached, its symbols being the program's.
#include "core/windowgraphicsuse.h"
#include "tests/app/preloaddriver.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

const char DriverQml[] = R"(
import QtQuick
import Tandemix
import imports.commonstores as TmStores

QtObject {
    readonly property bool sessionLoaded: Backend.initialized && !!SessionDetailsManager.currentSession
                                          && SessionDetailsManager.currentSession.id > 0
    readonly property var fileLogStats: Backend.fileLogStats

    function record() {
        TmStores.ComInterfacesStore.connectInterface("Demo")
        Backend.loggingEnabled = true
        return Backend.loggingEnabled
    }
    function stop() {
        Backend.loggingEnabled = false
    }
}
)";

using PreloadDriver::say;

class RecordingDriver
{
public:
    RecordingDriver()
        : m_commands(STDIN_FILENO, QSocketNotifier::Read)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
        QObject::connect(&m_commands, &QSocketNotifier::activated, [this] { readCommand(); });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] {
            m_timer.stop();
            m_driver.reset();
        });
    }

private:
    void step()
    {
        if (!m_driver)
            m_driver = PreloadDriver::qmlDriver(DriverQml, QStringLiteral("recordingpreload.qml"));
        else if (!m_recording && !m_stopped)
            startRecording();
        else if (m_recording)
            reportRecording();
    }

    void startRecording()
    {
        if (!m_driver->property("sessionLoaded").toBool())
            return;
        QVariant started;
        QMetaObject::invokeMethod(m_driver.get(), "record", Q_RETURN_ARG(QVariant, started));
        if (!started.toBool()) {
            say("error the program refused to record");
            std::exit(3);
        }
        m_recording = true;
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

    void readCommand()
    {
        char text[64] = {};
        const ssize_t length = ::read(STDIN_FILENO, text, sizeof text - 1);
        if (length <= 0) {
            m_commands.setEnabled(false);
            return;
        }
        const QByteArray command = QByteArray(text, int(length)).trimmed();
        if (command == "stop" && m_driver && m_recording) {
            QMetaObject::invokeMethod(m_driver.get(), "stop");
            m_recording = false;
            m_stopped = true;
            say("stopped");
        }
        if (command == "hold the graphics") {
            WindowGraphicsUse::begin();
            say("held");
        }
    }

    QTimer m_timer;
    QSocketNotifier m_commands;
    std::unique_ptr<QObject> m_driver;
    bool m_recording = false;
    bool m_stopped = false;
    qint64 m_reportedBytes = 0;
};

void startDriving()
{
    PreloadDriver::start<RecordingDriver>();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
