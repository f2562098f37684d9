// The Makefile's entry points: which commands `make run`, `make build` and `make test` give for a
// build folder never configured and for one configured before, and what each of them builds. They
// are read with `make -n`, so nothing is configured, built, installed or started.
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestMakefile : public QObject
{
    Q_OBJECT

private slots:
    void configuresOnlyAFolderNeverConfigured_data();
    void configuresOnlyAFolderNeverConfigured();
    void runBuildsOnlyTheProgram_data();
    void runBuildsOnlyTheProgram();

private:
    static QString dryRun(const QString &buildFolder, const QString &target);
};

// What `make -n` prints for <target>; empty, with the test failed, where make is missing or fails.
QString TestMakefile::dryRun(const QString &buildFolder, const QString &target)
{
    const QString make = QStandardPaths::findExecutable(QStringLiteral("make"));
    if (make.isEmpty())
        return {};
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(make, {QStringLiteral("-n"), QStringLiteral("-C"), QStringLiteral(TANDEMIX_SOURCE_DIR),
                         QStringLiteral("BUILD=") + buildFolder, target});
    if (!process.waitForFinished(60000))
        return {};
    const QString output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << output;
        return {};
    }
    return output;
}

void TestMakefile::configuresOnlyAFolderNeverConfigured_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("configured");
    for (const char *target : {"run", "build", "test"}) {
        QTest::addRow("%s, new folder", target) << QString::fromLatin1(target) << false;
        QTest::addRow("%s, configured folder", target) << QString::fromLatin1(target) << true;
    }
}

// CMake's build configures anew by itself whenever a file of the configuration changed, so a
// configuration before each start only costs the time it takes on a busy machine.
void TestMakefile::configuresOnlyAFolderNeverConfigured()
{
    QFETCH(QString, target);
    QFETCH(bool, configured);
    if (QStandardPaths::findExecutable(QStringLiteral("make")).isEmpty())
        QSKIP("make is not installed");
    QTemporaryDir build;
    QVERIFY(build.isValid());
    if (configured) {
        QFile ninjaFile(build.filePath(QStringLiteral("build.ninja")));
        QVERIFY(ninjaFile.open(QIODevice::WriteOnly));
    }
    const QString output = dryRun(build.path(), target);
    QVERIFY2(!output.isEmpty(), "make -n failed");

    const QString configure = QStringLiteral("cmake -S . -B ") + build.path() + QStringLiteral(" ");
    const QString buildStep = QStringLiteral("cmake --build ") + build.path() + QStringLiteral(" ");
    QCOMPARE(output.count(configure), configured ? 0 : 1);
    QVERIFY2(output.contains(buildStep), qPrintable(output));
    QVERIFY2(output.indexOf(configure) < output.indexOf(buildStep), qPrintable(output));
}

void TestMakefile::runBuildsOnlyTheProgram_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("onlyTheProgram");
    QTest::newRow("run") << QStringLiteral("run") << true;
    QTest::newRow("build") << QStringLiteral("build") << false;
    QTest::newRow("test") << QStringLiteral("test") << false;
}

// A first start waits for the program alone; the tests and benchmarks are built for `make test`.
// The program's target depends on every communication plug-in, so they come with it.
void TestMakefile::runBuildsOnlyTheProgram()
{
    QFETCH(QString, target);
    QFETCH(bool, onlyTheProgram);
    if (QStandardPaths::findExecutable(QStringLiteral("make")).isEmpty())
        QSKIP("make is not installed");
    QTemporaryDir build;
    QVERIFY(build.isValid());
    const QString output = dryRun(build.path(), target);
    QVERIFY2(!output.isEmpty(), "make -n failed");

    const QStringList buildSteps = output.split(QLatin1Char('\n')).filter(QStringLiteral("cmake --build ") + build.path());
    QCOMPARE(buildSteps.size(), 1);
    QCOMPARE(buildSteps.first().contains(QStringLiteral(" --target tandemix")), onlyTheProgram);
}

QTEST_GUILESS_MAIN(TestMakefile)
#include "tst_makefile.moc"
