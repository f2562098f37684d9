// One copy of the program per data folder, met as the user meets it: the program started again on
// a data folder that a copy holds, beside processes of another user of the machine (nobody, through
// setpriv, when the test runs as root) or of the same user that take the lock, the socket's name,
// answer slowly or send what no copy sends. The holding copy is this test's own RunningCopy, so that
// the test sees whether it was truly asked.
#include "app/closinglock.h"
#include "app/runningcopy.h"
#include "app/runningcopychannel.h"
#include "log/runfolderlock.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/anotheruser.h"
#include "tests/support/kernellocks.h"
#include "tests/support/permissionoverride.h"
#include "tests/support/recordingfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QByteArray AlreadyRunning = "Tandemix is already running on ";
// Neither the user nor the other one (nobody).
constexpr uid_t ThirdUserId = 65533;

QString programPath()
{
    return QDir(QStringLiteral(TANDEMIX_PLUGIN_DIR)).filePath(QStringLiteral("../tandemix"));
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Whether a process holds the kernel's lock on the file.
bool lockIsHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        ::close(fd);
    return held;
}

// The state letter of the process in /proc ('T' when stopped); 0 once it has gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat file = {};
    return ::stat(QFile::encodeName(path).constData(), &file) == 0 ? file.st_ino : 0;
}

// The other user of AnotherUser, whose data the tests of root's starts hold.
uid_t nobodyId()
{
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : 65534;
}

gid_t nogroupId()
{
    const group *entry = ::getgrnam("nogroup");
    return entry ? entry->gr_gid : 65534;
}

// A peer process, ended as the test goes on: its standard input is closed, which tells it to end.
class PeerProcess : public QProcess
{
public:
    ~PeerProcess() override
    {
        closeWriteChannel();
        if (!waitForFinished(60000))
            kill();
        waitForFinished(60000);
    }
};

} // namespace

class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anotherUserCannotTakeTheDataFolder();
    void socketNameOfAnotherUserNeitherStopsNorAnswersTheCopy_data();
    void socketNameOfAnotherUserNeitherStopsNorAnswersTheCopy();
    void answerOfAnotherUserIsNotBelieved();
    void questionOfAnotherUserIsNotServed();
    void waitForTheCopysAnswerHasOneDeadline_data();
    void waitForTheCopysAnswerHasOneDeadline();
    void copyKeepsLittleOfWhatAPeerSends_data();
    void copyKeepsLittleOfWhatAPeerSends();
    void copyDropsAPeerThatAsksNothingOrTooMuch_data();
    void copyDropsAPeerThatAsksNothingOrTooMuch();
    void marksAreThisUsersAlone_data();
    void marksAreThisUsersAlone();
    void copyHoldsTheDataFolderUntilItHasMarkedItsClose();
    void rootStartLeavesTheUsersDataTheUsers_data();
    void rootStartLeavesTheUsersDataTheUsers();
    void rootStartBesideTheUsersCopyIsTurnedAway();
    void holderThatProcHidesIsNoCopy_data();
    void holderThatProcHidesIsNoCopy();
    void startThatCannotTakeTheDataFolderSaysSoInTheWindow();

private:
    // Starts the peer process with the arguments, as nobody (or who identity says) when asAnotherUser.
    void startPeer(QProcess &peer, const QStringList &arguments, bool asAnotherUser,
                   const QStringList &identity = AnotherUser::Nobody);
    // The program started as nobody, the user whose data the test's folders hold (with its own
    // runtime folder); with procHidesOthers, in a mount namespace whose /proc shows it only its own
    // processes (hidepid=2). Such a start ends with exit code 77 where /proc cannot be mounted so.
    void startProgramAsTheUser(QProcess &program, bool procHidesOthers = false);
    // Gives the folder, and every folder between the test's home and it, to nobody.
    bool handToTheUser(const QString &folder);
    // The peer's next line; empty when it ended first.
    QByteArray nextLine(QProcess &peer);
    // The program itself, started on the test's data folder (with its log read).
    void startProgram(QProcess &program, const QStringList &environment = {});
    // What a start that found the data folder held said of it; empty when it said nothing.
    QByteArray alreadyRunningWord(QProcess &program);
    // What the program, started again on the data folder, says of the copy that holds it.
    QByteArray wordOfASecondStart();
    // Holds the data folder's lock as a copy would, without listening; released as the test ends.
    bool holdLock(const QString &databasePath);

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_temp;
    int m_heldLock = -1;
};

