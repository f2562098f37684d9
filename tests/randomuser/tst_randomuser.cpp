// A random user on the program's assembled window: seeded, replayable random clicks, drags, wheel
// turns, typing, keys, window sizes, page switches, connections, recordings, menu entries, the
// fields and buttons of interfaces, the signals of a recording of many interfaces, and edits left
// pending while the user goes elsewhere, for a while. The run
// fails on a crash, on a QML warning or error (or a warning of Qt itself), on a GUI thread held for
// more than 2 s by one action (beyond how late a timer fired and how much slower work ran on the
// machine meanwhile), on a database that stays locked, on an edit stored elsewhere than on what its
// form named when the edit began (see storededitswatch.h), on a control the user means to click that
// it cannot reach (see randomuser.h), and on a raw console that shows another interface's lines than
// the one it names; it then prints the seed and the last actions. The program's own developer-log lines, which say what a
// user's action could not do, are listed at the end and do not fail the run.
//
//   TANDEMIX_RANDOM_USER_SEED     the seed (default 1, the one the suite runs)
//   TANDEMIX_RANDOM_USER_SECONDS  how long the user acts (default 40)
//   TANDEMIX_RANDOM_USER_STEPS    at most this many actions (default: no limit)
//   TANDEMIX_RANDOM_USER_VERBOSE  1 prints every action as it starts, and the hold of each step
//
// It runs on an X display inside a network namespace of its own (tests/harness/run-isolated.sh
// offline-display): the interfaces a random user connects reach no address outside this machine.
#include "app/backend.h"
#include "app/coresettingspages.h"
#include "app/sessiondetailsmanager.h"
#include "core/enums.h"
#include "core/loggingsession.h"
#include "log/archivebuilder.h"
#include "services/statusreporter.h"
#include "storage/sqlitedataaccess.h"
#include "tests/randomuser/actionlog.h"
#include "tests/randomuser/animationdriverwatch.h"
#include "tests/randomuser/loopheartbeat.h"
#include "tests/randomuser/randomuser.h"
#include "tests/randomuser/rawconsolewatch.h"
#include "tests/randomuser/storededitswatch.h"
#include "tests/randomuser/timerlateness.h"
#include "tests/support/machineload.h"
#include "tests/support/programwindow.h"
#include "tests/support/recordingfixture.h"
#include "tests/support/threadholdmeter.h"
#include "video/mediabackendwarmup.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr qint64 LongestHoldMs = 2000;
const QLatin1String RecordingOfManyInterfaces("Twelve stations");

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("TANDEMIX_RANDOM_USER_SEED").toUInt(&ok);
    return ok ? seed : 1;
}

int secondsFromEnvironment()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TANDEMIX_RANDOM_USER_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 40;
}

int stepsFromEnvironment()
{
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("TANDEMIX_RANDOM_USER_STEPS", &ok);
    return ok && steps > 0 ? steps : std::numeric_limits<int>::max();
}

