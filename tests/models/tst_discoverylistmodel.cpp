/*
 * Tests a list model of discovered entries that are identified by key, shown through a label
 * filter and ticked for selection. Entries are fed in as variant maps, and the tests read the rows
 * back through the model's roles while spies count the signals. The filter hides entries without
 * dropping them or their ticks, so row numbers refer to what is shown while the selection covers
 * everything held. A model tester watches each test's model from its creation until it is taken
 * down.
 */
#include "models/discoverylistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a report as the model receives it. A null label or a time of 0 leaves its field out of
// the map, so the tests can also cover incomplete reports. The topic repeats the key.
QVariantMap item(const QString &key, const QString &label = QString(), qint64 lastSeenMs = 0)
{
    QVariantMap map{{QStringLiteral("key"), key}, {QStringLiteral("topic"), key}};
    if (!label.isNull())
        map.insert(QStringLiteral("label"), label);
    if (lastSeenMs)
        map.insert(QStringLiteral("lastSeenMs"), lastSeenMs);
    return map;
}

// Lists the keys row by row through the model's public interface, so hidden entries are missing
// and the order is the one a view would see.
QStringList shownKeys(const DiscoveryListModel &model)
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys.append(model.data(model.index(row, 0), DiscoveryListModel::KeyRole).toString());
    return keys;
}

} // namespace