void TestRunningCopy::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    // As on a usual desktop: folders the program makes may be entered by others, and the copy in this
    // process may not pass over another user's files as root may (replace its socket in the shared
    // temporary folder, say).
    ::umask(022);
    QVERIFY(dropPermissionOverride());
    m_temp = qgetenv("TMPDIR");
    QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
}

void TestRunningCopy::init()
{
    if (m_heldLock >= 0)
        ::close(m_heldLock);
    m_heldLock = -1;
    qputenv("TMPDIR", m_temp);
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // The shared temporary folder of the machine, which every user may write, and which belongs to
    // neither the user nor the other one (as /tmp belongs to root, who is neither where the user is
    // not root): neither may remove what the other made in it.
    const QString temp = m_home->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
    if (AnotherUser::available())
        QVERIFY(::chown(QFile::encodeName(temp).constData(), ThirdUserId, ThirdUserId) == 0);
    qputenv("TMPDIR", QFile::encodeName(temp));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("config"))));
}

void TestRunningCopy::cleanup()
{
    // What the other user's processes made is theirs: this process, which took root's override of
    // file permissions from itself, may not remove it.
    if (AnotherUser::available() && m_home)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("0:0"), m_home->path()});
}

void TestRunningCopy::startPeer(QProcess &peer, const QStringList &arguments, bool asAnotherUser,
                                const QStringList &identity)
{
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (asAnotherUser)
        AnotherUser::start(peer, QStringLiteral(TANDEMIX_PEER_PROCESS), arguments, m_home->path(), identity);
    else
        peer.start(QStringLiteral(TANDEMIX_PEER_PROCESS), arguments);
}

QByteArray TestRunningCopy::nextLine(QProcess &peer)
{
    if (!QTest::qWaitFor([&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; }, 120000))
        return {};
    return peer.canReadLine() ? peer.readLine().trimmed() : QByteArray();
}

void TestRunningCopy::startProgram(QProcess &program, const QStringList &environment)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString &variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    program.setProcessEnvironment(variables);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(programPath(), {});
}

void TestRunningCopy::startProgramAsTheUser(QProcess &program, bool procHidesOthers)
{
    QStringList line = AnotherUser::command(programPath(), {}, m_home->path());
    if (procHidesOthers)
        line = QStringList{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("mount -t proc -o hidepid=2 proc /proc || exit 77; exec \"$0\" \"$@\"")}
                + line;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
    program.setProcessEnvironment(variables);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(line.first(), line.mid(1));
}

bool TestRunningCopy::handToTheUser(const QString &folder)
{
    for (QString current = QDir::cleanPath(folder); current.startsWith(m_home->path() + QLatin1Char('/'));
         current = QFileInfo(current).path()) {
        if (::chown(QFile::encodeName(current).constData(), nobodyId(), nogroupId()) != 0)
            return false;
    }
    return true;
}

QByteArray TestRunningCopy::alreadyRunningWord(QProcess &program)
{
    QByteArray said;
    const auto line = [&] {
        const qsizetype start = said.indexOf(AlreadyRunning);
        const qsizetype end = start < 0 ? -1 : said.indexOf('\n', start);
        return end < 0 ? QByteArray() : said.mid(start, end - start);
    };
    const bool saidOrEnded = QTest::qWaitFor(
            [&] {
                said += program.readAllStandardError();
                return !line().isEmpty() || program.state() == QProcess::NotRunning;
            },
            120000);
    if (!saidOrEnded || line().isEmpty())
        qWarning().noquote() << "the start said:" << said;
    return line();
}

QByteArray TestRunningCopy::wordOfASecondStart()
{
    QProcess second;
    startProgram(second);
    const QByteArray word = alreadyRunningWord(second);
    second.kill();
    second.waitForFinished(60000);
    return word;
}

