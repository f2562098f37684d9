/*
 * Checks how the settings registry sorts, refuses, finds and removes page descriptors, and when
 * the shell state signals a new selection. The cases build their own registry or state on the
 * stack, so no rows carry over from one to the next. page() makes a complete descriptor, and a
 * case changes the field it is about before registering it. What was registered is then read back
 * through the model's rows and roles, with ids() turning the row order into a list to compare.
 */
#include "app/settingsregistry.h"

#include <QAbstractItemModelTester>
#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id also goes into the URL, so a descriptor with an empty id still has a URL and is refused
// for its id alone. Order 100 is also what a default descriptor has, as later cases show.
SettingsPageDescriptor page(const QString &section, const QString &id, const QString &title, int order = 100,
                            bool preview = false)
{
    SettingsPageDescriptor descriptor;
    descriptor.section = section;
    descriptor.id = id;
    descriptor.title = title;
    descriptor.pageUrl = QUrl(QStringLiteral("qrc:/views/%1.qml").arg(id));
    descriptor.order = order;
    descriptor.preview = preview;
    return descriptor;
}

QStringList ids(const SettingsRegistry &registry)
{
    QStringList result;
    for (int row = 0; row < registry.rowCount(); ++row)
        result.append(registry.data(registry.index(row, 0), SettingsRegistry::IdRole).toString());
    return result;
}

} // namespace

class TestSettingsRegistry : public QObject
{
    Q_OBJECT

private slots:
    void storesAreNeverCollectedByTheEngine()
    {
        // A page hands a process-wide service to QML; the engine must not take it for its own.
        QObject store;
        // Marked as the engine's own first, so that CppOwnership below can only come from
        // registerPage(). Under JavaScript ownership the garbage collector could delete an object
        // that C++ still uses.
        QJSEngine::setObjectOwnership(&store, QJSEngine::JavaScriptOwnership);
        SettingsRegistry registry;
        SettingsPageDescriptor descriptor = page("Core", "owned", "Owned");
        descriptor.store = &store;
        registry.registerPage(descriptor);
        QCOMPARE(QJSEngine::objectOwnership(&store), QJSEngine::CppOwnership);
    }

    void sortOrder_data()
    {
        QTest::addColumn<QList<SettingsPageDescriptor>>("pages");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("sections");

        // The section decides first: the Core page leads with order 900, though the others have
        // order 1.
        QTest::newRow("section rank before order")
                << QList<SettingsPageDescriptor>{page("Modules", "m", "M", 1), page("Core", "c", "C", 900),
                                                 page("Advanced", "a", "A", 1), page("Plugins", "p", "P", 1)}
                << QStringList{"c", "m", "p", "a"} << QStringList{"Core", "Modules", "Plugins", "Advanced"};
        // Section names are matched with case, so core ranks with Other, behind Advanced, in spite
        // of its order 1 against 500.
        QTest::newRow("lower-case section sorts as Other")
                << QList<SettingsPageDescriptor>{page("core", "lc", "X", 1), page("Advanced", "a", "A", 500)}
                << QStringList{"a", "lc"} << QStringList{"Advanced", "core"};
        // Extras shares the rank of Other, so the orders 100, 150 and 200 mix the two sections.
        // sections() names a section once, at its first row, so Other is not repeated after
        // Extras.
        QTest::newRow("unknown section by order among Other")
                << QList<SettingsPageDescriptor>{page("Other", "o1", "O1", 100), page("Other", "o2", "O2", 200),
                                                 page("Extras", "e", "E", 150)}
                << QStringList{"o1", "e", "o2"} << QStringList{"Other", "Extras"};
        QTest::newRow("title ignoring case")
                << QList<SettingsPageDescriptor>{page("Core", "u", "updates"), page("Core", "a", "Appearance")}
                << QStringList{"a", "u"} << QStringList{"Core"};
        // With case ignored the three titles are equal, and the pages must stay as registered;
        // compared with case, SAME would come first.
        QTest::newRow("equal titles keep registration order")
                << QList<SettingsPageDescriptor>{page("Core", "x1", "Same"), page("Core", "x2", "SAME"),
                                                 page("Core", "x3", "same")}
                << QStringList{"x1", "x2", "x3"} << QStringList{"Core"};
    }

