// scripts/setup.sh as a user with sudo, as root, as a user without sudo and as one who may not use
// it, beside another package manager, for "make run" and for "make test": which package commands it
// runs, how it gets root for them, and what it says when it cannot. It runs on a copy of the checkout
// whose downloads are there (the S7 test server where a machine says so), against stand-ins of id,
// sudo, dpkg-query, apt-get, node and npm that write down how they were called: nothing is installed,
// and no command of the machine's own package manager can be reached.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The machine's tools the script needs besides the stand-ins.
const QStringList RealTools{QStringLiteral("bash"),    QStringLiteral("env"),     QStringLiteral("grep"),
                            QStringLiteral("dirname"), QStringLiteral("sleep"),   QStringLiteral("mkdir"),
                            QStringLiteral("readlink"), QStringLiteral("tail")};

// The apt-get options every install gets: the package lock is waited for.
const QString Install = QStringLiteral("-o DPkg::Lock::Timeout=1800 install -y -qq --no-install-recommends ");
const QString AsRoot = QStringLiteral("sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get ");

// node-snap7's install as npm writes it down, with the build settings it was given.
const QString InstallS7Server = QStringLiteral("npm install --loglevel=error --no-audit --no-fund --no-update-notifier "
                                               "--save-exact node-snap7@1.0.9");

struct Machine
{
    int uid = 1000;
    bool hasSudo = true;
    bool hasNpm = true;
    QStringList missingPackages;
    // How many times apt-get update finds the package lists locked by another package manager.
    int lockedUpdates = 0;
    // Whether sudo lets this user act as root.
    bool mayUseSudo = true;
    // Whether node-snap7 is installed in third_party/ already.
    bool hasS7Server = true;
    // Whether node's headers lie beside node, as its package installs them.
    bool hasNodeHeaders = true;
    // What npm says when it cannot install node-snap7; empty when it can.
    QByteArray npmInstallFailure;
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
    if (machine.hasS7Server
        && !writeFile(checkout + QStringLiteral("/third_party/s7server/node_modules/node-snap7/package.json"),
                      "{\n  \"version\": \"1.0.9\"\n}\n"))
        return false;
    if (machine.hasNodeHeaders && !writeFile(path(QStringLiteral("include/node/common.gypi")), {}))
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
                             "#!/bin/bash\ncase \"$1\" in -u) echo " + QByteArray::number(machine.uid)
                                 + " ;; -un) echo alice ;; esac\n",
                             true)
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
    const QByteArray sudoAnswer = machine.mayUseSudo
        ? QByteArray("exec \"$@\"\n")
        : QByteArray("echo \"$(id -un) is not in the sudoers file.  This incident will be reported.\" >&2\nexit 1\n");
    if (machine.hasSudo)
        written = written && writeFile(bin + QStringLiteral("/sudo"), "#!/bin/bash\necho \"sudo $*\" >> '" + calls + "'\n" + sudoAnswer, true);
    // npm notes the build settings it finds in its environment; an install fails with what it says.
    const QByteArray npmAnswer = machine.npmInstallFailure.isEmpty()
        ? QByteArray()
        : QByteArray("[ \"$1\" = install ] && { echo '" + machine.npmInstallFailure + "' >&2; exit 1; }\n");
    if (machine.hasNpm) {
        written = written
            && writeFile(bin + QStringLiteral("/npm"),
                         "#!/bin/bash\nsettings=\"${npm_config_nodedir:+ [nodedir=$npm_config_nodedir "
                         "build-from-source=$npm_config_build_from_source]}\"\n"
                         "echo \"npm $*$settings\" >> '" + calls + "'\n" + npmAnswer,
                         true)
            && writeFile(bin + QStringLiteral("/node"), "#!/bin/bash\n", true);
    }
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
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("calls"); // {machine} stands for the stand-in machine's folder
    QTest::addColumn<QStringList>("says");  // in this order, among all it writes

    const QString cmake = QStringLiteral("cmake");
    const QStringList forTests{QStringLiteral("--tests")};
    QTest::addRow("root, a package missing")
            << Machine{0, false, true, {cmake}, 0} << QStringList() << 0
            << QStringList{QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get ") + Install + cmake}
            << QStringList{QStringLiteral("these Debian packages are missing: cmake")};
    QTest::addRow("user with sudo, a package missing")
            << Machine{1000, true, true, {cmake}, 0} << QStringList() << 0
            << QStringList{AsRoot + QStringLiteral("update -qq"), QStringLiteral("apt-get update -qq"),
                           AsRoot + Install + cmake, QStringLiteral("apt-get ") + Install + cmake}
            << QStringList();
    QTest::addRow("user with sudo, npm missing")
            << Machine{1000, true, false, {}, 0} << QStringList() << 0
            << QStringList{AsRoot + QStringLiteral("update -qq"), QStringLiteral("apt-get update -qq"),
                           AsRoot + Install + QStringLiteral("nodejs npm"),
                           QStringLiteral("apt-get ") + Install + QStringLiteral("nodejs npm")}
            << QStringList();
    QTest::addRow("user with sudo, nothing missing")
            << Machine{1000, true, true, {}, 0} << forTests << 0 << QStringList() << QStringList{QStringLiteral("setup: done")};
    QTest::addRow("user without sudo, nothing missing")
            << Machine{1000, false, true, {}, 0} << forTests << 0 << QStringList() << QStringList();
    QTest::addRow("user without sudo, packages missing")
            << Machine{1000, false, true, {cmake, QStringLiteral("ninja-build")}, 0} << QStringList() << 1 << QStringList()
            << QStringList{QStringLiteral("these Debian packages are missing: cmake ninja-build"),
                           QStringLiteral("su -c 'apt-get update && apt-get install -y --no-install-recommends cmake "
                                          "ninja-build'")};
    // sudo's refusal names neither the packages nor what to do: both are said before it is asked.
    QTest::addRow("user who may not use sudo, a package missing")
            << Machine{1000, true, true, {cmake}, 0, false} << QStringList() << 1
            << QStringList{AsRoot + QStringLiteral("update -qq")}
            << QStringList{QStringLiteral("these Debian packages are missing: cmake"),
                           QStringLiteral("have an administrator run\n  sudo apt-get update && sudo apt-get install -y "
                                          "--no-install-recommends cmake\nthen run this again as yourself."),
                           QStringLiteral("alice is not in the sudoers file."),
                           QStringLiteral("the packages were not installed. If sudo refused you, have an administrator "
                                          "run the command above, then run this again.")};
    QTest::addRow("another package manager holds the package lists")
            << Machine{0, false, true, {cmake}, 2} << QStringList() << 0
            << QStringList{QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get update -qq"),
                           QStringLiteral("apt-get update -qq"), QStringLiteral("apt-get ") + Install + cmake}
            << QStringList{QStringLiteral("another package manager holds the package lists; waiting for it")};

    // "make run" needs nothing that only the tests use: neither their programs nor the S7 test server.
    const QString socat = QStringLiteral("socat");
    QTest::addRow("make run: what only the tests use is left out")
            << Machine{1000, true, true, {socat}, 0, true, false} << QStringList() << 0 << QStringList()
            << QStringList{QStringLiteral("setup: done")};
    QTest::addRow("make test: built against node's headers, nothing else fetched")
            << Machine{1000, true, true, {socat}, 0, true, false} << forTests << 0
            << QStringList{AsRoot + QStringLiteral("update -qq"), QStringLiteral("apt-get update -qq"),
                           AsRoot + Install + socat, QStringLiteral("apt-get ") + Install + socat,
                           InstallS7Server + QStringLiteral(" [nodedir={machine} build-from-source=node-snap7]")}
            << QStringList{QStringLiteral("installing node-snap7 1.0.9, the S7 test server, built against node's "
                                          "headers in {machine}"),
                           QStringLiteral("setup: done")};
    const QByteArray unreachable = "npm error gyp ERR! stack Error: getaddrinfo ENOTFOUND nodejs.org";
    QTest::addRow("make test: npm fails without node's headers")
            << Machine{1000, true, true, {}, 0, true, false, false, unreachable} << forTests << 1
            << QStringList{InstallS7Server}
            << QStringList{QString::fromLatin1(unreachable),
                           QStringLiteral("could not install node-snap7 1.0.9, which the S7 tests and benchmarks "
                                          "need; npm's reason is above. The program does not need it: 'make run' "
                                          "goes without it."),
                           QStringLiteral("node's headers are not beside node (in {machine}/include/node)"),
                           QStringLiteral("(for Debian's nodejs: sudo apt-get install libnode-dev), or let npm reach "
                                          "those sites, then run 'make test' again.")};
    QTest::addRow("make test: npm fails with node's headers")
            << Machine{1000, true, true, {}, 0, true, false, true, "npm error gyp ERR! find Python"} << forTests << 1
            << QStringList{InstallS7Server + QStringLiteral(" [nodedir={machine} build-from-source=node-snap7]")}
            << QStringList{QStringLiteral("npm error gyp ERR! find Python"),
                           QStringLiteral("it was built from source against node's headers in {machine}, which takes "
                                          "a C++ compiler, make and python3 (the packages build-essential and "
                                          "python3). Mend what npm names, then run 'make test' again.")};
}