bool TestRunningCopy::holdLock(const QString &databasePath)
{
    m_heldLock = ::open(QFile::encodeName(RunningCopy::lockPath(databasePath)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return m_heldLock >= 0 && ::flock(m_heldLock, LOCK_EX | LOCK_NB) == 0;
}

// Another user who takes the lock of the user's data folder (the file left by an earlier start)
// does not turn the user's starts away: the file is the user's alone.
void TestRunningCopy::anotherUserCannotTakeTheDataFolder()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString database = SqliteDataAccess::databasePath();
    QCOMPARE(RunningCopy(database).claim(), RunningCopy::Claim::Taken);

    PeerProcess other;
    startPeer(other, {QStringLiteral("lock"), RunningCopy::lockPath(database)}, true);
    const QByteArray tried = nextLine(other);
    QVERIFY2(!tried.isEmpty(), "the other user's process said nothing");

    QProcess program;
    startProgram(program);
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(60000);
    });
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
            [&] {
                said += program.readAllStandardError();
                // Having taken the data folder, it listens for later starts.
                return said.contains(AlreadyRunning) || QFileInfo::exists(RunningCopy::serverPath(database))
                        || program.state() == QProcess::NotRunning;
            },
            120000));
    QVERIFY2(!said.contains(AlreadyRunning), tried.constData());
    QCOMPARE(program.state(), QProcess::Running);
}

void TestRunningCopy::socketNameOfAnotherUserNeitherStopsNorAnswersTheCopy_data()
{
    QTest::addColumn<QString>("answer");
    // As the copy would: a start believing it says that a window came forward which did not.
    QTest::addRow("answers that the window came") << QStringLiteral("shown");
    // A start waiting for the line's end would wait for ever.
    QTest::addRow("answers a byte at a time") << QStringLiteral("trickle");
    QTest::addRow("answers nothing") << QStringLiteral("silent");
}

// Another user who makes the socket of the user's copy first (or left one of it) neither keeps that
// copy from listening nor answers a later start in its place: the start's word is the copy's.
void TestRunningCopy::socketNameOfAnotherUserNeitherStopsNorAnswersTheCopy()
{
    QFETCH(QString, answer);
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString database = SqliteDataAccess::databasePath();
    QCOMPARE(RunningCopy(database).claim(), RunningCopy::Claim::Taken); // as an earlier start left it

    PeerProcess other;
    startPeer(other, {QStringLiteral("listen"), RunningCopy::serverPath(database), answer}, true);
    const QByteArray tried = nextLine(other);
    QVERIFY2(!tried.isEmpty(), "the other user's process said nothing");
    RunningCopy copy(database);
    QCOMPARE(copy.claim(), RunningCopy::Claim::Taken);
    QSignalSpy asked(&copy, &RunningCopy::showWindowRequested);

    const QByteArray word = wordOfASecondStart();
    QVERIFY2(word.contains("and brought its window forward"), tried + " / " + word);
    QCOMPARE(asked.count(), 1);
}

// A process of another user that answers on the copy's socket (here one the test bound and handed
// over, as no other user can make it there) is not believed: the start does not say that a window
// came forward.
void TestRunningCopy::answerOfAnotherUserIsNotBelieved()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString database = SqliteDataAccess::databasePath();
    QVERIFY(holdLock(database));
    const QByteArray socketPath = QFile::encodeName(RunningCopy::serverPath(database));
    const int bound = ::socket(AF_UNIX, SOCK_STREAM, 0); // handed to the other user's process
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path);
    QVERIFY(bound >= 0 && ::bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);

    PeerProcess other;
    startPeer(other, {QStringLiteral("listen-fd"), QString::number(bound), QStringLiteral("shown")}, true);
    const QByteArray listening = nextLine(other);
    ::close(bound);
    QCOMPARE(listening, QByteArray("listening"));

    const QByteArray word = wordOfASecondStart();
    QVERIFY2(word.contains("and did not answer"), word.constData());
    QCOMPARE(nextLine(other), QByteArray("connection"));
}

