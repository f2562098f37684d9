/*
 * Drives a SignalListModel directly, with no view attached, and checks its rows through roles,
 * through the maps it hands back and through the signals it emits. Rows enter by addSignal,
 * addSignalFromConfig or setSignalListFromVariant; the tests then edit, remove or clear them. Each
 * test builds its own model, so no state passes from one to the next. Several attach a
 * QAbstractItemModelTester, which fails the test if the model breaks the item model contract while
 * it changes. Expected warnings are announced just before the call that logs them.
 */
#include "models/signallistmodel.h"

#include "core/signalconfigmaps.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

class TestSignalListModel : public QObject
{
    Q_OBJECT

private:
    // Reads a role through index() and data(), as a view does. A row past the end may be asked
    // for: addSignalMakesCanonicalRows reads row 1 of a one-row model and expects an invalid
    // QVariant.
    static QVariant role(const SignalListModel &model, int row, int role)
    {
        return model.data(model.index(row, 0), role);
    }

    // Carries db, byteOffset and bit, for which updateSignalAt has no parameters. An edit that
    // rebuilt the row from its arguments alone would lose them, and the checks after the edit
    // would see that.
    static QVariantMap s7Uint16Map()
    {
        return {{QStringLiteral("name"), QStringLiteral("Speed")},
                {QStringLiteral("dataType"), QStringLiteral("uint16")},
                {QStringLiteral("unit"), QStringLiteral("rpm")},
                {QStringLiteral("db"), 10},
                {QStringLiteral("byteOffset"), 4},
                {QStringLiteral("bit"), 0}};
    }

private slots:
    // Pairs a stored type with the kind passed to the edit: 0 integer, 1 floating, 2 boolean. A
    // type that already belongs to the kind survives, so uint16 with 0 stays uint16. Otherwise the
    // kind's canonical type replaces it, so uint16 with 1 becomes float64.
    void editKeepsDataTypeUnlessKindChanges_data()
    {
        QTest::addColumn<QString>("storedType");
        QTest::addColumn<int>("valueKind");
        QTest::addColumn<QString>("expectedType");

        QTest::newRow("uint16 stays with integer kind") << "uint16" << 0 << "uint16";
        QTest::newRow("int8 stays with integer kind") << "int8" << 0 << "int8";
        QTest::newRow("float32 stays with floating kind") << "float32" << 1 << "float32";
        QTest::newRow("bool stays with boolean kind") << "bool" << 2 << "bool";
        QTest::newRow("uint16 becomes float64 as floating") << "uint16" << 1 << "float64";
        QTest::newRow("float32 becomes int32 as integer") << "float32" << 0 << "int32";
        QTest::newRow("uint8 becomes bool as boolean") << "uint8" << 2 << "bool";
        QTest::newRow("bool becomes int32 as integer") << "bool" << 0 << "int32";
        // A kind outside 0 to 2 is treated like 1. That keeps float32, which is floating already,
        // but turns int16 into float64.
        QTest::newRow("unknown kind counts as floating") << "float32" << 7 << "float32";
        QTest::newRow("unknown kind retypes an integer") << "int16" << 7 << "float64";
    }

