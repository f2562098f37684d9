/*
 * Pins down the exact names and paths that recordings get on disk. The sanitizer runs over a table
 * of inputs and expected results; the directory and file name builders are checked with single
 * calls.
 */
#include "log/recordingpaths.h"

#include <QtTest>

class RecordingPathsTest : public QObject
{
    Q_OBJECT
private slots:
    void sanitizeInterfaceName_data();
    void sanitizeInterfaceName();
    void runDirectoryAndFileName();
};

void RecordingPathsTest::sanitizeInterfaceName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // The blank and the hash are neighbours and together become one underscore.
    QTest::addRow("blank and hash") << "Demo Sim #1" << "Demo_Sim_1";
    QTest::addRow("leading and trailing underscores") << "__x__" << "x";
    QTest::addRow("nothing safe left") << "#!" << "interface";
    QTest::addRow("empty") << "" << "interface";
    QTest::addRow("safe punctuation kept") << "a.b-c_d" << "a.b-c_d";
    QTest::addRow("path separators") << "../etc/passwd" << ".._etc_passwd";
    QTest::addRow("non-ASCII letters") << QString::fromUtf8("Pr\u00fcfstand \u2013 1") << "Pr_fstand_1";
    QTest::addRow("70 letters cut to 64") << QString(70, u'a') << QString(64, u'a');
    // The two blanks become one underscore, which makes 65 characters; the cut to 64 drops the b,
    // and the ends are not trimmed again.
    QTest::addRow("cut after trimming may end in underscore")
        << QString(63, u'a') + QStringLiteral("  b") << QString(63, u'a') + QStringLiteral("_");
}

void RecordingPathsTest::sanitizeInterfaceName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(Log::sanitizeInterfaceName(name), expected);
}

void RecordingPathsTest::runDirectoryAndFileName()
{
    QCOMPARE(Log::runDirectory(QStringLiteral("/data/logs"), QStringLiteral("5b0e")), QStringLiteral("/data/logs/sessions/5b0e"));
    // A base that already ends in a slash must not get a second one.
    QCOMPARE(Log::runDirectory(QStringLiteral("/data/logs/"), QStringLiteral("r")), QStringLiteral("/data/logs/sessions/r"));
    // The number is padded with zeros to three digits.
    QCOMPARE(Log::recordingFileName(QStringLiteral("Demo_Sim_1"), 0), QStringLiteral("Demo_Sim_1-000.tdmx"));
    QCOMPARE(Log::recordingFileName(QStringLiteral("x"), 42), QStringLiteral("x-042.tdmx"));
    QCOMPARE(Log::recordingFileName(QStringLiteral("x"), 999), QStringLiteral("x-999.tdmx"));
}

QTEST_GUILESS_MAIN(RecordingPathsTest)
#include "tst_recordingpaths.moc"