// The names the program's own developer-log lines begin with, read from its sources: its classes,
// namespaces and QML types, and the origins its texts name ("Backend::connect - ", "SimWorker: ").
// Qt names its own origins otherwise (QQuickItem, DelegateModel, ListModel).
const QSet<QString> &programOrigins()
{
    static const QSet<QString> names = [] {
        QSet<QString> found;
        static const QRegularExpression declared(QStringLiteral("^\\s*(?:class|struct|namespace)\\s+(?:\\w+_EXPORT\\s+)?(\\w+)"),
                                                 QRegularExpression::MultilineOption);
        static const QRegularExpression written(QStringLiteral("\"(\\w+)(?:::\\w+)*(?:\\(\\))?(?: - |: )"));
        const QDir source(QStringLiteral(TANDEMIX_SOURCE_DIR));
        for (const QString &part : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (part == QLatin1String("third_party") || part == QLatin1String("tests") || part.startsWith(QLatin1String("build")))
                continue;
            QDirIterator files(source.filePath(part), {QStringLiteral("*.h"), QStringLiteral("*.cpp"), QStringLiteral("*.qml")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QFileInfo file(files.next());
                if (file.suffix() == QLatin1String("qml"))
                    found << file.completeBaseName();
                QFile text(file.filePath());
                if (!text.open(QIODevice::ReadOnly))
                    continue;
                const QString code = QString::fromUtf8(text.readAll());
                for (const QRegularExpression *pattern : {&declared, &written}) {
                    for (auto match = pattern->globalMatch(code); match.hasNext();)
                        found << match.next().captured(1);
                }
            }
        }
        return found;
    }();
    return names;
}

// An error, a warning of QML (of a binding or a script, a binding loop, a read through null) or a
// warning of Qt itself, as against a warning line of the program's own developer log: those begin
// with their origin, one of the program's own types and a function followed by " - " or the type
// followed by ": " (also when QML writes them with console.warn), and say what a user's action could
// not do. Any other warning fails the run, whether it is known or not.
bool failsTheRun(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Critical lines of the developer log on a user's way: a recording refused for a log folder the
    // user typed (the user is told why), and an interface that joins its recording again taking the
    // next file name, since the one it had is never overwritten.
    static const QRegularExpression userCaused(
            QStringLiteral("^(Backend::setLoggingEnabled - refusing to start a run: The log folder (could not be created|is "
                           "not writable): |TdmxWriter: refusing to overwrite existing file )"));
    if (type == QtCriticalMsg && userCaused.match(message).hasMatch())
        return false;
    if (type != QtWarningMsg)
        return true;
    static const QRegularExpression qmlOrQt(QStringLiteral("^(qrc:|file:|<Unknown File>|QML |Q[A-Z]\\w*(::\\w+)?[:( ])"));
    static const QRegularExpression origin(QStringLiteral("^(\\w+)(::\\w+)*(\\(\\))?( - |: )"));
    const QLatin1String category(context.category ? context.category : "");
    const QRegularExpressionMatch said = origin.match(message);
    return category.startsWith(QLatin1String("qt.")) || qmlOrQt.match(message).hasMatch() || !said.hasMatch()
        || !programOrigins().contains(said.captured(1));
}

// A finished recording of twelve interfaces of the session, made in the log folder and converted
// for ANALYSIS as the program converts its own; the reason when it cannot be made.
QString makeRecordingOfManyInterfaces(int sessionId, const QString &name, const QString &logRoot)
{
    LoggingConfig config;
    config.filePath = logRoot;
    LoggingSession run;
    run.setSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    run.setParentSessionId(sessionId);
    run.setName(name);
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    run.setStartTime(start);
    run.setEndTime(start.addSecs(60));
    run.setStatus(int(Enums::LoggingSessionStatus::Completed));
    run.setLoggingConfig(config);
    const QString runId = SqliteDataAccess::instance()->createLoggingSession(run);
    if (runId.isEmpty())
        return QStringLiteral("the recording's run could not be stored");
    const QString folder = QDir(logRoot).filePath(QStringLiteral("sessions/") + runId);
    if (!QDir().mkpath(folder))
        return QStringLiteral("no folder %1").arg(folder);
    for (int station = 1; station <= 12; ++station) {
        RecordingFixture recording;
        recording.runId = runId;
        recording.interfaceName = QStringLiteral("Station%1").arg(station, 2, 10, QLatin1Char('0'));
        recording.columns = {QStringLiteral("flow"), QStringLiteral("pressure"), QStringLiteral("temperature")};
        recording.rows = 20;
        const QString path = QStringLiteral("%1/%2-000.tdmx").arg(folder, recording.interfaceName);
        if (!recording.write(path))
            return QStringLiteral("%1 could not be written").arg(path);
        Log::ArchiveBuilder builder;
        const auto converted = builder.convertRecording(path, logRoot);
        if (!converted.ok)
            return QStringLiteral("%1 could not be converted: %2").arg(path, converted.error);
    }
    return {};
}

// Qt Multimedia's notice that its video sink gave up waiting for the GUI thread, which it gives a
// second on the clock.
const QLatin1String VideoSurfaceNotice("Failed to start video surface due to main thread blocked.");
constexpr qint64 VideoSurfaceWaitMs = 1000;

// In front of the window tests' handler (tests/support/unexpectedwarnings.h): what fails the run goes
// on to it; a developer-log line is counted and shown once. Messages come from any thread.
struct Messages
{
    static inline QtMessageHandler next = nullptr;
    static inline QRecursiveMutex mutex;
    static inline QString lastFailure;
    static inline QMap<QString, int> developerLog;
    // The video notice says so when the GUI thread had indeed not turned its loop for about that
    // second, whether the program's work or a busy machine held it (the hold check judges the
    // program's share); said while the thread was free it tells of a sink that waits on something
    // else, which is a fault. The other window tests take the line as expected, unjudged.
    static inline const LoopHeartbeat *guiLoop = nullptr;
    static inline int heldLoopNotices = 0;
    static inline QString unexplainedVideoNotice;
    // Qt's line of a queued stop of the animation driver passes where Qt had stopped the driver
    // for animations that are only pauses (animationdriverwatch.h), and fails the run otherwise.
    static inline const AnimationDriverWatch *animationDriver = nullptr;
    static inline int pauseStopNotices = 0;

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        const QMutexLocker lock(&mutex);
        if (message == VideoSurfaceNotice) {
            const qint64 stillMs = guiLoop ? guiLoop->stillForMs() : 0;
            // A tenth of the wait for the turns of the loop around the sink's request.
            if (stillMs >= VideoSurfaceWaitMs * 9 / 10) {
                ++heldLoopNotices;
                UnexpectedWarnings::testLogHandler()(
                    QtInfoMsg, context, QStringLiteral("the GUI thread stood still for %1 ms: %2").arg(stillMs).arg(message));
            } else if (unexplainedVideoNotice.isEmpty()) {
                unexplainedVideoNotice = QStringLiteral("Qt Multimedia: \"%1\", while the GUI thread had turned its loop %2 ms before")
                                             .arg(message).arg(stillMs);
            }
            return;
        }
        if (animationDriver && animationDriver->explains(message)) {
            if (pauseStopNotices++ == 0)
                UnexpectedWarnings::testLogHandler()(
                    QtInfoMsg, context, QStringLiteral("Qt stopped its animation driver for pauses: ") + message);
            return;
        }
        if ((type == QtWarningMsg || type == QtCriticalMsg) && !UnexpectedWarnings::isExpected(message)
            && !failsTheRun(type, context, message)) {
            if (developerLog[message]++ == 0)
                UnexpectedWarnings::testLogHandler()(QtInfoMsg, context, QStringLiteral("developer log: ") + message);
            return;
        }
        if ((type == QtWarningMsg || type == QtCriticalMsg) && !UnexpectedWarnings::isExpected(message))
            lastFailure = message;
        next(type, context, message);
    }
};

