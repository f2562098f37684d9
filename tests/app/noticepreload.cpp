// Preloaded into the real program (LD_PRELOAD) by tests that read what its window tells the user; the
// program itself is not changed. Each entry of the window's event log is said on standard output as
// it comes, on one line: "notice <source>: <message> | <detail>" (line breaks of the detail as
// blanks). Once the program's start has ended, "started" is said.
#include "tests/app/preloaddriver.h"

#include <QAbstractItemModel>
#include <QTimer>

#include <memory>

namespace {

const char DriverQml[] = R"(
import QtQuick
import Tandemix
import imports.commonstores

QtObject {
    readonly property var log: EventLogModel
    readonly property bool started: Backend.initialized
}
)";

using PreloadDriver::say;

class NoticeDriver
{
public:
    NoticeDriver()
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] {
            m_timer.stop();
            m_driver.reset();
        });
    }

private:
    void step()
    {
        if (!m_driver) {
            m_driver = PreloadDriver::qmlDriver(DriverQml, QStringLiteral("noticepreload.qml"));
            return;
        }
        const auto *log = qobject_cast<const QAbstractItemModel *>(m_driver->property("log").value<QObject *>());
        if (!log)
            return;
        const QHash<int, QByteArray> roles = log->roleNames();
        const auto role = [&roles](const QByteArray &name) { return roles.key(name, -1); };
        for (; m_said < log->rowCount(); ++m_said) {
            const QModelIndex entry = log->index(m_said, 0);
            const QString detail = entry.data(role("detail")).toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
            say("notice " + entry.data(role("source")).toString().toUtf8() + ": "
                + entry.data(role("message")).toString().toUtf8() + " | " + detail.toUtf8());
        }
        if (!m_started && m_driver->property("started").toBool()) {
            m_started = true;
            say("started");
        }
    }

    QTimer m_timer;
    std::unique_ptr<QObject> m_driver;
    int m_said = 0;
    bool m_started = false;
};

void startDriving()
{
    PreloadDriver::start<NoticeDriver>();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