    void sortOrder()
    {
        QFETCH(QList<SettingsPageDescriptor>, pages);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, sections);
        SettingsRegistry registry;
        QAbstractItemModelTester tester(&registry, QAbstractItemModelTester::FailureReportingMode::QtTest);
        registry.registerPages(pages);
        QCOMPARE(ids(registry), expected);
        QCOMPARE(registry.sections(), sections);
    }

    void refusals()
    {
        SettingsRegistry registry;
        QSignalSpy registered(&registry, &SettingsRegistry::pageRegistered);
        QSignalSpy inserted(&registry, &QAbstractItemModel::rowsInserted);

        SettingsPageDescriptor noId = page("Core", "", "T");
        // One call covers one message, so each refusal needs its own, placed before the
        // registration that warns.
        QTest::ignoreMessage(QtWarningMsg, "SettingsRegistry: refusing to register invalid descriptor");
        registry.registerPage(noId);
        SettingsPageDescriptor noUrl = page("Core", "x", "T");
        noUrl.pageUrl = QUrl();
        QTest::ignoreMessage(QtWarningMsg, "SettingsRegistry: refusing to register invalid descriptor");
        registry.registerPage(noUrl);

        registry.registerPage(page("Core", "updates", "First"));
        QTest::ignoreMessage(QtWarningMsg, "SettingsRegistry: page id 'updates' already registered");
        registry.registerPage(page("Core", "updates", "Second"));
        // The second page with the same id is dropped and does not overwrite the first. Of four
        // tries, one adds a row and signals.
        QCOMPARE(registry.rowCount(), 1);
        QCOMPARE(registry.pageById(QStringLiteral("updates")).title, QStringLiteral("First"));
        QCOMPARE(registered.size(), 1);
        QCOMPARE(inserted.size(), 1);
    }

    void lookupsAndRemoval()
    {
        SettingsRegistry registry;
        QAbstractItemModelTester tester(&registry, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(registry.firstPageId(), QString());
        registry.registerPage(page("Core", "p1", "A", 100, true));
        registry.registerPage(page("Core", "p2", "B", 100, true));
        QCOMPARE(registry.firstPageId(), QStringLiteral("p1"));
        registry.registerPage(page("Modules", "real", "R"));
        // With previews alone the first row was the answer. A page that is not a preview wins over
        // them, even from row 2, behind both Core pages.
        QCOMPARE(registry.firstPageId(), QStringLiteral("real"));

        // An unknown id yields a default descriptor rather than an error; the empty URL, or an
        // index of -1, tells the caller.
        const SettingsPageDescriptor missing = registry.pageById(QStringLiteral("nope"));
        QCOMPARE(missing.order, 100);
        QVERIFY(missing.pageUrl.isEmpty());
        QCOMPARE(registry.indexOfPage(QStringLiteral("nope")), -1);
        QVERIFY(!registry.data(registry.index(0, 0), Qt::DisplayRole).isValid());
        QCOMPARE(registry.data(registry.index(2, 0), SettingsRegistry::DescriptorRole)
                         .value<SettingsPageDescriptor>()
                         .id,
                 QStringLiteral("real"));

        QSignalSpy unregistered(&registry, &SettingsRegistry::pageUnregistered);
        QVERIFY(!registry.unregisterPage(QStringLiteral("nope")));
        QCOMPARE(unregistered.size(), 0);
        // Starts at -1, which is no row count, so a signal that never came would show. The slot
        // finds 2 of the 3 rows: the row is gone before pageUnregistered is sent.
        int rowsWhenNotified = -1;
        connect(&registry, &SettingsRegistry::pageUnregistered, this, [&] { rowsWhenNotified = registry.rowCount(); });
        QVERIFY(registry.unregisterPage(QStringLiteral("p1")));
        QCOMPARE(rowsWhenNotified, 2);
        QCOMPARE(unregistered.first().first().toString(), QStringLiteral("p1"));
    }

    void shellState()
    {
        SettingsShellState state;
        QSignalSpy idChanged(&state, &SettingsShellState::selectedPageIdChanged);
        QSignalSpy descriptorChanged(&state, &SettingsShellState::selectedDescriptorChanged);
        QCOMPARE(state.selectedDescriptor().order, 100);
        state.setSelectedPageId(QStringLiteral("a"));
        state.setSelectedPageId(QStringLiteral("a"));
        state.setSelectedDescriptor(page("Core", "a", "A"));
        state.setSelectedDescriptor(page("Core", "a", "A"));
        // The id setter ignores an equal value, while the descriptor setter signals on both calls,
        // even for a descriptor with the same fields.
        QCOMPARE(idChanged.size(), 1);
        QCOMPARE(descriptorChanged.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSettingsRegistry)
#include "tst_settingsregistry.moc"
