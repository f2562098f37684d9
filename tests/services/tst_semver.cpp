/*
 * Checks how version text is parsed and how two parsed versions are ordered. Qt Test runs parse
 * once for each row of parse_data, which pairs a text with its expected validity and prerelease
 * identifiers. precedenceChain needs no rows: it walks an ascending list and then tries single
 * pairs that the list does not cover.
 */
#include "services/semver.h"

#include <QTest>

class TestSemVer : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("prerelease");
        QTest::newRow("plain") << "1.2.3" << true << QStringList();
        QTest::newRow("leading v and blanks") << "  v1.2.3 " << true << QStringList();
        // Only the part between the hyphen and the plus is expected as prerelease, split at its
        // dots; "build.7" must not show up in the list.
        QTest::newRow("prerelease and build") << "1.2.3-rc.1+build.7" << true << QStringList{"rc", "1"};
        // This is 2^64 - 1, the largest value of an unsigned 64-bit number. The next row is one
        // higher and must be refused, not wrapped round to 0.
        QTest::newRow("largest number") << "18446744073709551615.0.0" << true << QStringList();
        QTest::newRow("number too large") << "18446744073709551616.0.0" << false << QStringList();
        QTest::newRow("upper-case V") << "V1.2.3" << false << QStringList();
        QTest::newRow("two numbers") << "1.2" << false << QStringList();
        QTest::newRow("leading zero") << "01.2.3" << false << QStringList();
        QTest::newRow("empty identifier") << "1.2.3-alpha..1" << false << QStringList();
        QTest::newRow("numeric identifier with zero") << "1.2.3-01" << false << QStringList();
        QTest::newRow("empty build") << "1.2.3+" << false << QStringList();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QStringList, prerelease);
        const SemVer version = SemVer::parse(text);
        QCOMPARE(version.valid, valid);
        QCOMPARE(version.prerelease, prerelease);
        // A rejected text must not leave a half-filled version: "1.2" starts with a good 1, yet
        // major has to be 0.
        if (!valid)
            QCOMPARE(version.major, 0u);
    }

    void precedenceChain()
    {
        const QStringList chain{"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                                "1.9.0",        "1.10.0",        "2.0.0"};
        // Eleven entries give ten neighbouring pairs. Each is compared both ways, so a compare
        // that ignores the order of its arguments fails.
        for (int i = 0; i + 1 < chain.size(); ++i) {
            const SemVer lower = SemVer::parse(chain.at(i));
            const SemVer higher = SemVer::parse(chain.at(i + 1));
            QVERIFY2(SemVer::compare(lower, higher) == -1, qPrintable(chain.at(i)));
            QVERIFY2(SemVer::compare(higher, lower) == 1, qPrintable(chain.at(i)));
        }
        // Numeric identifiers compare as numbers: 2 is below 10, although "10" sorts before "2" as
        // text.
        QCOMPARE(SemVer::compare(SemVer::parse("1.0.0-2"), SemVer::parse("1.0.0-10")), -1);
        QCOMPARE(SemVer::compare(SemVer::parse("1.0.0-2"), SemVer::parse("1.0.0-a")), -1);
        // Letters compare by ASCII code, where "B" (66) comes before "a" (97).
        QCOMPARE(SemVer::compare(SemVer::parse("1.0.0-Beta"), SemVer::parse("1.0.0-alpha")), -1);
        QCOMPARE(SemVer::compare(SemVer::parse("1.2.3+a"), SemVer::parse("1.2.3+b")), 0);
        // A default-constructed version equals another one but ranks below a parsed 0.0.0, so it
        // is not mistaken for version zero.
        QCOMPARE(SemVer::compare(SemVer(), SemVer()), 0);
        QCOMPARE(SemVer::compare(SemVer(), SemVer::parse("0.0.0")), -1);
        QCOMPARE(SemVer::compare(SemVer::parse("0.0.0"), SemVer()), 1);
    }
};

QTEST_GUILESS_MAIN(TestSemVer)
#include "tst_semver.moc"