// Takes the links the program opens (web pages, mail, folders), so that none leaves the test.
class LinkSink : public QObject
{
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened << url.toString(); }
};

} // namespace

class TestRandomUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTheProgramsOwnLogLinesPass_data();
    void onlyTheProgramsOwnLogLinesPass();
    void aFieldStoresWhatWasTyped_data();
    void aFieldStoresWhatWasTyped();
    void randomUserLeavesTheProgramWhole();
    void cleanupTestCase();

private:
    QString openProgram();
    QString databaseLockedFor(int waitMs) const;
    bool failed(const QString &why);

    ProgramWindow m_program;
    LoopHeartbeat m_guiLoop;
    AnimationDriverWatch m_animationDriver;
    std::unique_ptr<ActionLog> m_log;
    LinkSink m_links;
    QTemporaryDir m_logRoot;
    bool m_quitRequested = false;
    int m_starts = 0;
};

void TestRandomUser::initTestCase()
{
    for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")})
        QDesktopServices::setUrlHandler(scheme, &m_links, "open");
    m_log = std::make_unique<ActionLog>(seedFromEnvironment());
    m_log->installCrashReport();
    // The GUI thread's animations advance as under Qt's own driver, watched.
    m_animationDriver.install();
    qInfo().noquote() << QStringLiteral("random user: seed %1, %2 s%3; replay with TANDEMIX_RANDOM_USER_SEED=%1")
                             .arg(m_log->seed())
                             .arg(secondsFromEnvironment())
                             .arg(stepsFromEnvironment() == std::numeric_limits<int>::max()
                                      ? QString()
                                      : QStringLiteral(", at most %1 actions").arg(stepsFromEnvironment()));
    // The Settings page lists the views the program registers as it starts; the Notifications view
    // two status targets of the preset that asks the keyring for nothing, so that an edit of one can
    // land on the other.
    registerCoreSettingsPages();
    for (int target = 0; target < 2; ++target)
        QVERIFY(!Status::StatusReporter::instance()->addTarget(4).isEmpty());
    const QString failure = openProgram();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Messages::guiLoop = &m_guiLoop;
    Messages::animationDriver = &m_animationDriver;
    // Read once before the run: a warning is judged while the window waits.
    QVERIFY(!programOrigins().isEmpty());
    Messages::next = qInstallMessageHandler(&Messages::handle);

    // Interfaces of one type one after another in the form: besides the seeded "Demo", "Rig2" in
    // the same session and a "Demo" of a second session "Bench", all simulated. Each has the
    // built-in signals, as its session page gives them, so that the user can connect it and record.
    // Besides, forms with text fields and more rows: an MQTT "Broker" in both sessions and a UDP
    // "Feed" in the first.
    SessionDetailsManager *details = SessionDetailsManager::instance();
    Backend *backend = Backend::instance();
    QVERIFY(details->loadSession(1));
    const QString simulated = details->getInterfaceType(QStringLiteral("Demo"));
    const QVariantList simulatedSignals = backend->getDefaultSignals(simulated);
    QVERIFY(details->createComInterfaceOf(1, QStringLiteral("Rig2"), simulated).isSuccess());
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Bench")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int bench = created.constFirst().constFirst().toInt();
    QVERIFY(details->loadSession(bench));
    QVERIFY(details->createComInterfaceOf(bench, QStringLiteral("Demo"), simulated).isSuccess());
    QVERIFY(details->createComInterfaceOf(bench, QStringLiteral("Broker"), QStringLiteral("MQTT")).isSuccess());
    QVERIFY(details->loadSession(1));
    QVERIFY(details->createComInterfaceOf(1, QStringLiteral("Broker"), QStringLiteral("MQTT")).isSuccess());
    QVERIFY(details->createComInterfaceOf(1, QStringLiteral("Feed"), QStringLiteral("Udp")).isSuccess());
    for (const auto &[session, name] : {std::pair(1, QStringLiteral("Demo")), std::pair(1, QStringLiteral("Rig2")),
                                        std::pair(bench, QStringLiteral("Demo"))})
        QVERIFY(backend->saveInterfaceSignals(session, name, simulatedSignals).isSuccess());
    // A recording of many interfaces in "Bench", which the Logging page lists once the session's
    // settings are stored again.
    QVERIFY(m_logRoot.isValid());
    const QString recording = makeRecordingOfManyInterfaces(bench, RecordingOfManyInterfaces, m_logRoot.path());
    QVERIFY2(recording.isEmpty(), qPrintable(recording));
    QVERIFY(backend->updateSession(backend->getSessionById(bench)).isSuccess());
    // The Sessions page reads a session as the user views it.
    QVERIFY(details->loadSession(1));
}

