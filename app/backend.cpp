#include "app/backend.h"

#include "app/closinglock.h"
#include "app/terminationsignals.h"

#include "com/commanager.h"
#include "com/comsecrets.h"
#include "com/secretstore.h"
#include "core/mediator.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "storage/unstoredchanges.h"
#include "storage/writequeue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

const QString DatabaseSource = QStringLiteral("Database");

} // namespace

Backend *Backend::instance()
{
    ApplicationContext &context = ApplicationContext::instance(); // made first, so it outlives the backend
    static Backend backend;
    static const bool handedIn = [&context] {
        context.setSessionCatalogue(&backend);
        QObject::connect(&backend, &Backend::eventLogged, &context, &ApplicationContext::eventLogged);
        return true;
    }();
    Q_UNUSED(handedIn);
    return &backend;
}

Backend::Backend(QObject *parent)
    : QObject(parent)
    , m_comManager(&Com::ComManager::instance())
    , m_dataAccess(SqliteDataAccess::instance())
    , m_mediator(&Mediator::instance())
{
    m_logConfig.deviceId = QSysInfo::machineHostName();

    using Com::ComManager;
    QObject::connect(m_comManager, &ComManager::stateChanged, this, &Backend::comStateChanged);
    QObject::connect(m_comManager, &ComManager::signalListChanged, this, &Backend::onComSignalListChanged);
    QObject::connect(m_comManager, &ComManager::signalFileRead, this, &Backend::signalFileRead);
    QObject::connect(m_comManager, &ComManager::errorOccurred, this, &Backend::onComErrorOccurred);
    QObject::connect(m_comManager, &ComManager::discoveryItemFound, this, &Backend::onComDiscoveryItemFound);
    QObject::connect(m_comManager, &ComManager::discoveryEnded, this, &Backend::discoveryEnded);
    QObject::connect(m_comManager, &ComManager::comInterfaceNamesChanged, this,
                     &Backend::onComInterfaceNamesChanged);
    QObject::connect(m_comManager, &ComManager::anyInterfaceIsBusyChanged, this,
                     &Backend::anyComInterfaceIsBusyChanged);
    QObject::connect(m_comManager, &ComManager::allInterfacesDisconnected, this,
                     &Backend::allInterfacesDisconnected);
    QObject::connect(m_comManager, &ComManager::linkNotification, this,
                     [this](const QString &source, const QString &message, Enums::NotificationSeverity severity) {
                         notify(source, message, severity);
                     });
    QObject::connect(m_comManager, &ComManager::healthChanged, this, &Backend::comHealthChanged);
    connectRecordingReports();
    connectWriteQueueReports();
    // However the user quits (the menu, the window's close, a termination signal), the event loop
    // ends: a start that still waits goes no further.
    if (const QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, this, &Backend::endStart);

    // The plug-ins may have been loaded before this object existed.
    m_comInterfaceNames = m_comManager->comInterfaceNames();
}

Backend::~Backend()
{
    // A reader of the runs left active that outlasted the exit's wait is left to end with the
    // process: a running thread must not be destroyed, and it touches nothing of this object.
    if (m_runEndReader && m_runEndReader->isFinished())
        delete m_runEndReader;
}

// Changes the user made while another program held the database wait in the write queue; the user
// learns that they wait, that they were stored, or why one was not.
void Backend::connectWriteQueueReports()
{
    WriteQueue *queue = WriteQueue::instance();
    QObject::connect(queue, &WriteQueue::waitingForDatabase, this, [this](const QString &what) {
        notify(DatabaseSource, tr("Changes wait for the database"), Enums::NotificationSeverity::Warning,
               tr("%1 could not be stored yet: %2\n\nTandemix keeps this and later changes and stores them in "
                  "order as soon as the database can be written again.")
                       .arg(what, m_dataAccess->writeProblem()));
    });
    QObject::connect(queue, &WriteQueue::waitingChanged, this, &Backend::waitingChangesChanged);
    QObject::connect(queue, &WriteQueue::waitingWritten, this, [this] {
        notify(DatabaseSource, tr("The changes that waited for the database were stored"),
               Enums::NotificationSeverity::Success);
    });
    QObject::connect(queue, &WriteQueue::writeFailed, this, [this](const QString &what) {
        QString brief;
        QString reason = m_dataAccess->writeProblem(&brief);
        if (reason.isEmpty()) {
            brief = tr("the database refused it (the program log says why)");
            reason = brief + QLatin1Char('.');
        }
        notify(DatabaseSource, tr("A change was not stored: %1").arg(brief), Enums::NotificationSeverity::Error,
               tr("%1: %2").arg(what, reason));
    });
}

