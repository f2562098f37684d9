/*
 * Checks how a list model turns a map of interface names to signal lists into rows, and how one
 * signal is built from a map of its settings. The model tests feed updateInterfaces and read the
 * result back through data(), once from a QML script as well. The conversion test calls
 * dataSignalFromMap directly and runs once for each row of its data table. Each test builds its
 * own model or input, so no state passes between them.
 */
#include "models/cominterfacessignalsmodel.h"

#include "core/signalconfigmaps.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

class TestComInterfacesSignalsModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsFollowTheMap();
    void takesListsOfConfigurations();
    void signalFromMap_data();
    void signalFromMap();
    void qmlReadsTheSignals();
};

void TestComInterfacesSignalsModel::rowsFollowTheMap()
{
    ComInterfacesSignalsModel model;
    // Attached before the first update, so the tester sees the change signals of every later
    // update and reports a broken model contract as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The keys are given out of order and differ in case. The map sorts by character code,
    // capitals first, so the expected rows are Beta, alpha, beta. A value that is not a list still
    // gets a row, with no signals.
    model.updateInterfaces({{"beta", QVariantList{QVariantMap{{"name", "x"}}}},
                            {"Beta", QVariantList{}},
                            {"alpha", "not a list"}});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0), ComInterfacesSignalsModel::InterfaceNameRole).toString(), "Beta");
    QCOMPARE(model.data(model.index(1), ComInterfacesSignalsModel::InterfaceNameRole).toString(), "alpha");
    QCOMPARE(model.data(model.index(2), ComInterfacesSignalsModel::InterfaceNameRole).toString(), "beta");
    QVERIFY(model.data(model.index(0), ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>().isEmpty());
    QVERIFY(model.data(model.index(1), ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>().isEmpty());
    const auto signalList = model.data(model.index(2), ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>();
    // The size is compared first because a failed QCOMPARE leaves the function, and first() must
    // not be called on an empty list.
    QCOMPARE(signalList.size(), 1);
    QCOMPARE(signalList.first().name(), QStringLiteral("x"));
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QCOMPARE(model.roleNames().value(ComInterfacesSignalsModel::DataSignalsRole), QByteArray("datasignals"));

    // An empty map must remove the three rows left by the first update.
    model.updateInterfaces({});
    QCOMPARE(model.rowCount(), 0);
}

// Lists handed over as configurations, as the signal lists reach the pages, list their signals in
// their order beside lists of maps.
void TestComInterfacesSignalsModel::takesListsOfConfigurations()
{
    ComInterfacesSignalsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The names run b, a, so a model that sorted signals would fail here. Only the interfaces are
    // sorted, which puts Bench at row 0 and Rig at row 1.
    const QList<ComSignalConfig> configs{variantToComSignalConfig({{"name", "b"}, {"unit", "bar"}}),
                                         variantToComSignalConfig({{"name", "a"}})};
    model.updateInterfaces({{"Rig", QVariant::fromValue(ComSignalConfigList{configs})},
                            {"Bench", QVariantList{QVariantMap{{"name", "x"}}}}});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1), ComInterfacesSignalsModel::InterfaceNameRole).toString(), "Rig");
    const auto rig = model.data(model.index(1), ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>();
    QCOMPARE(rig.size(), 2);
    QCOMPARE(rig.at(0).name(), QStringLiteral("b"));
    QCOMPARE(rig.at(0).unit(), QStringLiteral("bar"));
    QCOMPARE(rig.at(1).name(), QStringLiteral("a"));
    QCOMPARE(model.data(model.index(0), ComInterfacesSignalsModel::DataSignalsRole).value<QList<DataSignal>>().size(), 1);
}

void TestComInterfacesSignalsModel::signalFromMap_data()
{
    // The values streamed into each row below must match these columns in order and type.
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<DataType>("dataType");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<double>("maxValue");

    // A missing description becomes a single blank, while one given as an empty string stays
    // empty, as the next row shows.
    QTest::addRow("name only") << QVariantMap{{"name", "n"}} << "n" << " " << "" << DataType::Float64 << 0.0 << 0.0;
    QTest::addRow("empty description stays empty")
        << QVariantMap{{"name", "n"}, {"description", ""}} << "n" << "" << "" << DataType::Float64 << 0.0 << 0.0;
    // The type name is matched after trimming and without regard to case, and limits may be
    // numbers or numeric text: "7.5" gives 7.5.
    QTest::addRow("integer in any case with blanks")
        << QVariantMap{{"dataType", "  InTeGer "}, {"unit", "V"}, {"minValue", -2}, {"maxValue", "7.5"}} << ""
        << " " << "V" << DataType::Int32 << -2.0 << 7.5;
    QTest::addRow("S7 word is not known here")
        << QVariantMap{{"dataType", "word"}} << "" << " " << "" << DataType::Float64 << 0.0 << 0.0;
    // Limits that cannot be converted fall back to 0.0, the same value as missing ones.
    QTest::addRow("limits that are no number")
        << QVariantMap{{"minValue", "low"}, {"maxValue", QVariantList{}}} << "" << " " << "" << DataType::Float64
        << 0.0 << 0.0;
    QTest::addRow("empty map") << QVariantMap{} << "" << " " << "" << DataType::Float64 << 0.0 << 0.0;
}

void TestComInterfacesSignalsModel::signalFromMap()
{
    QFETCH(QVariantMap, map);
    const std::optional<DataSignal> signal = dataSignalFromMap(map);
    // Even the empty map must yield a signal, and the optional has to hold one before the lines
    // below dereference it.
    QVERIFY(signal);
    QTEST(signal->name(), "name");
    QTEST(signal->description(), "description");
    QTEST(signal->unit(), "unit");
    QTEST(signal->dataType(), "dataType");
    QTEST(signal->minValue(), "minValue");
    QTEST(signal->maxValue(), "maxValue");
}

void TestComInterfacesSignalsModel::qmlReadsTheSignals()
{
    ComInterfacesSignalsModel model;
    model.updateInterfaces({{"A", QVariantList{QVariantMap{{"name", "x"}, {"unit", "bar"}, {"maxValue", 9}}}}});
    QQmlEngine engine;
    // Set before create(), since the bindings look up sourceModel while the object is built. The
    // model is declared ahead of the engine and so outlives it.
    engine.rootContext()->setContextProperty("sourceModel", &model);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            property var list: sourceModel.data(sourceModel.index(0, 0), 258)
            property string text: list[0].name + " " + list[0].unit + " " + list[0].maxValue + " " + list.length
        })", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("text").toString(), QStringLiteral("x bar 9 1"));
}

QTEST_MAIN(TestComInterfacesSignalsModel)
#include "tst_cominterfacessignalsmodel.moc"