void TestRandomUser::onlyTheProgramsOwnLogLinesPass_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fails");
    QTest::newRow("a function of the program's") << QByteArray("default")
                                                 << QStringLiteral("Backend::setLoggingEnabled - no session is active") << false;
    QTest::newRow("a QML type of the program's") << QByteArray("qml")
                                                 << QStringLiteral("ComInterfaceConfigStore: no instance selected") << false;
    QTest::newRow("Qt's delegate model") << QByteArray("default")
                                         << QStringLiteral("DelegateModel::cancel: index out range 0 0") << true;
    QTest::newRow("Qt's list model") << QByteArray("default") << QStringLiteral("ListModel: undefined property 'x'") << true;
    QTest::newRow("a Qt class") << QByteArray("default") << QStringLiteral("QQuickItem::stackAfter: Cannot stack") << true;
    QTest::newRow("a Qt category") << QByteArray("qt.qpa.xcb") << QStringLiteral("Backend: said as Qt's") << true;
    QTest::newRow("a QML error") << QByteArray("qml") << QStringLiteral("qrc:/x/Main.qml:3: TypeError: null") << true;
    QTest::newRow("no origin") << QByteArray("default") << QStringLiteral("Binding loop detected") << true;
}

// Every warning fails the run but the program's own developer-log lines, whose origin names one of
// its types or functions.
void TestRandomUser::onlyTheProgramsOwnLogLinesPass()
{
    QFETCH(QByteArray, category);
    QFETCH(QString, message);
    QFETCH(bool, fails);
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    QCOMPARE(failsTheRun(QtWarningMsg, context, message), fails);
}