// A process of another user that reaches the copy's socket (here through a link the test made in a
// folder that user may enter, as no other user can reach it in the runtime folder) is not served.
void TestRunningCopy::questionOfAnotherUserIsNotServed()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString database = SqliteDataAccess::databasePath();
    RunningCopy copy(database);
    QCOMPARE(copy.claim(), RunningCopy::Claim::Taken);
    QSignalSpy asked(&copy, &RunningCopy::showWindowRequested);
    const QByteArray link = QFile::encodeName(m_home->filePath(QStringLiteral("socket")));
    QVERIFY(::link(QFile::encodeName(RunningCopy::serverPath(database)).constData(), link.constData()) == 0);
    QVERIFY(::chmod(link.constData(), 0777) == 0);

    QTest::ignoreMessage(QtWarningMsg, "RunningCopy - a process of user 65534 asked for this window; only this user's "
                                       "starts are served");
    PeerProcess other;
    startPeer(other, {QStringLiteral("ask"), QFile::decodeName(link)}, true);
    QCOMPARE(nextLine(other), QByteArray("closed"));
    QCOMPARE(asked.count(), 0);
}

void TestRunningCopy::waitForTheCopysAnswerHasOneDeadline_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("terminated");
    QTest::addRow("a byte at a time, waited out") << QStringLiteral("trickle") << false;
    QTest::addRow("nothing, waited out") << QStringLiteral("silent") << false;
    QTest::addRow("a byte at a time, ended by SIGTERM") << QStringLiteral("trickle") << true;
}

// A start whose holding copy answers a byte at a time and never a line, or nothing at all (its
// window hung mid-answer, or whatever listens there), says its word once the answer's time is up,
// and a SIGTERM ends it while it waits.
void TestRunningCopy::waitForTheCopysAnswerHasOneDeadline()
{
    QFETCH(QString, answer);
    QFETCH(bool, terminated);
    const QString database = SqliteDataAccess::databasePath();
    QVERIFY(holdLock(database));
    PeerProcess peer;
    startPeer(peer, {QStringLiteral("listen"), RunningCopy::serverPath(database), answer}, false);
    QCOMPARE(nextLine(peer), QByteArray("listening"));

    QProcess second;
    startProgram(second);
    const auto stop = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished(60000);
    });
    QCOMPARE(nextLine(peer), QByteArray("connection"));
    if (!terminated) {
        const QByteArray word = alreadyRunningWord(second);
        QVERIFY2(word.contains("and did not answer"), word.constData());
        return;
    }
    second.terminate();
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

void TestRunningCopy::copyKeepsLittleOfWhatAPeerSends_data()
{
    QTest::addColumn<QStringList>("attack");
    QTest::addColumn<QByteArray>("outcome");
    // Each kept connection is a descriptor: the copy's run out at about a thousand.
    QTest::addRow("many idle connections") << QStringList{QStringLiteral("idle"), QStringLiteral("200")}
                                           << QByteArray("connected 200");
    QTest::addRow("a line that never ends") << QStringList{QStringLiteral("endless")} << QByteArray("dropped after");
}

// A process of the user that opens many connections to the copy and leaves them idle, or sends a
// line that never ends, costs the copy a few descriptors and bytes at most, and a later start is
// still answered.
void TestRunningCopy::copyKeepsLittleOfWhatAPeerSends()
{
    QFETCH(QStringList, attack);
    QFETCH(QByteArray, outcome);
    const QString database = SqliteDataAccess::databasePath();
    RunningCopy copy(database);
    QCOMPARE(copy.claim(), RunningCopy::Claim::Taken);
    QSignalSpy asked(&copy, &RunningCopy::showWindowRequested);
    const int descriptorsBefore = openDescriptors();

    PeerProcess peer;
    startPeer(peer, QStringList{attack.first(), RunningCopy::serverPath(database)} + attack.mid(1), false);
    const QByteArray said = nextLine(peer);
    QVERIFY2(said.startsWith(outcome), said.constData());
    QVERIFY2(openDescriptors() < descriptorsBefore + 50, QByteArray::number(openDescriptors() - descriptorsBefore));

    const QByteArray word = wordOfASecondStart();
    QVERIFY2(word.contains("and brought its window forward"), word.constData());
    QCOMPARE(asked.count(), 1);
}

void TestRunningCopy::copyDropsAPeerThatAsksNothingOrTooMuch_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("questionWaitMs");
    QTest::addRow("nothing") << 0 << RunningCopyChannel::AnswerWaitMs;
    // Waited for far longer than the test: only the line's length can have it dropped.
    QTest::addRow("64 bytes and no line end") << 64 << 24 * 3600 * 1000;
}