class TestDiscoveryListModel : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_model = std::make_unique<DiscoveryListModel>();
        // Attached while the model is still empty, so the insertions and resets of the whole test
        // are checked for consistency.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // The tester observes the model and therefore goes first.
        m_tester.reset();
        m_model.reset();
    }

    // A second report with the same key updates the row in place: one dataChanged, no insertion,
    // new values in the roles. The tick is the user's and survives the update.
    void repeatedReportKeepsOneRowAndItsTick()
    {
        DiscoveryListModel &model = *m_model;
        model.upsertItem(item(QStringLiteral("a/t"), QStringLiteral("first"), 5));
        model.setSelected(0, true);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QVariantMap again = item(QStringLiteral("a/t"), QStringLiteral("second"), 9);
        again.insert(QStringLiteral("preview"), QStringLiteral("21.5"));
        again.insert(QStringLiteral("retained"), true);
        model.upsertItem(again);

        QCOMPARE(model.itemCount(), 1);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(dataChanged.size(), 1);
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(model.data(row, DiscoveryListModel::LabelRole).toString(), QStringLiteral("second"));
        QCOMPARE(model.data(row, DiscoveryListModel::PreviewRole).toString(), QStringLiteral("21.5"));
        QCOMPARE(model.data(row, DiscoveryListModel::LastSeenMsRole).toLongLong(), 9);
        QCOMPARE(model.data(row, DiscoveryListModel::SelectedRole).toBool(), true);
        QCOMPARE(model.data(row, DiscoveryListModel::RetainedRole).toBool(), true);
    }

    // An entry without a key cannot be identified and is ignored without a signal. A missing label
    // falls back to the key, and a missing retained flag reads false.
    void keyAndLabelRules()
    {
        DiscoveryListModel &model = *m_model;
        QSignalSpy countChanged(&model, &DiscoveryListModel::itemCountChanged);
        model.upsertItem(item(QString(), QStringLiteral("no key")));
        QCOMPARE(model.itemCount(), 0);
        QCOMPARE(countChanged.size(), 0);

        QVariantMap noLabel = item(QStringLiteral("plant/temp"));
        // A text that is no number must read as time 0 instead of keeping the entry out.
        noLabel.insert(QStringLiteral("lastSeenMs"), QStringLiteral("soon"));
        model.upsertItem(noLabel);
        QCOMPARE(model.data(model.index(0, 0), DiscoveryListModel::LabelRole).toString(), QStringLiteral("plant/temp"));
        QCOMPARE(model.data(model.index(0, 0), DiscoveryListModel::LastSeenMsRole).toLongLong(), 0);
        QCOMPARE(model.data(model.index(0, 0), DiscoveryListModel::RetainedRole).toBool(), false);
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        QCOMPARE(countChanged.size(), 1);
    }

    void filterMatchesLabelIgnoringCase()
    {
        DiscoveryListModel &model = *m_model;
        model.setFilterText(QStringLiteral("temp"));
        QSignalSpy countChanged(&model, &DiscoveryListModel::itemCountChanged);
        model.upsertItem(item(QStringLiteral("k1"), QStringLiteral("Boiler TEMP")));
        // The key contains the filter text but the label does not, so the entry is held and
        // hidden. It changes neither itemCount nor its signal, which both concern shown rows.
        model.upsertItem(item(QStringLiteral("temp/k2"), QStringLiteral("Pressure")));
        QCOMPARE(shownKeys(model), QStringList{QStringLiteral("k1")});
        QCOMPARE(model.itemCount(), 1);
        QCOMPARE(countChanged.size(), 1);

        // A hidden entry reported again stays hidden, a shown one stays shown.
        model.upsertItem(item(QStringLiteral("k1"), QStringLiteral("Boiler pressure")));
        model.upsertItem(item(QStringLiteral("temp/k2"), QStringLiteral("Temperature")));
        QCOMPARE(shownKeys(model), QStringList{QStringLiteral("k1")});

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Setting the same text again is no change, so there is no reset and the labels are not
        // matched anew. Clearing the text shows both entries in the order they arrived.
        model.setFilterText(QStringLiteral("temp"));
        QCOMPARE(reset.size(), 0);
        model.setFilterText(QString());
        QCOMPARE(reset.size(), 1);
        QCOMPARE(shownKeys(model), (QStringList{QStringLiteral("k1"), QStringLiteral("temp/k2")}));
    }

    // Selection acts on shown rows when it is changed, but is counted and returned over all
    // entries, including hidden ones.
    void selectionFollowsShownRows()
    {
        DiscoveryListModel &model = *m_model;
        model.upsertItem(item(QStringLiteral("a"), QStringLiteral("alpha")));
        model.upsertItem(item(QStringLiteral("b"), QStringLiteral("beta")));
        model.upsertItem(item(QStringLiteral("c"), QStringLiteral("alpine")));

        QSignalSpy selectedChanged(&model, &DiscoveryListModel::selectedCountChanged);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        model.setSelected(1, true);
        // Ticking a ticked row is no change. With rows 0 to 2 present, 3 and -1 are out of range,
        // so the four calls send one signal of each kind.
        model.setSelected(1, true);
        model.setSelected(3, true);
        model.setSelected(-1, true);
        QCOMPARE(selectedChanged.size(), 1);
        QCOMPARE(dataChanged.size(), 1);
        QCOMPARE(dataChanged.at(0).at(2).value<QList<int>>(), QList<int>{DiscoveryListModel::SelectedRole});

        // Hiding a ticked entry keeps it ticked and returned.
        model.setFilterText(QStringLiteral("ALP"));
        // ALP shows alpha and alpine. The ticked beta is hidden but still counted, and selectAll()
        // adds the two shown rows to make 3.
        QCOMPARE(model.selectedCount(), 1);
        model.selectAll();
        QCOMPARE(model.selectedCount(), 3);
        model.setFilterText(QStringLiteral("alpha"));
        // Just alpha is shown, so only its tick is taken away; b and c stay ticked while hidden.
        model.selectNone();
        QCOMPARE(model.selectedCount(), 2);

        const QVariantList selected = model.selectedItems();
        QCOMPARE(selected.size(), 2);
        // Returned maps also hold fields that were not reported, with their defaults: an empty
        // preview and a time of 0.
        const QVariantMap first = selected.at(0).toMap();
        QCOMPARE(first.value(QStringLiteral("key")).toString(), QStringLiteral("b"));
        QCOMPARE(first.value(QStringLiteral("topic")).toString(), QStringLiteral("b"));
        QCOMPARE(first.value(QStringLiteral("preview")).toString(), QString());
        QCOMPARE(first.value(QStringLiteral("lastSeenMs")).toLongLong(), 0);
        QCOMPARE(selected.at(1).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("c"));

        model.setFilterText(QStringLiteral("nothing"));
        selectedChanged.clear();
        dataChanged.clear();
        // With no row shown there is no range to report, so dataChanged stays silent, but
        // selectedCountChanged is still sent once.
        model.selectAll();
        QCOMPARE(dataChanged.size(), 0);
        QCOMPARE(selectedChanged.size(), 1);
    }

    // Removing entries shifts the positions of those behind them, so the lookup from key to
    // position has to be renewed. A later update would otherwise change the wrong entry.
    void removeByKeysKeepsIndexConsistent()
    {
        DiscoveryListModel &model = *m_model;
        for (const char *key : {"a", "b", "c", "d"})
            model.upsertItem(item(QString::fromLatin1(key)));

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy countChanged(&model, &DiscoveryListModel::itemCountChanged);
        QSignalSpy selectedChanged(&model, &DiscoveryListModel::selectedCountChanged);
        model.removeByKeys({});
        QCOMPARE(reset.size(), 0);

        // Several keys are removed in one reset, whatever their order. The unknown key is skipped,
        // and both count signals are sent once, although nothing was ticked.
        model.removeByKeys({QStringLiteral("b"), QStringLiteral("zzz"), QStringLiteral("a")});
        QCOMPARE(reset.size(), 1);
        QCOMPARE(countChanged.size(), 1);
        QCOMPARE(selectedChanged.size(), 1);
        QCOMPARE(shownKeys(model), (QStringList{QStringLiteral("c"), QStringLiteral("d")}));

        // An update behind the removed entries reaches the right one.
        model.upsertItem(item(QStringLiteral("d"), QStringLiteral("delta")));
        QCOMPARE(model.data(model.index(1, 0), DiscoveryListModel::LabelRole).toString(), QStringLiteral("delta"));
        QCOMPARE(model.data(model.index(0, 0), DiscoveryListModel::LabelRole).toString(), QStringLiteral("c"));

        // A list that is not empty resets the model and sends the count signal even if none of its
        // keys is found; an empty list returns without either.
        model.removeByKeys({QStringLiteral("missing")});
        QCOMPARE(reset.size(), 2);
        QCOMPARE(countChanged.size(), 2);

        // The filter hides both remaining entries before clear(). Emptying it afterwards must show
        // no rows, which proves that hidden entries were dropped too, while clear() itself leaves
        // the filter text alone.
        model.setFilterText(QStringLiteral("x"));
        model.clear();
        QCOMPARE(model.itemCount(), 0);
        QCOMPARE(model.filterText(), QStringLiteral("x"));
        model.setFilterText(QString());
        QCOMPARE(model.rowCount(), 0);
    }

private:
    std::unique_ptr<DiscoveryListModel> m_model;
    // Declared after the model, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

QTEST_GUILESS_MAIN(TestDiscoveryListModel)
#include "tst_discoverylistmodel.moc"