// Opens the window and waits for its pages; the reason when it does not come up.
QString TestRandomUser::openProgram()
{
    m_quitRequested = false;
    ++m_starts;
    QString failure = m_program.load();
    if (failure.isEmpty())
        failure = m_program.waitForPages();
    if (failure.isEmpty())
        QObject::connect(m_program.engine(), &QQmlEngine::quit, this, [this] { m_quitRequested = true; });
    return failure;
}

// Empty when another connection can take the write lock of the session database within waitMs,
// else why not. The event loop runs meanwhile, so that what holds the lock can finish.
QString TestRandomUser::databaseLockedFor(int waitMs) const
{
    QString reason;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("randomUserCheck"));
        other.setDatabaseName(SqliteDataAccess::databasePath());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (!other.open()) {
            reason = other.lastError().text();
        } else {
            const bool taken = MachineLoad::waitFor(
                [&] {
                    QSqlQuery query(other);
                    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                        reason = query.lastError().text();
                        return false;
                    }
                    query.exec(QStringLiteral("ROLLBACK"));
                    return true;
                },
                waitMs);
            if (taken)
                reason.clear();
            other.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("randomUserCheck"));
    return reason;
}

// Prints the seed and the last actions, and fails the run unless a warning failed it already.
bool TestRandomUser::failed(const QString &why)
{
    const QByteArray report = m_log->report(why).toUtf8();
    fputs(report.constData(), stderr);
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
    return true;
}

void TestRandomUser::aFieldStoresWhatWasTyped_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("same");
    QTest::newRow("a number") << QJsonValue(1883) << QStringLiteral("1883") << true;
    QTest::newRow("a number with zeros and blanks") << QJsonValue(7) << QStringLiteral("  007 ") << true;
    QTest::newRow("a number stored as text") << QJsonValue(QStringLiteral("42")) << QStringLiteral("+42") << true;
    QTest::newRow("another number") << QJsonValue(1883) << QStringLiteral("1884") << false;
    QTest::newRow("a text trimmed") << QJsonValue(QStringLiteral("broker.local")) << QStringLiteral(" broker.local ") << true;
    QTest::newRow("a text after a byte order mark") << QJsonValue(QStringLiteral("bom")) << QStringLiteral("\ufeffbom") << true;
    QTest::newRow("another text") << QJsonValue(QStringLiteral("Demo")) << QStringLiteral("Default") << false;
    QTest::newRow("a text that reads as no number") << QJsonValue(QStringLiteral("NaN")) << QStringLiteral("NaN") << true;
    QTest::newRow("nothing stored") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("x") << false;
    QTest::newRow("nothing stored for no text") << QJsonValue(QJsonValue::Undefined) << QString() << false;
    QTest::newRow("an empty text") << QJsonValue(QString()) << QStringLiteral("  ") << true;
}