// A process of the user that connects to the copy and asks nothing, or sends more than a question
// without ending its line, is dropped and not served.
void TestRunningCopy::copyDropsAPeerThatAsksNothingOrTooMuch()
{
    QFETCH(int, bytes);
    QFETCH(int, questionWaitMs);
    ShowWindowListener listener(nullptr, questionWaitMs);
    const QString socket = m_home->filePath(QStringLiteral("socket"));
    QVERIFY(listener.listen(socket));
    QSignalSpy asked(&listener, &ShowWindowListener::showWindowRequested);

    PeerProcess peer;
    startPeer(peer, {QStringLiteral("unfinished"), socket, QString::number(bytes)}, false);
    QCOMPARE(nextLine(peer), QByteArray("sent"));
    QCOMPARE(nextLine(peer), QByteArray("dropped"));
    QCOMPARE(asked.count(), 0);
}

void TestRunningCopy::marksAreThisUsersAlone_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("left");
    for (const char *mark : {".running", ".closing", ".recording"}) {
        QTest::addRow("%s made", mark) << mark << QString();
        // Left open to others by an earlier version, as a copy killed as it held it leaves it.
        for (const char *holder : {"nobody", "another user", "another user acting as root", "this user"})
            QTest::addRow("%s left open to others, held by %s", mark, holder) << mark << holder;
    }
}

// Each file that the program keeps beside its data to tell its copies what it does there is the
// user's alone. One left open to others is replaced, rather than made private, unless a process of
// the user holds it: a descriptor that another user opened on it before no longer reaches the mark,
// and a lock that such a user holds turns no start away, holds no start and keeps no recording from
// its conversion. That user is the one who started the holder: a holder acting as root (as a setuid
// program does), whose /proc folder is root's too, is still the other user's.
void TestRunningCopy::marksAreThisUsersAlone()
{
    QFETCH(QString, mark);
    QFETCH(QString, left);
    const bool anotherUser = left.startsWith(QLatin1String("another user"));
    if (anotherUser) {
        if (!AnotherUser::available())
            QSKIP(AnotherUser::Unavailable);
        QVERIFY(AnotherUser::letEnter(m_home->path()));
    }
    const QString database = SqliteDataAccess::databasePath();
    const QString runFolder = m_home->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runFolder));
    const QMap<QString, QString> paths{{QStringLiteral(".running"), RunningCopy::lockPath(database)},
                                       {QStringLiteral(".closing"), ClosingLock::markPath(database)},
                                       {QStringLiteral(".recording"), QDir(runFolder).filePath(QStringLiteral(".recording"))}};
    const QByteArray path = QFile::encodeName(paths.value(mark));

    struct stat leftFile = {};
    int leftOpen = -1;
    const auto closeLeft = qScopeGuard([&leftOpen] {
        if (leftOpen >= 0)
            ::close(leftOpen);
    });
    PeerProcess other;
    if (!left.isEmpty()) {
        // Its content names this process, as a closing copy's would.
        const QByteArray content = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                + QSysInfo::bootUniqueId() + '\n';
        leftOpen = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(leftOpen >= 0 && ::fchmod(leftOpen, 0644) == 0 && ::fstat(leftOpen, &leftFile) == 0);
        QCOMPARE(::write(leftOpen, content.constData(), size_t(content.size())), ssize_t(content.size()));
    }
    if (left == QLatin1String("this user"))
        QCOMPARE(::flock(leftOpen, LOCK_EX | LOCK_NB), 0);
    if (anotherUser) {
        const bool actingAsRoot = left == QLatin1String("another user acting as root");
        startPeer(other, {QStringLiteral("lock"), QFile::decodeName(path)}, true,
                  actingAsRoot ? AnotherUser::NobodyActingAsRoot : AnotherUser::Nobody);
        QCOMPARE(nextLine(other), QByteArray("held"));
        if (actingAsRoot) {
            struct stat process = {};
            QVERIFY(::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(other.processId())).constData(), &process) == 0);
            QCOMPARE(process.st_uid, uid_t(0));
        }
    }

    std::unique_ptr<RunningCopy> copy;
    std::unique_ptr<ClosingLock> closing;
    std::unique_ptr<Log::RunFolderLock> runFolderLock;
    bool taken = false;
    if (mark == QLatin1String(".running")) {
        copy = std::make_unique<RunningCopy>(database);
        taken = copy->claim() == RunningCopy::Claim::Taken;
    } else if (mark == QLatin1String(".closing")) {
        ClosingLock::Leftover leftover;
        taken = !ClosingLock::isHeldElsewhere(database, &leftover);
        QCOMPARE(leftover.kind == ClosingLock::Leftover::Kind::HeldByAnotherUser, anotherUser);
        closing = std::make_unique<ClosingLock>(database);
        taken = taken && closing->hold();
    } else {
        runFolderLock = std::make_unique<Log::RunFolderLock>(runFolder);
        taken = runFolderLock->isHeld();
    }
    QCOMPARE(taken, left != QLatin1String("this user"));

    struct stat now = {};
    QVERIFY(::stat(path.constData(), &now) == 0);
    if (!left.isEmpty()) {
        // The left file is kept open here all along, so that its inode is not given to another.
        QVERIFY2((now.st_ino == leftFile.st_ino) == !taken, taken ? "not replaced" : "replaced while held");
    }
    if (taken) {
        QCOMPARE(now.st_mode & 07777, mode_t(0600));
        QCOMPARE(now.st_uid, ::geteuid());
    }
}

