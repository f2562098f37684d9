// One copy of the program, on the data folder its environment names, recording the simulated
// interface through Backend into the log root it is given, which other copies may share. It starts
// as the program does and says "ready" once it has and the conversions of its start have ended. It is steered by lines on standard input: "record" switches recording on, "stop" off,
// "quit" ends it with the program's own shutdown. It says what the user would see:
//   "run <id>"            recording switched on
//   "bytes <n> <path>"    after every file report
//   "stopped <id>"        the log thread ended the run (its recording closed, its conversion asked for)
//   "archived <id> <archived> <failed>"  the conversion of the run ended
//   "notice <source>: <message>"  every notice shown
// Usage: tm_logfolderdriver <log root>
#include "app/startup.h"
#include "com/commanager.h"
#include "tests/recording/drivensession.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QSocketNotifier>

#include <unistd.h>

using namespace DrivenSession;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    if (app.arguments().size() != 2)
        return fail(QStringLiteral("usage: tm_logfolderdriver <log root>"));
    const QString logRoot = app.arguments().at(1);

    Backend *backend = Backend::instance();
    QObject::connect(backend, &Backend::eventLogged, backend, [](const QString &source, const QString &message) {
        say(QStringLiteral("notice %1: %2").arg(source, message));
    });
    QObject::connect(&Com::ComManager::instance(), &Com::ComManager::runArchived, backend,
                     [](const QString &runId, int archived, int failed) {
                         say(QStringLiteral("archived %1 %2 %3").arg(runId).arg(archived).arg(failed));
                     });
    QObject::connect(&Com::ComManager::instance(), &Com::ComManager::logRunStopped, backend,
                     [](const QString &runId) { say(QStringLiteral("stopped ") + runId); });
    reportBytes(backend);

    QSignalSpy archivingChanged(backend, &Backend::archivingChanged);
    if (!DrivenSession::start(backend))
        return fail(backend->lastInitError());
    // The start always has at least the default folder looked through.
    while (archivingChanged.isEmpty() || backend->archiving()) {
        if (!archivingChanged.wait(60000))
            return fail(QStringLiteral("the conversions of the start did not end"));
    }
    QString error;
    const int sessionId = create(backend, QStringLiteral("Shared"), &error);
    if (sessionId < 0)
        return fail(error);
    backend->setLogRoot(logRoot);
    backend->connect({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, Demo, Simulated, sessionId);
    say(QStringLiteral("ready"));

    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&commands, &QSocketNotifier::activated, &app, [&] {
        char text[256];
        const ssize_t length = ::read(STDIN_FILENO, text, sizeof text);
        if (length <= 0) {
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(text, length);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "record") {
                backend->setLoggingEnabled(true);
                if (!backend->loggingEnabled())
                    say(QStringLiteral("error recording did not start"));
                else
                    say(QStringLiteral("run ") + backend->currentRunId());
            } else if (command == "stop") {
                backend->setLoggingEnabled(false);
            } else if (command == "quit") {
                QCoreApplication::quit();
            }
        }
    });

    const int exitCode = app.exec();
    Startup::endProgram();
    return exitCode;
}
