// The Makefile's entry points: which commands `make run`, `make build` and `make test` give for a
// build folder never configured and for one configured before. They are read with `make -n`, so
// nothing is configured, built, installed or started.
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
};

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
    const QString make = QStandardPaths::findExecutable(QStringLiteral("make"));
    if (make.isEmpty())
        QSKIP("make is not installed");
    QTemporaryDir build;
    QVERIFY(build.isValid());
    if (configured) {
        QFile ninjaFile(build.filePath(QStringLiteral("build.ninja")));
        QVERIFY(ninjaFile.open(QIODevice::WriteOnly));
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(make, {QStringLiteral("-n"), QStringLiteral("-C"), QStringLiteral(TANDEMIX_SOURCE_DIR),
                         QStringLiteral("BUILD=") + build.path(), target});
    QVERIFY(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, qPrintable(output));

    const QString configure = QStringLiteral("cmake -S . -B ") + build.path() + QStringLiteral(" ");
    const QString buildStep = QStringLiteral("cmake --build ") + build.path() + QStringLiteral(" ");
    QCOMPARE(output.count(configure), configured ? 0 : 1);
    QVERIFY2(output.contains(buildStep), qPrintable(output));
    QVERIFY2(output.indexOf(configure) < output.indexOf(buildStep), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestMakefile)
#include "tst_makefile.moc"
