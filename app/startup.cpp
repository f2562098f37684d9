#include "app/startup.h"

#include "app/backend.h"
#include "app/runningcopy.h"
#include "app/runningcopychannel.h"
#include "app/terminationsignals.h"
#include "core/windowgraphicsuse.h"
#include "com/commanager.h"
#include "com/secretstore.h"
#include "services/statusreporter.h"
#include "services/updatemanager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <QMetaType>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The time the calling thread has run on a processor. On a busy machine the clock also counts the
// time other processes had the processors, which says nothing about the work left.
qint64 threadRunMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

namespace Startup {

void setQuickControlsEnvironment()
{
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
}

void exitOnRootCreationFailure(QQmlApplicationEngine &engine, QCoreApplication &application)
{
    QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
            [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
}

int tellAlreadyRunning(const QString &databasePath)
{
    const QString dataFolder = QFileInfo(databasePath).absolutePath();
    // Also while it waits for the running copy's answer, and as the first process of a pid
    // namespace, which the signals would not end otherwise.
    endOnTerminationSignals(*QCoreApplication::instance());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    ShowWindowRequest request(RunningCopy::serverPath(databasePath));
    QObject::connect(&request, &ShowWindowRequest::answered, &engine, [&engine, dataFolder](bool broughtForward) {
        qWarning().noquote() << "Startup::tellAlreadyRunning - Tandemix is already running on" << dataFolder
                             << (broughtForward ? "and brought its window forward;" : "and did not answer;")
                             << "this start ends without changing anything";
        engine.setInitialProperties({{QStringLiteral("dataFolder"), dataFolder},
                                     {QStringLiteral("broughtForward"), broughtForward}});
        engine.load(QUrl(QString::fromLatin1(AlreadyRunningUrl)));
        if (engine.rootObjects().isEmpty())
            QCoreApplication::exit(0); // the log says it
    });
    // Bounded, should the running copy not answer (its window busy): this start then says so alone.
    request.send(RunningCopyChannel::AnswerWaitMs);
    return QCoreApplication::exec();
}

void bringWindowsForward(QQmlApplicationEngine &engine)
{
    for (QObject *root : engine.rootObjects()) {
        auto *window = qobject_cast<QWindow *>(root);
        if (!window)
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->setVisible(true);
        window->raise();
        window->requestActivate();
    }
}

void finishEditing(QQuickWindow *window)
{
    if (!window)
        return;
    // The outermost item below the window's own that holds the keyboard gives it up as a whole: a
    // spin box takes its typed text only when it loses the keyboard itself, not when the text
    // inside it does.
    QQuickItem *outermost = nullptr;
    for (QQuickItem *item = window->activeFocusItem(); item && item != window->contentItem(); item = item->parentItem()) {
        if (item->hasActiveFocus())
            outermost = item;
    }
    if (outermost)
        outermost->setFocus(false);
}

void finishEditing(QQmlApplicationEngine &engine)
{
    for (QObject *root : engine.rootObjects())
        finishEditing(qobject_cast<QQuickWindow *>(root));
}

void finishPendingCreations(QQmlEngine &engine)
{
    // A component made asynchronously and deleted half made leaves the engine counting creations it
    // never ends: the Qt Quick Controls in it had begun their deferred parts (background, content
    // item) and complete them only with the component. The engine then warns, as it goes, of items
    // still being created. Made to the end here, they complete as usual. The slices are short, and
    // the wait is bounded so that a page that keeps making new parts never holds the quit: by the
    // time this thread has worked on it, so that a busy machine still gets a page made to the end.
    QQmlIncubationController *incubation = engine.incubationController();
    if (!incubation)
        return;
    // The clock still bounds it, far out, should the engine wait on something without working.
    const qint64 endMs = threadRunMs() + 5000;
    const QDeadlineTimer backstop(30000);
    while (incubation->incubatingObjectCount() > 0 && threadRunMs() < endMs && !backstop.hasExpired())
        incubation->incubateFor(50);
}

void shutdownServices()
{
    // Their network access managers, timers and keyring completions must end while the
    // application object exists; the instances themselves live on until the process ends.
    Status::StatusReporter::instance()->stop();
    Update::UpdateManager::instance().stop();

    // A secret stored as the window went (a field left at the quit) reaches the keyring only while
    // the event loop runs, which has ended by now.
    const QStringList unanswered = SecretStore::instance().finishChanges(5000);
    if (!unanswered.isEmpty())
        qWarning().noquote() << "Startup::shutdownServices - the keyring did not answer in time; these entries may "
                                "keep their old value:"
                             << unanswered.join(QStringLiteral(", "));

    // The communication manager is a process-wide static and outlives the application object;
    // its instances (with their worker threads and timers) and the log thread are ended here,
    // while an event loop can still deliver their last events.
    Com::ComManager &manager = Com::ComManager::instance();
    manager.disconnectAll();
    const QDeadlineTimer deadline(5000);
    while (manager.anyInterfaceIsBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QStringList instances = manager.activeComInterfaceNames();
    for (const QString &name : instances)
        manager.removeComInterface(name);

    // The log thread closes every recording and stops the archive work as it ends. It is never
    // terminated (that could cut a recording or a DuckDB statement in half); one that outlasts the
    // waits is left to the communication manager's destructor, which does not delete it either.
    if (QThread *logThread = manager.logThread(); logThread && logThread->isRunning()) {
        logThread->quit();
        if (!logThread->wait(3000)) {
            qWarning("Startup::shutdownServices - log thread still closing its recordings, waiting for it");
            if (!logThread->wait(10000))
                qWarning("Startup::shutdownServices - log thread is still running; it is left to end with the process");
        }
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The end of a run and the user's changes that the database refused so far get one last, patient
    // attempt; what it cannot store is noted beside the database for the next start, which stores
    // the ends of runs and names the other changes. Where the note cannot be written either (the
    // disk is full, the folder read-only), the log says what the next start will find instead.
    const Backend::LeftAtExit runStates = Backend::instance()->storePendingRunStates();
    if (!runStates.unstored.isEmpty()) {
        if (runStates.noted)
            qWarning("Startup::shutdownServices - the state of %d recording(s) could not be stored; the next start "
                     "stores it",
                     int(runStates.unstored.size()));
        else
            qWarning("Startup::shutdownServices - the state of %d recording(s) could not be stored, nor noted for "
                     "the next start; the next start finds it still active and ends it as its recording files show",
                     int(runStates.unstored.size()));
    }
    const Backend::LeftAtExit changes = Backend::instance()->storeWaitingChanges();
    if (!changes.unstored.isEmpty()) {
        if (changes.noted)
            qWarning("Startup::shutdownServices - %d change(s) waiting for the database could not be stored; the next "
                     "start names them:",
                     int(changes.unstored.size()));
        else
            qWarning("Startup::shutdownServices - %d change(s) waiting for the database could not be stored, nor "
                     "noted for the next start; they are lost:",
                     int(changes.unstored.size()));
        for (const QString &change : changes.unstored)
            qWarning().noquote() << "  -" << change;
    }
}

bool closeWindow(QQuickWindow *window, std::unique_ptr<QQmlEngine> engine)
{
    finishEditing(window);
    if (auto *applicationEngine = qobject_cast<QQmlApplicationEngine *>(engine.get()))
        finishEditing(*applicationEngine);
    if (engine)
        finishPendingCreations(*engine);
    if (!WindowGraphicsUse::waitUntilNoneUnderWay(QDeadlineTimer(GraphicsUseWaitMs))) {
        // A hand-over that never ends (a video sink stuck making its context) must not hold the quit
        // for ever, nor may the window go from under it: the window stays, and the end goes on.
        qWarning("Startup::closeWindow - the window's graphics are still in use by another thread; the window is "
                 "left standing and the program ends without deleting it");
        static_cast<void>(engine.release());
        return false;
    }
    // The window before its engine: a window outliving its engine evaluates its bindings again
    // against singletons that are gone.
    delete window;
    engine.reset();
    return true;
}

bool endProgram(QQuickWindow *window, std::unique_ptr<QQmlEngine> engine)
{
    Backend::instance()->endStart();
    Com::ComManager::instance().stopArchiving();
    const bool windowWent = closeWindow(window, std::move(engine));
    shutdownServices();
    return windowWent;
}

void endProgram()
{
    endProgram(nullptr, nullptr);
}

void endProcess(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace Startup