// The program, quitting, marks its database as closing before it lets go of the data folder: at no
// moment of its close may a start neither be turned away nor wait for the close. The program is
// stopped as it makes the mark, and the data folder must still be held then.
void TestRunningCopy::copyHoldsTheDataFolderUntilItHasMarkedItsClose()
{
    const QString database = SqliteDataAccess::databasePath();
    QProcess program;
    startProgram(program, {QStringLiteral("LD_PRELOAD=") + QStringLiteral(TANDEMIX_CLOSING_MARK_PRELOAD),
                           QStringLiteral("TANDEMIX_TEST_CLOSING_MARK=stop-at-mark")});
    const auto stop = qScopeGuard([&program] {
        ::kill(pid_t(program.processId()), SIGCONT);
        program.kill();
        program.waitForFinished(60000);
    });
    // The window has begun the start of its data (before that, a SIGTERM may find no handler yet).
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(database) || program.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(QTest::qWaitFor([&] { return processState(program.processId()) == 'T' || program.state() == QProcess::NotRunning; },
                            120000));
    QCOMPARE(processState(program.processId()), 'T');
    QVERIFY(lockIsHeld(RunningCopy::lockPath(database)));
    ::kill(pid_t(program.processId()), SIGCONT);
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!lockIsHeld(RunningCopy::lockPath(database)));
}

void TestRunningCopy::rootStartLeavesTheUsersDataTheUsers_data()
{
    QTest::addColumn<bool>("rootStarts");
    QTest::addRow("root started on the user's data") << true;
    QTest::addRow("a mark of root's that the user cannot open") << false;
}

