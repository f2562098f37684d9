// The interface state model over the real communication manager and simulated plug-in.
#include "com/commanager.h"
#include "models/cominterfacesstatemodel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

// The manager is a process-wide singleton, so instances made by one test would still exist in the
// next. Each test therefore starts from the loaded plug-in checked in init() and relies on
// cleanup() having emptied the manager. Most tests emit the manager's stateChanged() themselves to
// put an instance into a state without a real connection.
class TestComInterfacesStateModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Runs after each test function and each data row, also when a check has failed, so the row
    // counts expected by the next test start at zero.
    void cleanup();
    void startsEmptyWithoutInstances();
    void followsTheManagersInstances();
    void countsConnectedInstances();
    void aModelMadeAfterAConnectShowsItConnected();
    void showsStateTexts_data();
    void showsStateTexts();

private:
    Com::ComManager &manager() { return Com::ComManager::instance(); }
};

// QTRY_VERIFY2 keeps the event loop running while it polls. A plain check could run before the
// names are published and fail on the first test.
void TestComInterfacesStateModel::init()
{
    // The plug-in type names are published from the event loop once loading has finished.
    QTRY_VERIFY2(manager().comInterfaceNames().contains(QStringLiteral("Simulated")),
                  "the simulated plug-in must be loaded from the plugins folder");
}

void TestComInterfacesStateModel::cleanup()
{
    // An instance really connected (also by a test that failed half-way) is removable once idle.
    manager().disconnectAll();
    // Disconnecting ends through the event loop, so the wait has to process events. On a timeout
    // the macro returns from cleanup() and the removal below is skipped.
    QTRY_VERIFY_WITH_TIMEOUT(!manager().anyInterfaceIsBusy(), 10000);
    for (const QString &name : manager().activeComInterfaceNames()) {
        emit manager().stateChanged(name, Enums::ComState::DisConnected);
        manager().removeComInterface(name);
    }
}

void TestComInterfacesStateModel::startsEmptyWithoutInstances()
{
    ComInterfacesStateModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.connectedCount(), 0);
}

// Covers both ways a model gets its rows: following the manager's changes while it exists, and
// reading the present instances when it is constructed.
void TestComInterfacesStateModel::followsTheManagersInstances()
{
    ComInterfacesStateModel model;
    // The tester listens to the model's signals for the rest of the test and turns a broken insert
    // or remove sequence into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy count(&model, &ComInterfacesStateModel::countChanged);

    // B is created before A so that the order of creation differs from the order by name, which
    // tells the two models below apart.
    QVERIFY(manager().createComInterface(QStringLiteral("B"), QStringLiteral("Simulated")).isSuccess());
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(manager().createComInterface(QStringLiteral("A"), QStringLiteral("Simulated")).isSuccess());
    QCOMPARE(model.rowCount(), 2);
    // Rows that stay keep their place; new ones are appended.
    QCOMPARE(model.index(0).data(ComInterfacesStateModel::NameRole).toString(), QStringLiteral("B"));
    QCOMPARE(model.index(1).data(ComInterfacesStateModel::NameRole).toString(), QStringLiteral("A"));
    QCOMPARE(count.count(), 2);

    // A model made later starts with the manager's instances, in the states it holds for them.
    ComInterfacesStateModel later;
    QCOMPARE(later.rowCount(), 2);
    // The later model lists A first although B was created first, so row numbers are not
    // comparable between models. Look an instance up by NameRole.
    QCOMPARE(later.index(0).data(ComInterfacesStateModel::NameRole).toString(), QStringLiteral("A"));
    QCOMPARE(later.index(0).data(ComInterfacesStateModel::ComStateStrRole).toString(), QStringLiteral("Disconnected"));

    QVERIFY(manager().removeComInterface(QStringLiteral("B")).isSuccess());
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0).data(ComInterfacesStateModel::NameRole).toString(), QStringLiteral("A"));
    // Two creations and one removal make three notifications; building the second model added
    // none.
    QCOMPARE(count.count(), 3);
    // Roles the model does not serve, and rows beyond the end such as 5 of 1, give an invalid
    // QVariant rather than an empty text.
    QVERIFY(!model.index(0).data(Qt::DisplayRole).isValid());
    QVERIFY(!model.index(5).data(ComInterfacesStateModel::NameRole).isValid());
}

