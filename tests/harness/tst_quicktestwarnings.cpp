// The shared Qt Quick test program, run on small test files of its own: a warning that a page under
// test prints fails the test, wherever it is printed, unless the test expects it.
#include <QProcess>
#include <QtTest>

class TestQuickTestWarnings : public QObject
{
    Q_OBJECT

private slots:
    void unexpectedWarningsFail_data();
    void unexpectedWarningsFail();
};

void TestQuickTestWarnings::unexpectedWarningsFail_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("failure");
    QTest::addRow("binding loop in a test function")
            << "tst_bindingloop.qml" << false
            << "FAIL!  : tandemix_qml::BindingLoop::test_pageWithALoop() Received a warning that resulted in a failure:";
    QTest::addRow("undefined property") << "tst_undefinedproperty.qml" << false << "TypeError: Cannot read property";
    QTest::addRow("warning while the file loads") << "tst_warningatload.qml" << false
                                                 << "Received a warning that resulted in a failure:";
    QTest::addRow("expected warning, information") << "tst_expectedwarning.qml" << true << "";
}

void TestQuickTestWarnings::unexpectedWarningsFail()
{
    QFETCH(QString, file);
    QFETCH(bool, passes);
    QFETCH(QString, failure);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(QUICK_TEST_PROGRAM), {QStringLiteral("-input"), QStringLiteral(WARNING_FIXTURES "/") + file});
    QVERIFY(run.waitForStarted());
    QVERIFY(run.waitForFinished(600000));
    const QString output = QString::fromUtf8(run.readAll());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2((run.exitCode() == 0) == passes, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("Totals:")), qPrintable(output));
    if (!passes)
        QVERIFY2(output.contains(failure), qPrintable(output));
    else
        QVERIFY2(!output.contains(QStringLiteral("FAIL!")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestQuickTestWarnings)
#include "tst_quicktestwarnings.moc"