// Root, started on the user's data with the user's folders (as sudo -E starts it), leaves all it
// made there the user's: the data folder, the database, the marks and the settings. The user's
// later starts still keep to one copy. A mark of root's that the user cannot even open (as a start
// of root left it that handed nothing over) is replaced, as the user's folder lets the user do.
void TestRunningCopy::rootStartLeavesTheUsersDataTheUsers()
{
    QFETCH(bool, rootStarts);
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString dataHome = m_home->filePath(QStringLiteral("data"));
    const QString configHome = m_home->filePath(QStringLiteral("config"));
    const QString runtime = m_home->filePath(QStringLiteral("runtime"));
    // Not made by this test: the program makes its own folders.
    const QString database = dataHome + QStringLiteral("/Tandemix/Tandemix/tandemix_db.sqlite");
    const QString mark = RunningCopy::lockPath(database);
    QVERIFY(QDir().mkpath(dataHome) && QDir().mkpath(configHome) && QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    if (!rootStarts) {
        QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
        const int left = ::open(QFile::encodeName(mark).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(left >= 0);
        ::close(left);
        QVERIFY(handToTheUser(QFileInfo(database).absolutePath()));
    }
    QVERIFY(handToTheUser(dataHome) && handToTheUser(configHome) && handToTheUser(runtime));

    if (rootStarts) {
        QProcess root;
        startProgram(root);
        const auto stop = qScopeGuard([&root] {
            root.kill();
            root.waitForFinished(60000);
        });
        // Its start has stored its settings and made its database before it is ended.
        const QString settings = QSettings().fileName();
        QVERIFY(QTest::qWaitFor(
                [&] {
                    return (QFileInfo::exists(database) && QFileInfo::exists(settings)) || root.state() == QProcess::NotRunning;
                },
                120000));
        QCOMPARE(root.state(), QProcess::Running);
        root.terminate();
        QVERIFY(root.waitForFinished(120000));
        QCOMPARE(root.exitCode(), 0);
        QStringList notTheUsers;
        for (const QString &home : {dataHome, configHome}) {
            QDirIterator entries(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext()) {
                const QString entry = entries.next();
                struct stat info = {};
                if (::lstat(QFile::encodeName(entry).constData(), &info) != 0 || info.st_uid != nobodyId())
                    notTheUsers << entry;
            }
        }
        QVERIFY2(notTheUsers.isEmpty(), qPrintable(notTheUsers.join(QStringLiteral(", "))));
        QVERIFY(QFileInfo::exists(mark));
    }

    QProcess first;
    startProgramAsTheUser(first);
    const auto stopFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(60000);
    });
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
            [&] {
                said += first.readAllStandardError();
                return KernelLocks::isListed(mark) || said.contains("would not be noticed") || first.state() == QProcess::NotRunning;
            },
            120000));
    QVERIFY2(KernelLocks::isListed(mark), said.constData());
    QProcess second;
    startProgramAsTheUser(second);
    const auto stopSecond = qScopeGuard([&second] {
        second.kill();
        second.waitForFinished(60000);
    });
    QVERIFY(!alreadyRunningWord(second).isEmpty());
}

// Root, started on the user's data while the user's copy runs, is a second copy on it like any other
// start: what root makes there is the user's, and so is the copy that holds it.
void TestRunningCopy::rootStartBesideTheUsersCopyIsTurnedAway()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString dataHome = m_home->filePath(QStringLiteral("data"));
    const QString runtime = m_home->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(dataHome) && QDir().mkpath(m_home->filePath(QStringLiteral("config"))) && QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    QVERIFY(handToTheUser(dataHome) && handToTheUser(m_home->filePath(QStringLiteral("config"))) && handToTheUser(runtime));
    const QString mark = RunningCopy::lockPath(dataHome + QStringLiteral("/Tandemix/Tandemix/tandemix_db.sqlite"));

    QProcess users;
    startProgramAsTheUser(users);
    const auto stopUsers = qScopeGuard([&users] {
        users.kill();
        users.waitForFinished(60000);
    });
    QVERIFY(QTest::qWaitFor([&] { return KernelLocks::isListed(mark) || users.state() == QProcess::NotRunning; }, 120000));
    QVERIFY2(KernelLocks::isListed(mark), users.readAllStandardError().constData());
    const ino_t usersMark = inodeOf(mark);
    QProcess root;
    startProgram(root);
    const auto stopRoot = qScopeGuard([&root] {
        root.kill();
        root.waitForFinished(60000);
    });
    QVERIFY(!alreadyRunningWord(root).isEmpty());
    QCOMPARE(inodeOf(mark), usersMark);
}

void TestRunningCopy::holderThatProcHidesIsNoCopy_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addRow(".running") << QStringLiteral(".running");
    QTest::addRow(".recording") << QStringLiteral(".recording");
}