// Follows connectedCount through a connect, a loss and a removal, and checks that its signal comes
// with a change of the number, not with each change of state.
void TestComInterfacesStateModel::countsConnectedInstances()
{
    ComInterfacesStateModel model;
    QVERIFY(manager().createComInterface(QStringLiteral("A"), QStringLiteral("Simulated")).isSuccess());
    QSignalSpy connected(&model, &ComInterfacesStateModel::connectedCountChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    emit manager().stateChanged(QStringLiteral("A"), Enums::ComState::Connected);
    QCOMPARE(model.connectedCount(), 1);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(changed.count(), 1);
    const QModelIndex row = model.index(0);
    QCOMPARE(row.data(ComInterfacesStateModel::ComStateRole).value<Enums::ComState>(), Enums::ComState::Connected);
    QCOMPARE(row.data(ComInterfacesStateModel::IsConnectedRole).toBool(), true);

    // A state for a name without a row changes nothing: no row is added, and neither the count nor
    // dataChanged moves.
    emit manager().stateChanged(QStringLiteral("Unknown instance"), Enums::ComState::Connected);
    QCOMPARE(model.connectedCount(), 1);
    QCOMPARE(changed.count(), 1);

    emit manager().stateChanged(QStringLiteral("A"), Enums::ComState::ConnectionLost);
    // Going from lost to failed changes the row but not the count, which is already 0. That is why
    // dataChanged reaches 3 while connectedCountChanged stops at 2.
    emit manager().stateChanged(QStringLiteral("A"), Enums::ComState::ConnectError);
    QCOMPARE(model.connectedCount(), 0);
    QCOMPARE(connected.count(), 2);
    QCOMPARE(changed.count(), 3);

    // The manager only refuses removal for states its plug-in reported, so a state announced
    // here leaves the instance removable: its row and its connected count go with it.
    emit manager().stateChanged(QStringLiteral("A"), Enums::ComState::Connected);
    QCOMPARE(model.connectedCount(), 1);
    QSignalSpy count(&model, &ComInterfacesStateModel::countChanged);
    QVERIFY(manager().removeComInterface(QStringLiteral("A")).isSuccess());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(count.count(), 1);
    QCOMPARE(model.connectedCount(), 0);
    // The four notifications are 0 to 1, 1 to 0, 0 to 1, and 1 to 0 again when the connected row
    // is removed.
    QCOMPARE(connected.count(), 4);
}

// The store that holds the model may be made after an interface connected (a window opened while
// the core already runs): the interface shows connected in it as in a model made before.
void TestComInterfacesStateModel::aModelMadeAfterAConnectShowsItConnected()
{
    ComInterfacesStateModel before;
    // The instance is not created explicitly here. The single row both models show comes from
    // setting the signals and connecting under the name A.
    manager().setSignalList(QStringLiteral("A"), manager().getDefaultSignals(QStringLiteral("Simulated")));
    manager().connectInterface({{QStringLiteral("mode"), QStringLiteral("Realistic")}}, QStringLiteral("A"),
                               QStringLiteral("Simulated"));
    // The connection is established while the event loop runs, and the later model must not be
    // built before that, or it would not test a connect that lies in the past.
    QTRY_COMPARE(manager().comState(QStringLiteral("A")), Enums::ComState::Connected);

    ComInterfacesStateModel later;
    // The first model learned the state from signals and the second from the manager at
    // construction; both must end with the same row and count.
    for (const ComInterfacesStateModel *model : {&before, &later}) {
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0).data(ComInterfacesStateModel::ComStateStrRole).toString(), QStringLiteral("Connected"));
        QCOMPARE(model->connectedCount(), 1);
    }
}

// The states are given as plain numbers, which also pins the numeric values of the enumeration:
// reordering it would break these rows.
void TestComInterfacesStateModel::showsStateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addRow("disconnected") << 0 << QStringLiteral("Disconnected");
    QTest::addRow("connecting") << 1 << QStringLiteral("Connecting");
    QTest::addRow("connected") << 2 << QStringLiteral("Connected");
    QTest::addRow("disconnecting") << 3 << QStringLiteral("Disconnecting");
    QTest::addRow("connect error") << 4 << QStringLiteral("Connection failed...");
    QTest::addRow("not receiving data") << 5 << QStringLiteral("Not receiving data!");
    QTest::addRow("connection lost") << 6 << QStringLiteral("Connection lost!");
    QTest::addRow("waiting for data") << 7 << QStringLiteral("Waiting for data...");
    QTest::addRow("reconnecting") << 8 << QStringLiteral("Reconnecting...");
    // No enumerator has the value 42, so this row exercises the fallback text.
    QTest::addRow("outside the enumeration") << 42 << QStringLiteral("Unknown");
}

void TestComInterfacesStateModel::showsStateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    ComInterfacesStateModel model;
    QVERIFY(manager().createComInterface(QStringLiteral("A"), QStringLiteral("Simulated")).isSuccess());
    emit manager().stateChanged(QStringLiteral("A"), Enums::ComState(state));
    QCOMPARE(model.index(0).data(ComInterfacesStateModel::ComStateStrRole).toString(), text);
    // Just value 2 counts as connected. States such as 5 and 7, which concern missing data, report
    // false.
    QCOMPARE(model.index(0).data(ComInterfacesStateModel::IsConnectedRole).toBool(), state == 2);
}

QTEST_GUILESS_MAIN(TestComInterfacesStateModel)
#include "tst_cominterfacesstatemodel.moc"
