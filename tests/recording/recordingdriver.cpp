// Records the simulated interface through Backend until it is killed or sent a termination signal,
// which it handles as the program does, ending with the program's own shutdown; its window, like the
// program's while an interface is connected, refuses to close. Prints "run <id>" once the run is open
// and "bytes <n> <path>" after every file report, so that a test can end it mid-run. After the event
// loop it lets the archive work that the signal's handler set going run to its end before it stops
// the archive work as the program's main() does, as a teardown that holds the GUI thread would: what
// the end converts is then decided by the handler alone.
// Usage: tm_recordingdriver <log root>
#include "app/startup.h"
#include "app/terminationsignals.h"
#include "tests/recording/drivensession.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <QWindow>


using namespace DrivenSession;

namespace {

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

    Backend *backend = Backend::instance();
    if (!DrivenSession::start(backend))
        return fail(backend->lastInitError());
    QString error;
    const int sessionId = create(backend, QStringLiteral("Crash"), &error);
    if (sessionId < 0)
        return fail(error);
    reportBytes(backend);

    backend->setLogRoot(logRoot);
    backend->setLoggingEnabled(true);
    if (!backend->loggingEnabled())
        return fail(QStringLiteral("recording did not start"));
    say(QStringLiteral("run ") + backend->currentRunId());
    backend->connect({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, Demo, Simulated, sessionId);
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
    Startup::endProgram();
    return exitCode;
}