void TestSetupScript::installsWhatIsMissingWithRootWhereItIsGiven()
{
    QFETCH(Machine, machine);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, says);

    const StandInMachine stand(machine);
    QVERIFY2(stand.isReady(), "the stand-in machine could not be laid out");
    const QString folder = QDir(stand.path(QStringLiteral("."))).canonicalPath();
    for (QString &call : calls)
        call.replace(QLatin1String("{machine}"), folder);

    QProcess setup;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), stand.path(QStringLiteral("bin")));
    environment.insert(QStringLiteral("HOME"), stand.path(QStringLiteral("home")));
    setup.setProcessEnvironment(environment);
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(stand.path(QStringLiteral("bin/bash")),
                QStringList{stand.path(QStringLiteral("checkout/scripts/setup.sh"))} + arguments);
    QVERIFY(setup.waitForFinished(120000));
    const QString output = QString::fromUtf8(setup.readAllStandardOutput());
    QCOMPARE(setup.exitStatus(), QProcess::NormalExit);
    QVERIFY2(setup.exitCode() == exitCode, qPrintable(QStringLiteral("exit code %1: %2").arg(setup.exitCode()).arg(output)));

    QCOMPARE(stand.calls(), calls);
    qsizetype from = 0;
    for (QString text : std::as_const(says)) {
        text.replace(QLatin1String("{machine}"), folder);
        const qsizetype at = output.indexOf(text, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("not said after what came before: %1\n---\n%2").arg(text, output)));
        from = at + text.size();
    }
}

QTEST_GUILESS_MAIN(TestSetupScript)
#include "tst_setupscript.moc"
