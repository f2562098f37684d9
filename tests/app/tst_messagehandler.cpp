// The process-wide message handler, observed from the outside: each case runs this executable
// again as a child that installs the handler, logs, and exits, and checks what reached stderr.
#include "app/messagehandler.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Lays out a text in Tamil, a script that needs OpenType shaping, in the faces of a few families
// and sizes: Qt's font matching tries font after font for it and says so for each that fails.
int layOutTamilText(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    for (const QString &family : {QStringLiteral("Roboto"), QString(), QStringLiteral("DejaVu Sans")}) {
        for (int pixelSize : {11, 14, 20}) {
            QFont font(family);
            font.setPixelSize(pixelSize);
            QFontMetrics(font).horizontalAdvance(QStringLiteral("\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD"));
        }
    }
    return 0;
}

int runChild(const QByteArray &mode, int argc, char *argv[])
{
    qInstallMessageHandler(messageHandler);
    if (mode == "tamil")
        return layOutTamilText(argc, argv);
    if (mode == "fatal") {
        qFatal("boom %s", "now");
        return 0;
    }
    qDebug("debug text");
    qInfo("info text");
    qWarning("x %%1 %%2");
    // The colour decision was taken at the first message; changing the variable now is ignored.
    qputenv("TANDEMIX_COLOR_OUTPUT", qgetenv("TANDEMIX_COLOR_AFTER"));
    qCritical("second");
    return 0;
}

struct ChildRun
{
    int exitCode = 0;
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
    QList<QByteArray> lines;
};

ChildRun runSelf(const QByteArray &mode, const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::fromLatin1(mode)});
    child.waitForFinished(30000);
    ChildRun run;
    run.exitCode = child.exitCode();
    run.exitStatus = child.exitStatus();
    run.lines = child.readAllStandardError().split('\n');
    if (!run.lines.isEmpty() && run.lines.constLast().isEmpty())
        run.lines.removeLast();
    return run;
}

} // namespace

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void linesFollowTheColourSetting_data();
    void linesFollowTheColourSetting();
    void fatalWritesItsLineAndAborts();
    void fontMatchingNoticesStayOnePerScript();
};

void TestMessageHandler::linesFollowTheColourSetting_data()
{
    QTest::addColumn<QByteArray>("colour"); // "<unset>" leaves the variable out
    QTest::addColumn<QByteArray>("colourAfterFirstMessage");
    QTest::addColumn<bool>("coloured");

    QTest::addRow("unset") << QByteArray("<unset>") << QByteArray("1") << false;
    QTest::addRow("one") << QByteArray("1") << QByteArray("0") << true;
    QTest::addRow("two") << QByteArray("2") << QByteArray("1") << false;
    QTest::addRow("yes") << QByteArray("yes") << QByteArray("1") << false;
    QTest::addRow("empty") << QByteArray("") << QByteArray("1") << false;
}

void TestMessageHandler::linesFollowTheColourSetting()
{
    QFETCH(QByteArray, colour);
    QFETCH(QByteArray, colourAfterFirstMessage);
    QFETCH(bool, coloured);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TANDEMIX_COLOR_OUTPUT"));
    if (colour != "<unset>")
        environment.insert(QStringLiteral("TANDEMIX_COLOR_OUTPUT"), QString::fromLatin1(colour));
    environment.insert(QStringLiteral("TANDEMIX_COLOR_AFTER"), QString::fromLatin1(colourAfterFirstMessage));

    const ChildRun run = runSelf("warn", environment);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // Debug and info write nothing: one warning line and one critical line.
    QCOMPARE(run.lines.size(), 2);

    const auto linePattern = [coloured](const char *levelColour, const char *tag, const char *text) {
        const auto literal = [](const char *part) { return QRegularExpression::escape(QString::fromLatin1(part)); };
        QString pattern = QStringLiteral("^");
        if (coloured)
            pattern += literal("\x1b[90m");
        pattern += QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\]");
        if (coloured)
            pattern += literal("\x1b[0m");
        pattern += QLatin1Char(' ');
        if (coloured)
            pattern += literal(levelColour);
        pattern += literal(tag);
        if (coloured)
            pattern += literal("\x1b[0m");
        pattern += QLatin1Char(' ') + literal(text) + QLatin1Char('$');
        return QRegularExpression(pattern);
    };
    const QRegularExpression warningLine = linePattern("\x1b[33m", "[WARN ]", "x %1 %2");
    const QRegularExpression criticalLine = linePattern("\x1b[31m", "[CRIT ]", "second");

    QVERIFY2(warningLine.match(QString::fromLocal8Bit(run.lines.at(0))).hasMatch(), run.lines.at(0).constData());
    QVERIFY2(criticalLine.match(QString::fromLocal8Bit(run.lines.at(1))).hasMatch(), run.lines.at(1).constData());
    QCOMPARE(run.lines.at(0).contains('\x1b'), coloured);
    QCOMPARE(run.lines.at(1).contains('\x1b'), coloured);
}

void TestMessageHandler::fatalWritesItsLineAndAborts()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("TANDEMIX_COLOR_OUTPUT"));
    environment.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("0"));
    const ChildRun run = runSelf("fatal", environment);

    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QVERIFY(!run.lines.isEmpty());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] \\[FATAL\\] boom now$"))
                     .match(QString::fromLocal8Bit(run.lines.constFirst()))
                     .hasMatch(),
             run.lines.constFirst().constData());
}

// Without it, one short text in a script that no font shapes filled the log with a line for every
// family and size tried.
void TestMessageHandler::fontMatchingNoticesStayOnePerScript()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ChildRun run = runSelf("tamil", environment);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QList<QByteArray> notices;
    for (const QByteArray &line : run.lines) {
        if (line.contains("OpenType support missing"))
            notices << line;
    }
    // Where an installed font shapes Tamil for every request, Qt says nothing at all.
    QVERIFY2(notices.size() <= 1, notices.join('\n').constData());
    if (!notices.isEmpty())
        QVERIFY2(notices.constFirst().endsWith(", script 16"), notices.constFirst().constData());
}

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argc, argv);
    QCoreApplication app(argc, argv);
    TestMessageHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagehandler.moc"