QStringList Backend::waitingChanges() const
{
    QStringList changes;
    for (const PendingRunState &pending : m_pendingRunStates)
        changes << pending.what;
    return changes + WriteQueue::instance()->waitingDescriptions();
}

// A change that waited for the oldest run state's refusal waits for it too: its cause is the one to
// name. The changes of the write queue wait only for a database that another program holds.
QString Backend::waitingChangesReason() const
{
    if (!m_pendingRunStates.isEmpty() && m_runStateRefusal.cause != WriteFailure::Cause::Held)
        return tr("%1 Until that is put right, these cannot be stored:").arg(m_runStateRefusal.reason);
    if (m_pendingRunStates.isEmpty() && WriteQueue::instance()->waitingCount() == 0)
        return QString();
    return tr("Another program holds the database, so these are not stored yet:");
}

bool Backend::waitingChangesCanWait() const
{
    return m_pendingRunStates.isEmpty() || m_runStateRefusal.cause == WriteFailure::Cause::Held;
}

void Backend::reportChangesLostAtLastQuit(const QList<CheckedChange> &noted)
{
    QStringList lost;
    for (const CheckedChange &change : noted) {
        // Stored as the last quit ended, or since then by another copy of the program.
        if (!change.check.isStored())
            lost << change.what;
    }
    if (lost.isEmpty())
        return;
    const QString message = lost.size() == 1
            ? tr("A change was not stored when Tandemix last quit: %1").arg(lost.constFirst())
            : tr("%1 changes were not stored when Tandemix last quit: %2").arg(lost.size()).arg(lost.join(QStringLiteral("; ")));
    QStringList lines;
    for (const QString &change : lost)
        lines << QStringLiteral("- ") + change;
    notify(DatabaseSource, message, Enums::NotificationSeverity::Warning,
           tr("Another program held the database until Tandemix had quit, so these changes were lost:\n%1\n\n"
              "Make them again if you still need them.")
                   .arg(lines.join(QLatin1Char('\n'))));
}

void Backend::tryInitialize()
{
    initialize();
}

void Backend::endStart()
{
    m_quitting = true;
}

void Backend::startNoticesShown()
{
    if (std::exchange(m_lostChangesNamed, false))
        UnstoredChanges::forgetChanges(SqliteDataAccess::databasePath());
}

void Backend::initialize()
{
    if (!m_unguardedReason.isEmpty()) {
        notify(DatabaseSource, tr("A second Tandemix on this data folder would not be noticed"),
               Enums::NotificationSeverity::Warning,
               tr("%1\n\nTandemix could not mark its data folder as in use, so another Tandemix started on it "
                  "while this one runs would not be turned away: both would work on the same database and "
                  "recordings. Until this is put right, start Tandemix only once.")
                       .arg(std::exchange(m_unguardedReason, QString())));
    }
    if (m_initialized || !m_startWaitReason.isEmpty() || m_runEndReader || m_quitting)
        return;
    continueStart();
}