// What a field of an interface holds after the user left it is compared with what was typed: numbers
// by value, texts without the blanks around them.
void TestRandomUser::aFieldStoresWhatWasTyped()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QString, typed);
    QFETCH(bool, same);
    QCOMPARE(StoredEditsWatch::storedAsTyped(stored, typed), same);
}

void TestRandomUser::randomUserLeavesTheProgramWhole()
{
    // The folder of a link or a file dialog, and a relative path typed into a field, stay in the
    // test's own folders.
    const QString home = QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath())).filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home) && QDir::setCurrent(home));

    const RandomUser::Exclusion excluded = [](const QQuickItem *item) {
        static const QStringList names = {
            // Up from the home folder would show the machine's folders.
            QStringLiteral("fileDialogUpButton"),
        };
        return names.contains(item->objectName());
    };
    const RandomUser::Exclusion quits = [](const QQuickItem *item) {
        // The title bar's close button, and File > Quit.
        return (item->objectName() == QLatin1String("closeButton") && ControlFinder::typeName(item) == QLatin1String("InteractionButton"))
            || (ControlFinder::inherits(item, "QQuickMenuItem") && item->property("text").toString() == QLatin1String("Quit"));
    };
    RandomUser user(m_log->seed(), *m_log, excluded, quits);
    user.setRecordingOfManyInterfaces(RecordingOfManyInterfaces);
    ThreadHoldMeter guiThread;
    TimerLateness machineLateness;
    StoredEditsWatch storedEdits;
    QElapsedTimer running;
    running.start();
    const qint64 budgetMs = qint64(secondsFromEnvironment()) * 1000;
    const int maxSteps = stepsFromEnvironment();
    int steps = 0;
    const bool verbose = qEnvironmentVariableIntValue("TANDEMIX_RANDOM_USER_VERBOSE") == 1;
    m_log->setEcho(verbose);
    while (running.elapsed() < budgetMs && steps < maxSteps) {
        QQuickWindow *window = m_program.window();
        if (window->visibility() == QWindow::Minimized || !window->isVisible()) {
            m_log->begin(QStringLiteral("(show the window again)"));
            window->showNormal();
            QVERIFY(MachineLoad::waitFor([window] { return window->isExposed(); }, 5000));
        }
        storedEdits.before(window);
        guiThread.start();
        machineLateness.restart();
        user.act(window);
        ++steps;
        // The user's pace: the action's effects come meanwhile. Nothing is checked that would need
        // them to have come.
        QTest::qWait(30);
        // What the action made asynchronously stands before the next one, so that a seed meets the
        // same controls again; the limit only keeps a slow page from stopping the run.
        (void)MachineLoad::waitFor([this] { return !m_program.window() || m_program.window()->incubationController()->incubatingObjectCount() == 0; }, 5000);
        guiThread.stop();
        const qint64 lateMs = machineLateness.longestMs();
        const double slowdown = machineLateness.slowdown();
        if (verbose)
            qInfo().noquote() << QStringLiteral("after %1 ms: %2 actions, longest hold %3 ms, timers up to %4 ms late, work %5 times slower")
                                     .arg(running.elapsed()).arg(m_log->count()).arg(guiThread.longestHoldMs()).arg(lateMs)
                                     .arg(slowdown, 0, 'f', 2);
        if (QTest::currentTestFailed() && failed(QStringLiteral("a warning or an error: %1").arg(Messages::lastFailure)))
            return;
        // A machine that makes a timer fire late, or its processors do the same work slower, holds
        // the window's work as much, beyond what the hold meter leaves out.
        if (guiThread.longestHoldMs() > qint64(LongestHoldMs * slowdown) + lateMs
            && failed(QStringLiteral("the window was held for %1 ms (meanwhile a timer fired up to %2 ms late, and work took %3 "
                                     "times its least processor time)")
                          .arg(guiThread.longestHoldMs()).arg(lateMs).arg(slowdown, 0, 'f', 2)))
            return;
        const QString finding = user.takeFinding();
        if (!finding.isEmpty() && failed(finding))
            return;
        const QString misplaced = storedEdits.misplacedAfter(m_program.window());
        if (!misplaced.isEmpty() && failed(misplaced))
            return;
        const QString misshown = RawConsoleWatch::misplacedLine(m_program.window(), storedEdits.names());
        if (!misshown.isEmpty() && failed(misshown))
            return;
        const QString unexplained = [] {
            const QMutexLocker lock(&Messages::mutex);
            return Messages::unexplainedVideoNotice;
        }();
        if (!unexplained.isEmpty() && failed(unexplained))
            return;
        if (m_quitRequested) {
            // The user quit: the program starts again, on the same data.
            m_log->begin(QStringLiteral("(the program quit; it starts again)"));
            const QString failure = openProgram();
            if (!failure.isEmpty() && failed(failure))
                return;
        }
        if (steps % 100 == 0) {
            const QString locked = databaseLockedFor(5000);
            if (!locked.isEmpty() && failed(QStringLiteral("the database stayed locked: %1").arg(locked)))
                return;
        }
    }
    const QString locked = databaseLockedFor(5000);
    if (!locked.isEmpty() && failed(QStringLiteral("the database stayed locked: %1").arg(locked)))
        return;
    const QMutexLocker lock(&Messages::mutex);
    qInfo().noquote() << QStringLiteral("random user: seed %1, %2 actions in %3 s, %4 start(s) of the program, "
                                        "%5 link(s) taken, %6 distinct developer-log line(s), %7 video notice(s) "
                                        "of a GUI thread that stood still")
                             .arg(m_log->seed())
                             .arg(m_log->count())
                             .arg(running.elapsed() / 1000)
                             .arg(m_starts)
                             .arg(m_links.opened.size())
                             .arg(Messages::developerLog.size())
                             .arg(Messages::heldLoopNotices);
}