// Where /proc shows a user only the user's own processes (mounted with hidepid=2), a process that
// holds a mark and that /proc hides is another user's: a copy of the program, the user's, would be
// shown. An old mark open to others that such a process holds turns no start away and keeps no run
// left by a crash from its conversion; the user's own copy still turns a later start away.
void TestRunningCopy::holderThatProcHidesIsNoCopy()
{
    QFETCH(QString, mark);
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    QVERIFY(AnotherUser::letEnter(m_home->path()));
    const QString dataFolder = m_home->filePath(QStringLiteral("data/Tandemix/Tandemix"));
    const QString database = QDir(dataFolder).filePath(QStringLiteral("tandemix_db.sqlite"));
    const QString runtime = m_home->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(dataFolder) && QDir().mkpath(runtime) && QDir().mkpath(m_home->filePath(QStringLiteral("config"))));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    // A run that a crash of the user's program left unconverted in the default log folder.
    RecordingFixture recording;
    recording.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    recording.closed = false;
    const QString runFolder = QDir(dataFolder).filePath(QStringLiteral("logs/sessions/") + recording.runId);
    const QString recordingPath = QDir(runFolder).filePath(QStringLiteral("Demo-000.tdmx"));
    QVERIFY(QDir().mkpath(runFolder) && recording.write(recordingPath));
    // The mark as an earlier version left it: open to others.
    const QString markPath = mark == QLatin1String(".running") ? RunningCopy::lockPath(database)
                                                               : QDir(runFolder).filePath(QStringLiteral(".recording"));
    const int held = ::open(QFile::encodeName(markPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY(held >= 0);
    const auto letGo = qScopeGuard([held] { ::close(held); });
    QVERIFY(::fchmod(held, 0644) == 0 && ::fchown(held, nobodyId(), nogroupId()) == 0);
    QVERIFY(::chown(QFile::encodeName(recordingPath).constData(), nobodyId(), nogroupId()) == 0);
    QVERIFY(handToTheUser(runFolder) && handToTheUser(runtime) && handToTheUser(m_home->filePath(QStringLiteral("config"))));
    // Held by this test's process, root's, which /proc hides from the user.
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
    const ino_t leftMark = inodeOf(markPath);

    QProcess first;
    startProgramAsTheUser(first, true);
    const auto stopFirst = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished(60000);
    });
    QByteArray said;
    const auto taken = [&] {
        if (mark == QLatin1String(".running"))
            return inodeOf(markPath) != leftMark && KernelLocks::isListed(markPath);
        return QFileInfo::exists(recordingPath + QStringLiteral(".done"));
    };
    const bool decided = QTest::qWaitFor(
            [&] {
                said += first.readAllStandardError();
                return taken() || said.contains(AlreadyRunning) || first.state() == QProcess::NotRunning;
            },
            120000);
    if (first.state() == QProcess::NotRunning && first.exitCode() == 77)
        QSKIP(qPrintable(QStringLiteral("/proc cannot be mounted with hidepid here: ") + QString::fromLocal8Bit(said)));
    QVERIFY2(decided && taken(), said.constData());
    if (mark == QLatin1String(".running")) {
        QProcess second;
        startProgramAsTheUser(second, true);
        const auto stopSecond = qScopeGuard([&second] {
            second.kill();
            second.waitForFinished(60000);
        });
        QVERIFY(!alreadyRunningWord(second).isEmpty());
    }
}

// Where the data folder cannot be taken for this copy (something that is no file stands in the
// mark's place), the start goes on, and the user is told so in the window, not only in the log: a
// second copy started meanwhile would not be turned away.
void TestRunningCopy::startThatCannotTakeTheDataFolderSaysSoInTheWindow()
{
    const QString database = SqliteDataAccess::databasePath();
    QVERIFY(QDir().mkpath(RunningCopy::lockPath(database)));
    QProcess program;
    startProgram(program, {QStringLiteral("LD_PRELOAD=") + QStringLiteral(TANDEMIX_NOTICE_PRELOAD)});
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(60000);
    });
    QByteArray told;
    QVERIFY(QTest::qWaitFor(
            [&] {
                told += program.readAllStandardOutput();
                return told.contains("\nstarted\n") || told.startsWith("started\n") || program.state() == QProcess::NotRunning;
            },
            120000));
    const QByteArray notice = "notice Database: A second Tandemix on this data folder would not be noticed | cannot open "
            + QFile::encodeName(RunningCopy::lockPath(database));
    QVERIFY2(told.contains(notice), told.constData());
}

QTEST_GUILESS_MAIN(TestRunningCopy)
#include "tst_runningcopy.moc"