// Runs the start from where it stands: a start that waits (for a held database, a copy that still
// closes, the read of runs left active) comes back here each time the wait ends, with the steps done
// before kept.
void Backend::continueStart()
{
    // A quit ends the start where it stands, whatever it waited for: nothing more starts while the
    // program goes, and nothing is taken that only a window that stays would show. A termination
    // signal counts from its arrival, also where this thread meets the end of a wait before it.
    if (m_quitting || terminationSignalArrived())
        return;

    // The copy of the program closed last may still be finishing its recordings and archives on
    // this database: the start waits for it rather than working on the same files beside it.
    if (!m_databaseOpened && closingCopyHoldsTheStart()) {
        waitForClosingCopy();
        return;
    }

    if (!m_databaseOpened) {
        const Enums::DbInitResult opened = m_dataAccess->initDatabase();
        if (opened == Enums::DbInitResult::Failed) {
            reportInitFailure(tr("The database could not be opened or created."));
            return;
        }
        m_databaseOpened = true;
    }
    if (!m_tablesReady) {
        // A later version's file is refused before anything is written to it.
        const bool newerLayout = m_dataAccess->storedSchemaVersion() > SqliteDataAccess::schemaVersion();
        if (!m_dataAccess->createTables()) {
            // Another program holds the database: the start goes on once it answers, rather than
            // failing or holding the window while it waits.
            if (!newerLayout && DatabaseLockWatch::instance()->isBlocked()) {
                waitForDatabase();
                return;
            }
            if (newerLayout)
                reportInitFailure(tr("The database was written by a newer version of Tandemix."));
            else
                reportInitFailure(tr("The database could not be read or brought up to date."));
            return;
        }
        m_tablesReady = true;
        // The program can still show what is stored, but nothing the user changes would be kept.
        if (const QString problem = m_dataAccess->writeProblem(); !problem.isEmpty()) {
            qCritical().noquote() << "Backend::initialize - the database cannot be written:" << problem;
            notify(DatabaseSource, tr("The database cannot be written"), Enums::NotificationSeverity::Error,
                   tr("%1\n\nNothing you change is kept until this is fixed.").arg(problem));
        }
    }
    // Seeding keys on "no session stored" rather than on "file created now": a first start whose
    // table creation failed leaves the file behind, and the next successful start must still seed.
    if (m_seed.sessionId > 0 || !m_dataAccess->hasSessions()) {
        if (!seedFirstRunData()) {
            waitForDatabase();
            return;
        }
    }

    if (!m_runsRecovered) {
        UnstoredChanges::Note lastQuit = UnstoredChanges::take(SqliteDataAccess::databasePath());
        storeRunStatesNotedAtLastQuit(lastQuit.runStates);
        // Said before the read below, which a quit may end the start in; the note keeps the changes
        // until the window has shown them (startNoticesShown).
        m_lostChangesNamed = !lastQuit.changes.isEmpty();
        reportChangesLostAtLastQuit(lastQuit.changes);
        // The recordings of runs left active are read on a worker: the window shows meanwhile, and
        // the start goes on from here once they are read.
        if (recoverInterruptedRuns())
            return;
    }
    m_comManager->initializeLogging();
    archiveRecordingsLeftUnconverted();

    registerMediatorHandlers();

    m_mediator->subscribe(QStringLiteral("backend.error"),
                          [this](const QVariant &data) { emit errorOccurred(data.toString()); });

    QObject::connect(
            this, &Backend::comStateChanged, this,
            [this](const QString &instanceName, Enums::ComState state) {
                m_mediator->publishEvent(QStringLiteral("com.stateChanged"),
                                         QVariantMap{{QStringLiteral("instanceName"), instanceName},
                                                     {QStringLiteral("state"), int(state)}});
            },
            Qt::DirectConnection);
    QObject::connect(
            this, &Backend::comHealthChanged, this,
            [this](const QString &instanceName) {
                m_mediator->publishEvent(QStringLiteral("com.healthChanged"),
                                         QVariantMap{{QStringLiteral("instanceName"), instanceName}});
            },
            Qt::DirectConnection);
    QObject::connect(
            this, &Backend::signalListChanged, this,
            [this](const QVariantMap &signalLists) {
                m_mediator->publishEvent(QStringLiteral("com.signalListChanged"),
                                         QVariantMap{{QStringLiteral("signalLists"), signalLists}});
            },
            Qt::DirectConnection);

    m_initialized = true;
    setStartWaitReason(QString());
    emit initCompleted();
}

// The database gave up a step of the start because another program holds it. The user is told once
// per wait; the start goes on each time the database answers again, until it gets through.
void Backend::waitForDatabase()
{
    if (m_startWaitReason.isEmpty()) {
        qWarning().noquote() << "Backend::initialize - the database" << SqliteDataAccess::databasePath()
                             << "is locked by another program; the start goes on once it answers.";
        setStartWaitReason(tr("%1 is locked by another program. Tandemix starts as soon as it can read it.")
                                   .arg(SqliteDataAccess::databasePath()));
        notify(DatabaseSource, tr("The database is in use by another program"), Enums::NotificationSeverity::Warning,
               m_startWaitReason);
    }
    QObject::connect(DatabaseLockWatch::instance(), &DatabaseLockWatch::answersAgain, this,
                     &Backend::continueStart, Qt::SingleShotConnection);
}

// Whether a copy of the program that is still closing holds the start. A mark that no such copy
// holds does not; one that cannot be removed is named to the user, who alone can remove it.
bool Backend::closingCopyHoldsTheStart()
{
    const QString databasePath = SqliteDataAccess::databasePath();
    ClosingLock::Leftover leftover;
    if (ClosingLock::isHeldElsewhere(databasePath, &leftover))
        return true;
    switch (leftover.kind) {
    case ClosingLock::Leftover::Kind::None:
        break;
    case ClosingLock::Leftover::Kind::CannotBeRemoved:
        notify(DatabaseSource, tr("A file left by an earlier Tandemix cannot be removed"),
               Enums::NotificationSeverity::Warning,
               tr("%1 marks a Tandemix that is still closing, but no Tandemix on this computer holds it. It cannot "
                  "be removed: %2.\n\nThis start does not wait for it. Remove the file, or make its folder "
                  "writable, so that this is not reported at every start.")
                       .arg(ClosingLock::markPath(databasePath), leftover.what));
        break;
    case ClosingLock::Leftover::Kind::NotAFile:
        notify(DatabaseSource, tr("A file beside the database is in the way"), Enums::NotificationSeverity::Warning,
               tr("%1 is %2, not a file that Tandemix writes, so this start does not wait for it. While it is there, "
                  "a Tandemix that closes cannot mark the database as closing, and a start during that close does "
                  "not wait for it. Remove it.")
                       .arg(ClosingLock::markPath(databasePath), leftover.what));
        break;
    case ClosingLock::Leftover::Kind::HeldByAnotherUser:
        notify(DatabaseSource, tr("A file beside the database is held by another user"),
               Enums::NotificationSeverity::Warning,
               tr("%1 marks a Tandemix that is still closing, but a process of the user %2 holds it, not a "
                  "Tandemix of yours. This start does not wait for it.")
                       .arg(ClosingLock::markPath(databasePath), leftover.what));
        break;
    }
    return false;
}

