// The verdict of a benchmark program, its exit status: a run that erred, a part that could not run
// or a failed check fails it in the short run of the test build as in the full one; a missed target
// fails the full run only, and a stretch goal never. Checked on a program whose run ends as each row
// asks.
#include <QProcess>
#include <QtTest>

class TestBenchVerdict : public QObject
{
    Q_OBJECT

private slots:
    void exitStatusTellsWhatFailed_data();
    void exitStatusTellsWhatFailed();
};

void TestBenchVerdict::exitStatusTellsWhatFailed_data()
{
    QTest::addColumn<QString>("verdictCase");
    QTest::addColumn<bool>("shortRun");
    QTest::addColumn<int>("exitCode");
    // What the program says of the failure on stderr; empty where it must report no failure.
    QTest::addColumn<QString>("said");
    for (const bool shortRun : {true, false}) {
        const char *const run = shortRun ? "short run" : "full run";
        QTest::addRow("clean, %s", run) << "clean" << shortRun << 0 << "";
        QTest::addRow("SkipWithError, %s", run)
                << "skipWithError" << shortRun << 1 << "ERROR skipsWithError: the device did not answer";
        QTest::addRow("SkipWithError beside a run that passed, ratio reporter, %s", run)
                << "skipWithErrorAmongRatios" << shortRun << 1 << "ERROR skipsWithError: the device did not answer";
        QTest::addRow("no benchmark ran, %s", run) << "noBenchmarkRan" << shortRun << 1 << "ERROR no benchmark ran";
        QTest::addRow("part that could not run, %s", run)
                << "partCouldNotRun" << shortRun << 1 << "ERROR the fixture could not be written";
        QTest::addRow("failed check, %s", run)
                << "failedCheck" << shortRun << 1 << "CHECK FAILED every value was recorded";
        QTest::addRow("passed check, %s", run) << "passedCheck" << shortRun << 0 << "";
        QTest::addRow("met target, %s", run) << "metTarget" << shortRun << 0 << "";
        QTest::addRow("missed stretch goal, %s", run) << "missedStretchGoal" << shortRun << 0 << "";
    }
    // The short run's figures are measured on too little to be judged.
    QTest::addRow("missed target, short run") << "missedTarget" << true << 0 << "";
    QTest::addRow("missed target, full run") << "missedTarget" << false << 1 << "";
}

void TestBenchVerdict::exitStatusTellsWhatFailed()
{
    QFETCH(QString, verdictCase);
    QFETCH(bool, shortRun);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TANDEMIX_BENCH_SHORT"));
    if (shortRun)
        environment.insert(QStringLiteral("TANDEMIX_BENCH_SHORT"), QStringLiteral("1"));
    run.setProcessEnvironment(environment);
    // The full run's figures are not looked at here: each benchmark runs as briefly as it may.
    run.start(QStringLiteral(BENCH_VERDICT_CASES),
              {verdictCase, QStringLiteral("--benchmark_min_time=0.000001")});
    QVERIFY(run.waitForStarted());
    QVERIFY(run.waitForFinished(600000));
    const QString output = QString::fromUtf8(run.readAllStandardOutput());
    const QString errors = QString::fromUtf8(run.readAllStandardError());
    const QString both = output + QStringLiteral("\n--- stderr:\n") + errors;
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == exitCode, qPrintable(QStringLiteral("exit code %1\n").arg(run.exitCode()) + both));
    if (said.isEmpty()) {
        // Google Benchmark writes the machine's description there too.
        static const QRegularExpression failureLine(QStringLiteral("^(ERROR|CHECK FAILED) "),
                                                    QRegularExpression::MultilineOption);
        QVERIFY2(!errors.contains(failureLine), qPrintable(both));
    } else {
        QVERIFY2(errors.contains(said), qPrintable(both));
    }
    if (verdictCase.contains(QLatin1String("Target")) || verdictCase.contains(QLatin1String("Stretch")))
        QVERIFY2(output.contains(QLatin1String("RATIO ")), qPrintable(both));
}

QTEST_GUILESS_MAIN(TestBenchVerdict)
#include "tst_benchverdict.moc"
