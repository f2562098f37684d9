// scripts/setup.sh as a user with sudo, as root and as a user without sudo, beside another package
// manager: which package commands it runs, how it gets root for them, and what it says when it
// cannot. It runs on a copy of the checkout whose third_party/ is complete, against stand-ins of
// id, sudo, dpkg-query, apt-get and npm that write down how they were called: nothing is installed,
// and no command of the machine's own package manager can be reached.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The machine's tools the script needs besides the stand-ins.
const QStringList RealTools{QStringLiteral("bash"), QStringLiteral("env"), QStringLiteral("grep"),
                            QStringLiteral("dirname"), QStringLiteral("sleep")};

// The apt-get options every install gets: the package lock is waited for.
const QString Install = QStringLiteral("-o DPkg::Lock::Timeout=1800 install -y -qq --no-install-recommends ");
const QString AsRoot = QStringLiteral("sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get ");

struct Machine
{
    int uid = 1000;
    bool hasSudo = true;
    bool hasNpm = true;
    QStringList missingPackages;
    // How many times apt-get update finds the package lists locked by another package manager.
    int lockedUpdates = 0;
};

bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A copy of the checkout whose third_party/ is complete, and the stand-ins for the machine's tools.
class StandInMachine
{
public:
    explicit StandInMachine(const Machine &machine) { m_ready = m_dir.isValid() && prepare(machine); }
    /// Whether everything could be laid out.
    bool isReady() const { return m_ready; }
    /// A path inside the machine's folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    /// The commands of the stand-ins, one line each, in the order they were called.
    QStringList calls() const;

private:
    bool prepare(const Machine &machine);

    QTemporaryDir m_dir;
    bool m_ready = false;
};