    void editKeepsDataTypeUnlessKindChanges()
    {
        QFETCH(QString, storedType);
        QFETCH(int, valueKind);
        QFETCH(QString, expectedType);

        SignalListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVariantMap map = s7Uint16Map();
        // insert() overwrites the uint16 of the base map, so the rows differ in the type alone.
        map.insert(QStringLiteral("dataType"), storedType);
        model.addSignalFromConfig(map);

        // Made after the row was added, so the spies count only what the edit emits.
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy countChanged(&model, &SignalListModel::signalCountChanged);
        // The arguments are name, description, unit, kind, minimum and maximum. The empty
        // description comes back as a single space below.
        model.updateSignalAt(0, QStringLiteral("Speed 2"), QString(), QStringLiteral("1/min"), valueKind, -5, 5);

        QCOMPARE(role(model, 0, SignalListModel::DataTypeRole).toString(), expectedType);
        QCOMPARE(dataChanged.size(), 1);
        QCOMPARE(dataChanged.at(0).at(0).value<QModelIndex>().row(), 0);
        // The third argument of dataChanged is the list of changed roles. An empty list tells
        // views that any role may have changed, which suits an edit that replaces several fields
        // at once.
        QVERIFY(dataChanged.at(0).at(2).value<QList<int>>().isEmpty());
        // An edit leaves the number of rows alone, so the count must not be announced.
        QCOMPARE(countChanged.size(), 0);

        // The edit replaced the signal fields and kept the addressing.
        const QVariantMap stored = model.getSignalAt(0);
        QCOMPARE(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Speed 2"));
        QCOMPARE(stored.value(QStringLiteral("description")).toString(), QStringLiteral(" "));
        QCOMPARE(stored.value(QStringLiteral("unit")).toString(), QStringLiteral("1/min"));
        QCOMPARE(stored.value(QStringLiteral("minValue")).toDouble(), -5.0);
        QCOMPARE(stored.value(QStringLiteral("maxValue")).toDouble(), 5.0);
        QCOMPARE(stored.value(QStringLiteral("db")).toInt(), 10);
        QCOMPARE(stored.value(QStringLiteral("byteOffset")).toInt(), 4);
        QCOMPARE(stored.value(QStringLiteral("bit")).toInt(), 0);
    }

    // The edit passes kind 0, which uint16 already has, so the type must survive. The result is
    // read through getAllSignals(), whose elements are maps, where the test above uses
    // getSignalAt().
    void udpUint16KeepsTypeWhenUnitIsEdited()
    {
        SignalListModel model;
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("Flow")},
                                   {QStringLiteral("dataType"), QStringLiteral("uint16")},
                                   {QStringLiteral("byteOffset"), 2}});
        QCOMPARE(role(model, 0, SignalListModel::ByteOffsetRole).toInt(), 2);
        // This signal has a byte offset but no db. The absent part must read as an invalid
        // QVariant, not as 0, because 0 could be a real address.
        QVERIFY(!role(model, 0, SignalListModel::DbRole).isValid());

        model.updateSignalAt(0, QStringLiteral("Flow"), QStringLiteral("d"), QStringLiteral("l/min"), 0, 0, 100);
        const QVariantMap stored = model.getAllSignals().first().toMap();
        QCOMPARE(stored.value(QStringLiteral("dataType")).toString(), QStringLiteral("uint16"));
        // The map that went in had no valueKind; the one handed out carries it, as 0 for the
        // integer type.
        QCOMPARE(stored.value(QStringLiteral("valueKind")).toInt(), 0);
        QCOMPARE(stored.value(QStringLiteral("byteOffset")).toInt(), 2);
    }

    // shownKind is what ValueKindRole reports afterwards, not what was passed: 3 and -1 both give
    // float64 and therefore read back as 1.
    void addSignalMakesCanonicalRows_data()
    {
        QTest::addColumn<int>("valueKind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("shownKind");
        QTest::newRow("integer") << 0 << "int32" << 0;
        QTest::newRow("floating") << 1 << "float64" << 1;
        QTest::newRow("boolean") << 2 << "bool" << 2;
        QTest::newRow("unknown") << 3 << "float64" << 1;
        QTest::newRow("negative") << -1 << "float64" << 1;
    }

    // addSignal has no parameter for a data type, so the type follows from the kind alone. An
    // empty name is accepted here, whereas addSignalFromConfig turns a map without a name away.
    void addSignalMakesCanonicalRows()
    {
        QFETCH(int, valueKind);
        QFETCH(QString, type);
        QFETCH(int, shownKind);

        SignalListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy countChanged(&model, &SignalListModel::signalCountChanged);
        model.addSignal(QString(), QString(), QStringLiteral("V"), valueKind, 10, 1);

        QCOMPARE(model.signalCount(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(countChanged.size(), 1);
        QCOMPARE(role(model, 0, SignalListModel::SignalNameRole).toString(), QString());
        // addSignal stores an empty description as a single space, as updateSignalAt does.
        QCOMPARE(role(model, 0, SignalListModel::DescriptionRole).toString(), QStringLiteral(" "));
        QCOMPARE(role(model, 0, SignalListModel::DataTypeRole).toString(), type);
        QCOMPARE(role(model, 0, SignalListModel::ValueKindRole).toInt(), shownKind);
        // No range check: a minimum above the maximum is kept.
        QCOMPARE(role(model, 0, SignalListModel::MinValueRole).toDouble(), 10.0);
        QCOMPARE(role(model, 0, SignalListModel::MaxValueRole).toDouble(), 1.0);
        // Relies on the protocol roles being declared in one run from ByteOffsetRole to
        // UpdateRateMsRole; a role placed outside that run is not checked here. addSignal sets no
        // addressing, so each must be invalid. The role number is printed because the line alone
        // would not tell which one failed.
        for (int r = SignalListModel::ByteOffsetRole; r <= SignalListModel::UpdateRateMsRole; ++r)
            QVERIFY2(!role(model, 0, r).isValid(), qPrintable(QString::number(r)));
        // DisplayRole yields nothing even for a valid row, so a delegate has to ask for the
        // model's own roles.
        QVERIFY(!role(model, 0, Qt::DisplayRole).isValid());
        QVERIFY(!role(model, 1, SignalListModel::SignalNameRole).isValid());
    }

    // A description that is present in the map keeps its empty string, unlike in addSignal, while
    // a missing one becomes a single space. Blanks around the type name and its letter case do not
    // matter, and integer is accepted as a name for int32.
    void mapConversionRules()
    {
        SignalListModel model;
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("a")},
                                   {QStringLiteral("description"), QString()},
                                   {QStringLiteral("dataType"), QStringLiteral("  INTEGER ")}});
        // An unknown type name does not reject the signal. It falls back to float64, the type an
        // unknown kind gives too.
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("b")},
                                   {QStringLiteral("dataType"), QStringLiteral("nonsense")}});
        QCOMPARE(role(model, 0, SignalListModel::DescriptionRole).toString(), QString());
        QCOMPARE(role(model, 0, SignalListModel::DataTypeRole).toString(), QStringLiteral("int32"));
        QCOMPARE(role(model, 1, SignalListModel::DescriptionRole).toString(), QStringLiteral(" "));
        QCOMPARE(role(model, 1, SignalListModel::DataTypeRole).toString(), QStringLiteral("float64"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // Has to come before the call that warns. The text must match exactly, and the test fails
        // if the warning does not appear, so this line is a check as well.
        QTest::ignoreMessage(QtWarningMsg, "SignalListModel::addSignalFromConfig - failed to build signal for name: \"\"");
        model.addSignalFromConfig({{QStringLiteral("unit"), QStringLiteral("V")}});
        // The refused map leaves no trace: no insertion, and still the two rows from above.
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(model.signalCount(), 2);
    }

    // One model can hold signals of different protocols side by side. A part that a row's map did
    // not name reads as invalid, so the first row has no topic.
    void protocolRoles()
    {
        SignalListModel model;
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("can")},
                                   {QStringLiteral("messageId"), 291},
                                   {QStringLiteral("startBit"), 8},
                                   {QStringLiteral("length"), 16},
                                   {QStringLiteral("byteOrder"), QStringLiteral("little")},
                                   {QStringLiteral("factor"), 0.5},
                                   {QStringLiteral("offset"), -40.0}});
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("mqtt")},
                                   {QStringLiteral("topic"), QStringLiteral("plant/t")},
                                   {QStringLiteral("jsonPath"), QStringLiteral("$.v")}});
        QCOMPARE(role(model, 0, SignalListModel::MessageIdRole).toInt(), 291);
        QCOMPARE(role(model, 0, SignalListModel::LengthRole).toInt(), 16);
        QCOMPARE(role(model, 0, SignalListModel::ByteOrderRole).toString(), QStringLiteral("little"));
        QCOMPARE(role(model, 0, SignalListModel::OffsetRole).toDouble(), -40.0);
        QVERIFY(!role(model, 0, SignalListModel::TopicRole).isValid());
        QCOMPARE(role(model, 1, SignalListModel::TopicRole).toString(), QStringLiteral("plant/t"));
        QCOMPARE(role(model, 1, SignalListModel::JsonPathRole).toString(), QStringLiteral("$.v"));
        // QML delegates find roles by this spelling, in lower case throughout. A changed name
        // would break them without any compile error.
        QCOMPARE(model.roleNames().value(SignalListModel::UpdateRateMsRole), QByteArray("updateratems"));
    }

    // A list handed over as configurations, as the signal lists reach the pages, keeps every part
    // of each signal in its order, as a list of maps does.
    void replaceListTakesConfigurations()
    {
        SignalListModel model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QList<ComSignalConfig> configs{
                variantToComSignalConfig({{QStringLiteral("name"), QStringLiteral("mqtt")},
                                          {QStringLiteral("topic"), QStringLiteral("plant/t")},
                                          {QStringLiteral("jsonPath"), QStringLiteral("$.v")}}),
                variantToComSignalConfig({{QStringLiteral("name"), QStringLiteral("plain")},
                                          {QStringLiteral("unit"), QStringLiteral("V")}})};
        // The list travels in the QVariant as its own type, not as a QVariantList, so
        // setSignalListFromVariant has to recognise both forms. replaceListSkipsUnnamedElements
        // passes the other one.
        model.setSignalListFromVariant(QVariant::fromValue(ComSignalConfigList{configs}));
        QCOMPARE(model.signalCount(), 2);
        // Replacing the whole list is a single reset, not one insertion per signal.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(role(model, 0, SignalListModel::TopicRole).toString(), QStringLiteral("plant/t"));
        QCOMPARE(role(model, 0, SignalListModel::JsonPathRole).toString(), QStringLiteral("$.v"));
        QCOMPARE(role(model, 1, SignalListModel::UnitRole).toString(), QStringLiteral("V"));
        QVERIFY(model.hasSignalNamed(QStringLiteral("plain")));
    }

    // An element without a name is dropped with a warning and the others are still taken, so three
    // elements give two rows. The rows held before are discarded.
    void replaceListSkipsUnnamedElements()
    {
        SignalListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Gives the list something to replace; were the new signals appended instead, this name
        // would still be found at the end.
        model.addSignal(QStringLiteral("old"), QString(), QString(), 1, 0, 1);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy countChanged(&model, &SignalListModel::signalCountChanged);

        QTest::ignoreMessage(QtWarningMsg,
                             "SignalListModel::setSignalListFromVariant - failed to build signal for name: \"\"");
        model.setSignalListFromVariant(QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("x")}},
                                        QVariantMap{{QStringLiteral("unit"), QStringLiteral("V")}},
                                        QVariantMap{{QStringLiteral("name"), QStringLiteral("y")}}});
        QCOMPARE(model.signalCount(), 2);
        QCOMPARE(reset.size(), 1);
        // The count is announced once for the whole replacement, after which bindings see the
        // final number.
        QCOMPARE(countChanged.size(), 1);
        QVERIFY(model.hasSignalNamed(QStringLiteral("y")));
        // Names are matched with regard to case, so Y does not find y.
        QVERIFY(!model.hasSignalNamed(QStringLiteral("Y")));
        QVERIFY(!model.hasSignalNamed(QStringLiteral("old")));
    }

    // The names kept beside the rows follow every kind of edit; a name two rows share stays
    // taken until both are gone.
    void nameLookupsFollowEveryEdit()
    {
        SignalListModel model;
        // except is the row left out of the search, so that a row does not clash with its own
        // name; -1 leaves out none.
        const auto taken = [&](const char *name, int except) {
            return model.isNameTakenByOtherRow(QString::fromLatin1(name), except);
        };
        model.setSignalListFromVariant(QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("a")}},
                                        QVariantMap{{QStringLiteral("name"), QStringLiteral("b")}}});
        // A second b is accepted, since the model does not force names to be unique. The rows are
        // now a, b, b.
        model.addSignalFromConfig({{QStringLiteral("name"), QStringLiteral("b")}});
        QVERIFY(taken("a", -1));
        QVERIFY(!taken("a", 0));
        // Row 1 is left out, yet row 2 also holds b, so the name is taken. A plain set of names
        // could not answer this; the lookup has to know about both holders.
        QVERIFY(taken("b", 1));
        QVERIFY(!taken("c", -1));

        // Renaming row 0 has to release a and enter c. The rows are now c, b, b.
        model.updateSignalAt(0, QStringLiteral("c"), QString(), QString(), 1, 0, 1);
        QVERIFY(!model.hasSignalNamed(QStringLiteral("a")));
        QVERIFY(taken("c", 1));
        // Removes one of the two holders of b, so the name must remain known. The former row 2
        // moves up to row 1, and leaving that row out below excludes the last holder.
        model.removeSignalAt(1);
        QVERIFY(model.hasSignalNamed(QStringLiteral("b")));
        QVERIFY(!taken("b", 1));
        model.removeSignalAt(1);
        QVERIFY(!model.hasSignalNamed(QStringLiteral("b")));
        // Becomes row 1 behind c, so leaving out row 0 still finds it.
        model.addSignal(QStringLiteral("d"), QString(), QString(), 1, 0, 1);
        QVERIFY(taken("d", 0));
        // The name lookups have to be emptied together with the rows, or names without a row would
        // still be reported as taken.
        model.clear();
        QVERIFY(!model.hasSignalNamed(QStringLiteral("c")));
        QVERIFY(!taken("d", -1));
    }

    // With one row in the model, -1 and 1 are the nearest invalid indexes on either side. Both
    // must be refused with a warning, without a signal and without touching the row.
    void invalidIndexesChangeNothing()
    {
        SignalListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addSignal(QStringLiteral("a"), QString(), QString(), 0, 0, 1);
        QSignalSpy dataChanged(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        QTest::ignoreMessage(QtWarningMsg, "SignalListModel::removeSignalAt - invalid index: -1");
        model.removeSignalAt(-1);
        QTest::ignoreMessage(QtWarningMsg, "SignalListModel::removeSignalAt - invalid index: 1");
        model.removeSignalAt(1);
        QTest::ignoreMessage(QtWarningMsg, "SignalListModel::updateSignalAt - invalid index: 1");
        model.updateSignalAt(1, QStringLiteral("b"), QString(), QString(), 0, 0, 1);
        QCOMPARE(dataChanged.size(), 0);
        QCOMPARE(removed.size(), 0);
        // An empty map is the answer to a bad index, so a caller can test for it with isEmpty().
        QVERIFY(model.getSignalAt(1).isEmpty());
        QCOMPARE(model.signalCount(), 1);

        // The one valid index still works after the refusals, and removing it leaves the model
        // empty for the clear() below.
        model.removeSignalAt(0);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.signalCount(), 0);

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy countChanged(&model, &SignalListModel::signalCountChanged);
        // Clearing an empty model is not cut short: it still resets and announces the count, so
        // listeners can be notified although the number stayed 0.
        model.clear();
        QCOMPARE(reset.size(), 1);
        QCOMPARE(countChanged.size(), 1);
    }
};

// Nothing here needs a window system, so a QCoreApplication is enough. The moc output has to be
// included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSignalListModel)
#include "tst_signallistmodel.moc"