void TestRandomUser::cleanupTestCase()
{
    m_program.close();
    {
        const QMutexLocker lock(&Messages::mutex);
        Messages::guiLoop = nullptr;
    }
    MediaBackendWarmUp::finish();
    for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("file")})
        QDesktopServices::unsetUrlHandler(scheme);
}

int main(int argc, char *argv[])
{
    // The window draws on the GUI thread, and Mesa's software rasteriser on that thread too: the hold
    // meter then counts what drawing costs, and not the time the GUI thread waits for a render thread
    // that a busy machine keeps from running.
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("LP_NUM_THREADS", "0");
    // A file dialog opens in the home folder: the test's own.
    const QByteArray scratch = qgetenv("TANDEMIX_TEST_SCRATCH");
    if (!scratch.isEmpty()) {
        const QByteArray home = scratch + "/home";
        QDir().mkpath(QString::fromLocal8Bit(home));
        qputenv("HOME", home);
    }
    // A run asked to act for longer than the test library lets one test function run gets that time,
    // with the margin of a short run for its starts and its end.
    const qint64 runMs = qint64(secondsFromEnvironment() + 600) * 1000;
    if (runMs > qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(runMs));
    // A verbose run prints a line per action: more than the test library lets through by default.
    std::vector<char *> arguments(argv, argv + argc);
    char noWarningLimit[] = "-maxwarnings";
    char zero[] = "0";
    if (qEnvironmentVariableIntValue("TANDEMIX_RANDOM_USER_VERBOSE") == 1) {
        arguments.push_back(noWarningLimit);
        arguments.push_back(zero);
    }
    arguments.push_back(nullptr);
    // As the program starts: the media back-end is made ready on a thread of its own.
    return ProgramWindow::exec<TestRandomUser>(int(arguments.size()) - 1, arguments.data(),
                                               [] { MediaBackendWarmUp::start(); });
}

#include "tst_randomuser.moc"