QStringList StandInMachine::calls() const
{
    QFile log(path(QStringLiteral("calls.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool StandInMachine::prepare(const Machine &machine)
{
    const QString checkout = path(QStringLiteral("checkout"));
    QFile script(QStringLiteral(TANDEMIX_SOURCE_DIR "/scripts/setup.sh"));
    if (!script.open(QIODevice::ReadOnly) || !writeFile(checkout + QStringLiteral("/scripts/setup.sh"), script.readAll()))
        return false;
    // What the npm steps fetch is there already.
    for (const char *file : {"duckdb/libduckdb.so", "duckdb/duckdb.h", "fonts/fa-regular-400.otf", "fonts/Lineicons.ttf"}) {
        if (!writeFile(checkout + QStringLiteral("/third_party/") + QLatin1String(file), {}))
            return false;
    }
    if (!writeFile(checkout + QStringLiteral("/third_party/s7server/node_modules/node-snap7/package.json"),
                   "{\n  \"version\": \"1.0.9\"\n}\n"))
        return false;

    const QString bin = path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    for (const QString &tool : RealTools) {
        const QString real = QStandardPaths::findExecutable(tool);
        if (real.isEmpty() || !QFile::link(real, bin + QLatin1Char('/') + tool))
            return false;
    }
    const QByteArray calls = path(QStringLiteral("calls.log")).toUtf8();
    const QByteArray lockCount = path(QStringLiteral("locked-updates")).toUtf8();
    const QByteArray missing = path(QStringLiteral("missing")).toUtf8();
    if (!writeFile(lockCount, QByteArray::number(machine.lockedUpdates)))
        return false;
    bool written = writeFile(bin + QStringLiteral("/id"),
                             "#!/bin/bash\n[ \"$1\" = -u ] && echo " + QByteArray::number(machine.uid) + "\n", true)
        && writeFile(missing, machine.missingPackages.join(QLatin1Char('\n')).toUtf8() + '\n')
        && writeFile(bin + QStringLiteral("/dpkg-query"),
                     "#!/bin/bash\nmapfile -t missing < '" + missing + "'\n"
                     "for package; do\n"
                     "  [[ $package == -* || \" ${missing[*]} \" == *\" $package \"* ]] || echo \"$package install ok installed\"\n"
                     "done\n",
                     true)
        && writeFile(bin + QStringLiteral("/apt-get"),
                     "#!/bin/bash\necho \"apt-get $*\" >> '" + calls + "'\n"
                     "locked=$(< '" + lockCount + "')\n"
                     "if [ \"$*\" = 'update -qq' ] && [ \"$locked\" -gt 0 ]; then\n"
                     "  echo $((locked - 1)) > '" + lockCount + "'\n"
                     "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4711 (apt-get)' >&2\n"
                     "  exit 100\nfi\n",
                     true);
    if (machine.hasSudo)
        written = written && writeFile(bin + QStringLiteral("/sudo"), "#!/bin/bash\necho \"sudo $*\" >> '" + calls + "'\nexec \"$@\"\n", true);
    if (machine.hasNpm)
        written = written && writeFile(bin + QStringLiteral("/npm"), "#!/bin/bash\necho \"npm $*\" >> '" + calls + "'\n", true);
    return written;
}

} // namespace

Q_DECLARE_METATYPE(Machine)

class TestSetupScript : public QObject
{
    Q_OBJECT

private slots:
    void installsWhatIsMissingWithRootWhereItIsGiven_data();
    void installsWhatIsMissingWithRootWhereItIsGiven();
};

void TestSetupScript::installsWhatIsMissingWithRootWhereItIsGiven_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("saysOnError");

    const QString cmake = QStringLiteral("cmake");
    QTest::addRow("root, a package missing")
            << Machine{0, false, true, {cmake}, 0} << 0
            << QStringList{QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get ") + Install + cmake} << QString();
    QTest::addRow("user with sudo, a package missing")
            << Machine{1000, true, true, {cmake}, 0} << 0
            << QStringList{AsRoot + QStringLiteral("update -qq"), QStringLiteral("apt-get update -qq"),
                           AsRoot + Install + cmake, QStringLiteral("apt-get ") + Install + cmake}
            << QString();
    QTest::addRow("user with sudo, npm missing")
            << Machine{1000, true, false, {}, 0} << 0
            << QStringList{AsRoot + QStringLiteral("update -qq"), QStringLiteral("apt-get update -qq"),
                           AsRoot + Install + QStringLiteral("nodejs npm"),
                           QStringLiteral("apt-get ") + Install + QStringLiteral("nodejs npm")}
            << QString();
    QTest::addRow("user with sudo, nothing missing") << Machine{1000, true, true, {}, 0} << 0 << QStringList() << QString();
    QTest::addRow("user without sudo, nothing missing") << Machine{1000, false, true, {}, 0} << 0 << QStringList() << QString();
    QTest::addRow("user without sudo, packages missing")
            << Machine{1000, false, true, {cmake, QStringLiteral("socat")}, 0} << 1 << QStringList()
            << QStringLiteral("su -c 'apt-get install -y --no-install-recommends cmake socat'");
    QTest::addRow("another package manager holds the package lists")
            << Machine{0, false, true, {cmake}, 2} << 0
            << QStringList{QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get update -qq"),
                           QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get ") + Install + cmake}
            << QString();
}

void TestSetupScript::installsWhatIsMissingWithRootWhereItIsGiven()
{
    QFETCH(Machine, machine);
    QFETCH(int, exitCode);
    QFETCH(QStringList, calls);
    QFETCH(QString, saysOnError);

    const StandInMachine stand(machine);
    QVERIFY2(stand.isReady(), "the stand-in machine could not be laid out");

    QProcess setup;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), stand.path(QStringLiteral("bin")));
    environment.insert(QStringLiteral("HOME"), stand.path(QStringLiteral("home")));
    setup.setProcessEnvironment(environment);
    setup.start(stand.path(QStringLiteral("bin/bash")), {stand.path(QStringLiteral("checkout/scripts/setup.sh"))});
    QVERIFY(setup.waitForFinished(120000));
    const QString errors = QString::fromUtf8(setup.readAllStandardError());
    QCOMPARE(setup.exitStatus(), QProcess::NormalExit);
    QVERIFY2(setup.exitCode() == exitCode, qPrintable(QStringLiteral("exit code %1: %2").arg(setup.exitCode()).arg(errors)));

    QCOMPARE(stand.calls(), calls);
    if (!saysOnError.isEmpty())
        QVERIFY2(errors.contains(saysOnError), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestSetupScript)
#include "tst_setupscript.moc"
