// Stopping a recording while another program holds the database in an exclusive transaction for
// 20 s, as a backup tool or a second instance would: the longest time the GUI thread is held at a
// time (a 5 ms timer's gaps, less the time the thread waited for a processor) from the stop, through
// the reads the logging page makes on it, to the moment the stop is stored after the lock goes.
// Runs in a throw-away data folder of its own.

#include "bench/common/scratchhome.h"
#include "../log/benchratios.h"
#include "bench/common/waitorexit.h"
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "core/metatypes.h"
#include "tests/support/threadholdmeter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const int LockHeldMs = benchSize(20000, 1000);

// How long a wait may take before the run ends.
constexpr int waitLimitMs = 120000;

// What the logging page reads when recording switches off: the list and the selected run.
void readAsTheLoggingPage(Backend *backend, const QString &runId)
{
    backend->readLoggingArchive();
    backend->loggingSession(runId);
    backend->loggingSessionArtifacts(runId);
    backend->loggingSessionEvents(runId);
    backend->loggingSessionArchivePath(runId);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    useScratchHome(home);
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    // The warnings of each statement that gives up are expected here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });

    Backend *backend = Backend::instance();
    backend->tryInitialize();
    if (!backend->isInitialized()) {
        std::fprintf(stderr, "Backend did not start: %s\n", qPrintable(backend->lastInitError()));
        return 1;
    }
    QSignalSpy created(backend, &Backend::sessionCreated);
    backend->createSession(QStringLiteral("Bench"));
    if (created.isEmpty() || !SessionDetailsManager::instance()->loadSession(created.at(0).at(0).toInt()))
        return 1;
    backend->setLogRoot(home.filePath(QStringLiteral("logs")));
    backend->setLoggingEnabled(true);
    if (!backend->loggingEnabled())
        return 1;
    const QString runId = backend->currentRunId();

    QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    holder.setDatabaseName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/tandemix_db.sqlite"));
    if (!holder.open() || !QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 1;

    ThreadHoldMeter guiThread;
    guiThread.start();
    QElapsedTimer sinceStop;
    sinceStop.start();
    backend->setLoggingEnabled(false);
    readAsTheLoggingPage(backend, runId);
    bool released = false;
    QTimer::singleShot(LockHeldMs, [&] { released = QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")); });
    waitOrExit([&] { return released; }, "the lock's end", LockHeldMs + 60000);
    waitOrExit([&] { return backend->pendingRunStateCount() == 0; }, "the stop to be stored", waitLimitMs);
    const qint64 storedAfterMs = sinceStop.elapsed();
    guiThread.stop();
    holder.close();

    std::printf("stop stored %lld ms after it was asked for, the lock held %d ms\n", storedAfterMs, LockHeldMs);
    const double heldMs = double(guiThread.longestHoldMs());
    const QByteArray label =
        QStringLiteral("GUI hold (ms), stopping a recording, database locked %1 s").arg(LockHeldMs / 1000.0).toUtf8();
    printRatio(label.constData(), heldMs, 100, false);
    printStretchRatio((label + " (stretch)").constData(), heldMs, 50, false);
    backend->stopLoggingForQuit();
    return BenchVerdict::exitStatus();
}
