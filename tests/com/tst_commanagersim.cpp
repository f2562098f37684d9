#include "com/commanager.h"
#include "core/metatypes.h"
#include "tests/support/pluginfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Com::ComManager;
using State = Enums::ComState;

// The real simulated plug-in, loaded by the real manager from a plugins folder.
class ComManagerSimTest : public QObject
{
    Q_OBJECT

private:
    PluginFolder m_folder;

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        QVERIFY(m_folder.addProgramPlugin(QStringLiteral("comsim.so")));
    }

    void connectDeliverAndDisconnect()
    {
        ComManager manager(m_folder.root());
        QTRY_COMPARE(manager.comInterfaceNames(), QStringList({"Simulated"}));
        QSignalSpy batches(&manager, &ComManager::batchReceived);
        QSignalSpy values(&manager, &ComManager::dataReceived);

        manager.setSignalList("Demo", manager.getDefaultSignals("Simulated"));
        manager.connectInterface({{"mode", "Realistic"}}, "Demo", "Simulated");
        QTRY_COMPARE(manager.comState("Demo"), State::Connected);
        QTRY_VERIFY(batches.size() >= 3);
        QVERIFY(values.size() >= batches.size());
        QVERIFY(!manager.signalLists().value("Demo").isEmpty());

        QSignalSpy done(&manager, &ComManager::allInterfacesDisconnected);
        manager.disconnectAll();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(manager.comState("Demo"), State::DisConnected);
        QVERIFY(!manager.anyInterfaceIsBusy());
        QVERIFY(manager.removeComInterface("Demo"));
    }

    // Quitting right after a connect: the connect is still on its way to the plug-in's thread and no
    // state has been reported, yet disconnectAll must wait until the instance is really idle.
    void disconnectAllWaitsForAConnectStillInFlight()
    {
        ComManager manager(m_folder.root());
        QSignalSpy done(&manager, &ComManager::allInterfacesDisconnected);
        QSignalSpy states(&manager, &ComManager::stateChanged);
        manager.setSignalList("Demo", manager.getDefaultSignals("Simulated"));
        manager.connectInterface({{"mode", "Realistic"}}, "Demo", "Simulated");
        QCOMPARE(manager.comState("Demo"), State::Connecting); // what the views were sent; nothing relayed yet
        manager.disconnectAll();
        QCOMPARE(done.size(), 0);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(manager.comState("Demo"), State::DisConnected);
        QVERIFY(!manager.anyInterfaceIsBusy());
        QCOMPARE(states.constLast().at(1).value<State>(), State::DisConnected); // nothing came after "done"
    }
};

QTEST_GUILESS_MAIN(ComManagerSimTest)
#include "tst_commanagersim.moc"
