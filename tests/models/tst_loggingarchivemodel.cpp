// The logging archive model over hand-made group lists.
#include "models/loggingarchivemodel.h"

#include <QSignalSpy>
#include <QtTest>

// Each test builds its own model, fills it through setArchive and reads it back through the
// item-model interface, so no state passes from one test to the next.
class TestLoggingArchiveModel : public QObject
{
    Q_OBJECT

private slots:
    void exposesTheFourGroupKeys();
    void missingKeysAndNonMapsGiveInvalidValues();
    void everySetResetsTheModel();
};

void TestLoggingArchiveModel::exposesTheFourGroupKeys()
{
    LoggingArchiveModel model;
    QCOMPARE(model.rowCount(), 0);
    const QVariantList runs{QVariantMap{{QStringLiteral("runId"), QStringLiteral("r1")}}};
    model.setArchive({QVariantMap{{QStringLiteral("sessionId"), 4},
                                  {QStringLiteral("sessionName"), QStringLiteral("Bench")},
                                  {QStringLiteral("isOrphan"), false},
                                  {QStringLiteral("runs"), runs}},
                      QVariantMap{{QStringLiteral("sessionId"), -1},
                                  {QStringLiteral("sessionName"), QStringLiteral("Archived")},
                                  {QStringLiteral("isOrphan"), true},
                                  {QStringLiteral("runs"), QVariantList()}}});

    const QHash<int, QByteArray> roles = model.roleNames();
    // The role ids are written as plain numbers on purpose of the check: Qt::UserRole is 256, so
    // 257 is UserRole + 1, and reordering or renumbering the roles fails here.
    QCOMPARE(roles, (QHash<int, QByteArray>{{257, "sessionId"}, {258, "sessionName"}, {259, "isOrphan"}, {260, "runs"}}));
    QCOMPARE(model.rowCount(), 2);
    // A group row has no child rows: its runs are reached as one list value through role 260, not
    // as a subtree.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QCOMPARE(model.data(model.index(0), 257).toInt(), 4);
    QCOMPARE(model.data(model.index(0), 258).toString(), QStringLiteral("Bench"));
    QCOMPARE(model.data(model.index(0), 260).toList(), runs);
    QCOMPARE(model.data(model.index(1), 257).toInt(), -1);
    QCOMPARE(model.data(model.index(1), 259).toBool(), true);
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    // Only rows 0 and 1 exist, so index(2) is invalid; role 257 is a known one, which leaves the
    // row as the reason for the missing value.
    QVERIFY(!model.data(model.index(2), 257).isValid());
}

void TestLoggingArchiveModel::missingKeysAndNonMapsGiveInvalidValues()
{
    LoggingArchiveModel model;
    // An entry that is not a map still takes up a row, so row numbers keep matching positions in
    // the list passed in.
    model.setArchive({QVariantMap{{QStringLiteral("sessionId"), 7}}, QStringLiteral("not a map")});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), 257).toInt(), 7);
    QVERIFY(!model.data(model.index(0), 260).isValid());
    for (int role = 257; role <= 260; ++role)
        QVERIFY(!model.data(model.index(1), role).isValid());
}

void TestLoggingArchiveModel::everySetResetsTheModel()
{
    LoggingArchiveModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const QVariantList groups{QVariantMap{{QStringLiteral("sessionId"), 1}}};
    model.setArchive(groups);
    // Setting an equal list again is not skipped: this call, the one before and the empty list
    // after it give the three resets.
    model.setArchive(groups);
    model.setArchive({});
    QCOMPARE(resets.count(), 3);
    QCOMPARE(model.rowCount(), 0);
}

QTEST_MAIN(TestLoggingArchiveModel)
#include "tst_loggingarchivemodel.moc"
