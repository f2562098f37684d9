#include <QStandardPaths>
#include <QtTest>

// Every test runs in throw-away XDG folders: writable locations must never be the user's own.
class HarnessTest : public QObject
{
    Q_OBJECT
private slots:
    void writableLocationsAreScratch()
    {
        const QByteArray scratch = qgetenv("TANDEMIX_TEST_SCRATCH");
        QVERIFY(!scratch.isEmpty());
        QStandardPaths::setTestModeEnabled(false);
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(QString::fromLocal8Bit(scratch)));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(QString::fromLocal8Bit(scratch)));
    }
};

QTEST_GUILESS_MAIN(HarnessTest)
#include "tst_harness.moc"