void Backend::waitForClosingCopy()
{
    qWarning().noquote() << "Backend::initialize - a Tandemix that was closed is still finishing its work on"
                         << SqliteDataAccess::databasePath() << "; the start goes on once it has ended.";
    setStartWaitReason(tr("The Tandemix closed last is still finishing its recordings. This start goes on as soon as "
                          "it has ended."));
    auto *poll = new QTimer(this);
    poll->setInterval(250);
    QObject::connect(poll, &QTimer::timeout, this, [this, poll] {
        // A quit meanwhile ends the wait with the start.
        if (m_quitting) {
            poll->deleteLater();
            return;
        }
        if (ClosingLock::isHeldElsewhere(SqliteDataAccess::databasePath()))
            return;
        poll->deleteLater();
        setStartWaitReason(QString());
        continueStart();
    });
    poll->start();
}

void Backend::setStartWaitReason(const QString &reason)
{
    if (reason == m_startWaitReason)
        return;
    m_startWaitReason = reason;
    emit startWaitReasonChanged();
}

void Backend::reportInitFailure(const QString &what)
{
    const QString reason = m_dataAccess->setUpError().trimmed();
    m_lastInitError = tr("%1\n\nDatabase: %2\nReason: %3\n\nNothing was changed: the file is left as it was. "
                         "Tandemix cannot work without its database; check the file and its folder, then start "
                         "Tandemix again.")
                              .arg(what, SqliteDataAccess::databasePath(),
                                   reason.isEmpty() ? tr("not reported") : reason);
    qCritical().noquote() << "Backend::initialize -" << m_lastInitError;
    // A start that waited for the database ends here: a later tryInitialize runs it again.
    setStartWaitReason(QString());
    emit initFailed(m_lastInitError);
}

bool Backend::seedFirstRunData()
{
    // A step that gave up on a held database is not done: the seeding stops and goes on from that
    // step once the database answers, so that the first session is stored whole and only once.
    const auto heldByAnotherProgram = [] { return DatabaseLockWatch::instance()->isBlocked(); };
    if (m_seed.sessionId < 1) {
        const int sessionId = m_dataAccess->createSession(QStringLiteral("Default"));
        if (sessionId < 1) {
            if (heldByAnotherProgram())
                return false;
            qWarning() << "Backend: seedFirstRunData - failed to create default session";
            return true;
        }
        m_seed.sessionId = sessionId;
    }

    if (m_seed.interfaceName.isEmpty()) {
        const Result created = m_dataAccess->createComInterface(m_seed.sessionId, QStringLiteral("Demo"),
                                                                QStringLiteral("Simulated"));
        if (created.isSuccess()) {
            m_seed.interfaceName = created.message();
        } else if (heldByAnotherProgram()) {
            return false;
        } else {
            qWarning() << "Backend: seedFirstRunData - failed to create SimCom interface:" << created.message();
        }
    }
    if (!m_seed.interfaceName.isEmpty()) {
        ComInterface demo;
        demo.setId(-1);
        demo.setPluginType(QStringLiteral("Simulated"));
        demo.setInstanceName(m_seed.interfaceName);
        demo.setConfiguration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("Realistic")}});
        if (!m_dataAccess->updateComInterface(m_seed.sessionId, m_seed.interfaceName, demo) && heldByAnotherProgram())
            return false;
    }
    const int sessionId = m_seed.sessionId;
    m_seed = {};
    emit firstRunSeedCompleted(sessionId);
    return true;
}

void Backend::notify(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail)
{
    const QString text = source.isEmpty() ? message : source + QStringLiteral(": ") + message;
    emit notificationRequested(text, severity);
    emit eventLogged(source, message, severity, detail);
}

void Backend::onComErrorOccurred(const QString &instanceName, const QString &message)
{
    qWarning().noquote() << "Backend::onComErrorOccurred - com instance " + instanceName + ", message: " + message;
    emit errorOccurred(QStringLiteral("Com error from ") + instanceName + QStringLiteral(" - ") + message);
    emit eventLogged(instanceName, message, Enums::NotificationSeverity::Error, QString());
}
