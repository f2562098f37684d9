// Records the simulated interface through Backend until it is killed or sent a termination signal,
// which it handles as the program does, ending with the program's own shutdown; its window, like the
// program's while an interface is connected, refuses to close. Prints "run <id>" once the run is open
// and "bytes <n> <path>" after every file report, so that a test can end it mid-run. After the event
// loop it lets the archive work that the signal's handler set going run to its end before it stops
// the archive work as the program's main() does, as a teardown that holds the GUI thread would: what
// the end converts is then decided by the handler alone.
// Usage: tm_recordingdriver <log root>
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "com/commanager.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

int fail(const QString &why)
{
    say(QStringLiteral("error ") + why);
    return 2;
}

class BusyWindow : public QWindow
{
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    quitOnTerminationSignals(app);
    // The same names as the test that kills this process, so that both use one database.
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    if (app.arguments().size() != 2)
        return fail(QStringLiteral("usage: tm_recordingdriver <log root>"));
    const QString logRoot = app.arguments().at(1);
    const QString simulated = QStringLiteral("Simulated");
    const QString demo = QStringLiteral("Demo");

    Backend *backend = Backend::instance();
    QSignalSpy initialized(backend, &Backend::initCompleted);
    backend->tryInitialize();
    if (!backend->isInitialized() && !initialized.wait(60000))
        return fail(backend->lastInitError());

    QSignalSpy created(backend, &Backend::sessionCreated);
    if (!backend->createSession(QStringLiteral("Crash")).isSuccess() || created.isEmpty())
        return fail(QStringLiteral("no session"));
    const int sessionId = created.constFirst().constFirst().toInt();
    if (!backend->createComInterface(sessionId, demo, simulated).isSuccess())
        return fail(QStringLiteral("no interface"));
    QVariantList signalList;
    for (const QString &name : {QStringLiteral("Temperature"), QStringLiteral("Pressure")})
        signalList << QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("dataType"), QStringLiteral("float64")}};
    backend->saveInterfaceSignals(sessionId, demo, signalList);
    if (!SessionDetailsManager::instance()->loadSession(sessionId))
        return fail(QStringLiteral("session not loaded"));

    QObject::connect(backend, &Backend::fileLogStatsChanged, backend, [backend, demo] {
        const QVariantMap stats = backend->fileLogStats().value(demo).toMap();
        const qint64 bytes = stats.value(QStringLiteral("bytes")).toLongLong();
        if (bytes > 0)
            say(QStringLiteral("bytes %1 %2").arg(bytes).arg(stats.value(QStringLiteral("path")).toString()));
    });

    backend->setLogRoot(logRoot);
    backend->setLoggingEnabled(true);
    if (!backend->loggingEnabled())
        return fail(QStringLiteral("recording did not start"));
    say(QStringLiteral("run ") + backend->currentRunId());
    backend->connect({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, demo, simulated, sessionId);
    // The archive work asked for since recording was switched off has ended (the conversion of the
    // recording closed by the quit, or nothing where the archive work was stopped before).
    bool quitting = false;
    bool quitArchiveWorkEnded = false;
    QObject::connect(backend, &Backend::loggingEnabledChanged, backend,
                     [backend, &quitting] { quitting = quitting || !backend->loggingEnabled(); });
    QObject::connect(backend, &Backend::archivingChanged, backend, [backend, &quitting, &quitArchiveWorkEnded] {
        quitArchiveWorkEnded = quitArchiveWorkEnded || (quitting && !backend->archiving());
    });

    BusyWindow window;
    window.show();
    const int exitCode = app.exec();
    const QDeadlineTimer deadline(60000);
    while (!quitArchiveWorkEnded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!quitArchiveWorkEnded)
        std::fputs("the archive work of the quit did not end within a minute\n", stderr);
    Com::ComManager::instance().stopArchiving();
    Startup::shutdownServices();
    return exitCode;
}
