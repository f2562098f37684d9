/*
 * Checks two things that must agree: the static mapping from a signal number to a four-cell bar
 * string, and the table a freshly built model offers. The mapping runs as a data-driven test
 * around its thresholds; the table test then walks every row through its roles and compares each
 * row's bars with what the mapping gives for that row's signal.
 */
#include "models/wifinetworkmodel.h"

#include <QAbstractItemModelTester>
#include <QTest>

class TestWifiNetworkModel : public QObject
{
    Q_OBJECT

private slots:
    void signalBars_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("bars");
        // The cases sit on both sides of each step: 79 and 80 for the fourth bar, 54 and 55 for
        // the third, 29 and 30 for the second, 0 and 1 for the first. A negative signal shows no
        // bar, like 0.
        QTest::newRow("100") << 100 << QStringLiteral("\u2582\u2584\u2586\u2588");
        QTest::newRow("80") << 80 << QStringLiteral("\u2582\u2584\u2586\u2588");
        QTest::newRow("79") << 79 << QStringLiteral("\u2582\u2584\u2586_");
        QTest::newRow("55") << 55 << QStringLiteral("\u2582\u2584\u2586_");
        QTest::newRow("54") << 54 << QStringLiteral("\u2582\u2584__");
        QTest::newRow("30") << 30 << QStringLiteral("\u2582\u2584__");
        QTest::newRow("29") << 29 << QStringLiteral("\u2582___");
        QTest::newRow("1") << 1 << QStringLiteral("\u2582___");
        QTest::newRow("0") << 0 << QStringLiteral("____");
        QTest::newRow("-5") << -5 << QStringLiteral("____");
    }

    void signalBars()
    {
        QFETCH(int, signal);
        QFETCH(QString, bars);
        QCOMPARE(WifiNetworkModel::signalBars(signal), bars);
    }

    void tableShape()
    {
        WifiNetworkModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 16);
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        // Row 16 is one past the last of the 16 rows.
        QVERIFY(!model.data(model.index(16, 0), WifiNetworkModel::SsidRole).isValid());
        QVERIFY(!model.data(model.index(0, 0), 267).isValid());
        QVERIFY(!model.data(model.index(0, 0), 256).isValid());

        bool sawHiddenName = false;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, 0);
            const int signal = model.data(index, WifiNetworkModel::SignalRole).toInt();
            QCOMPARE(model.data(index, WifiNetworkModel::BarsRole).toString(), WifiNetworkModel::signalBars(signal));
            QVERIFY(model.data(index, WifiNetworkModel::BssidRole).toString().contains(
                    QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"))));
            QVERIFY(!model.data(index, WifiNetworkModel::SsidRole).toString().isEmpty());
            // Which row carries "--" is left open, so the flag gathers over the whole loop.
            sawHiddenName |= model.data(index, WifiNetworkModel::SsidRole).toString() == QStringLiteral("--");
        }
        QVERIFY(sawHiddenName);
        QCOMPARE(model.roleNames().value(WifiNetworkModel::BarsRole), QByteArray("bars"));
    }
};

QTEST_GUILESS_MAIN(TestWifiNetworkModel)
#include "tst_wifinetworkmodel.moc"
