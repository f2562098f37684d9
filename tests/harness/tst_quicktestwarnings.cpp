// The shared Qt Quick test program, run on small test files of its own, and a test of the assembled
// window with faulty pages put into it: a warning or an error that a page under test prints fails
// the test, wherever it is printed, unless the test expects it.
#include <QProcess>
#include <QtTest>

class TestQuickTestWarnings : public QObject
{
    Q_OBJECT

private slots:
    void unexpectedWarningsFail_data();
    void unexpectedWarningsFail();
    void windowTestsFailOnUnexpectedWarnings_data();
    void windowTestsFailOnUnexpectedWarnings();

private:
    QString m_windowRun;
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
    QTest::addRow("console.error") << "tst_consoleerror.qml" << false
                                   << "Received a warning that resulted in a failure:\na page that reports an error";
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

// Each function of the window test puts one page into the window: the result of each, and the
// fault it names.
void TestQuickTestWarnings::windowTestsFailOnUnexpectedWarnings_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("fault");
    QTest::addRow("binding loop") << "bindingLoopInAPage" << false << "Binding loop detected for property";
    QTest::addRow("read through null") << "readThroughNullInAPage" << false
                                       << "TypeError: Cannot read property 'width' of null";
    QTest::addRow("console.error") << "errorReportedByAPage" << false << "a page that reports an error";
    QTest::addRow("expected warning") << "warningTheTestExpects" << true << "";
}

void TestQuickTestWarnings::windowTestsFailOnUnexpectedWarnings()
{
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QString, fault);
    // One run of the window test serves every row.
    if (m_windowRun.isEmpty()) {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(WINDOW_TEST_PROGRAM), QStringList());
        QVERIFY(run.waitForStarted());
        QVERIFY(run.waitForFinished(600000));
        m_windowRun = QString::fromUtf8(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(m_windowRun.contains(QStringLiteral("Totals:")), qPrintable(m_windowRun));
    }
    const QString name = QStringLiteral("TestWindowWarnings::%1()").arg(function);
    if (passes) {
        QVERIFY2(m_windowRun.contains(QStringLiteral("PASS   : ") + name), qPrintable(m_windowRun));
        return;
    }
    const QString failure = QStringLiteral("FAIL!  : ") + name + QStringLiteral(" Received a warning that resulted in a failure:");
    const qsizetype at = m_windowRun.indexOf(failure);
    QVERIFY2(at >= 0, qPrintable(m_windowRun));
    QVERIFY2(m_windowRun.mid(at + failure.size(), 300).contains(fault), qPrintable(m_windowRun.mid(at, 500)));
}

QTEST_GUILESS_MAIN(TestQuickTestWarnings)
#include "tst_quicktestwarnings.moc"
