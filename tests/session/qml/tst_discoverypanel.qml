import QtQuick
import QtTest
import TestSupport
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.commonstores 1.0 as TmStores
import apps.session
import SessionTest
import "SessionTestUtils.js" as Utils

// Signal discovery of an MQTT interface on the COM page, against the real core and a private
// mosquitto broker.
TestCase {
    id: testCase
    name: "DiscoveryPanel"
    width: 1400
    height: 900
    visible: true
    when: windowShown

    property int activeId: -1

    MqttBroker {
        id: broker
    }

    Component {
        id: mainComponent
        Main {
            width: testCase.width
            height: testCase.height
        }
    }

    function initTestCase() {
        TmUtils.WindowContext.updateDimensions(width, height)
        Backend.tryInitialize()
        verify(Backend.initialized)
        verify(broker.start(), "the broker runs")
    }

    function init() {
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        Utils.deleteAllSessions(Backend, Mediator)
        Backend.createSession("Default")
        activeId = Utils.sessionIdByName(Mediator, "Default")
        verify(Backend.createComInterface(activeId, "Plant", "MQTT").isSuccess)
        UiStateManager.activeSessionId = activeId
        UiStateManager.viewedSessionId = activeId
        TmStores.ConsoleContextStore.close()
    }

    function cleanup() {
        // A discovery that a failed check left listening ends before the broker goes.
        Backend.stopDiscovery("Plant")
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
    }

    function child(parentItem, name) {
        const found = findChild(parentItem, name)
        verify(found, "no child " + name)
        return found
    }

    // "Add Selected" hands the ticked topics over as signals and ends the browse: the signal list
    // shows them at once and Connect reads the broker with them, without a Stop first.
    function test_addedSignalsShowAndConnect() {
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        verify(Waits.windowPolished(main), "the page laid out")
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        mouseClick(child(main, "interfaceTab_Plant"))
        tryCompare(store, "currentInstanceName", "Plant")
        store.updateField("brokerUrl", "127.0.0.1")
        store.updateField("port", broker.port)
        const connectButton = child(main, "connectButton")
        verify(!connectButton.enabled, "no signal to connect with yet")

        mouseClick(child(main, "browseSignalsButton"))
        verify(store.discoveryActive)
        const discoveryList = child(main, "discoveryListView")
        tryVerify(() => discoveryList.visible)
        tryVerify(() => broker.logged("tandemix-client-discovery 0 #"), 10000, "the discovery subscribed")
        verify(broker.publish("plant/temp", "21.5"))
        verify(broker.publish("plant/flow", "3.2"))
        tryCompare(store.discoveryListModel, "itemCount", 2, 10000)

        // The list makes its rows as it lays out, after the model has them.
        tryVerify(() => findChild(discoveryList, "itemCheck_plant/temp") !== null, 5000, "the row is made")
        const check = child(discoveryList, "itemCheck_plant/temp")
        verify(Waits.windowPolished(check), "the row laid out")
        mouseClick(check)
        compare(store.discoveryListModel.selectedCount, 1)
        mouseClick(child(discoveryList, "addSelectedButton"))

        // What was added is in the signal list on show, and stored.
        verify(!store.discoveryActive)
        const signalList = child(main, "signalListView")
        tryVerify(() => signalList.visible && !discoveryList.visible)
        compare(Utils.signalNames(store.signalListModel), ["plant/temp"])
        compare(Utils.storedSignalNames(Backend, activeId, "Plant"), ["plant/temp"])

        tryVerify(() => connectButton.enabled, 5000, "Connect is offered")
        mouseClick(connectButton)
        tryVerify(() => child(main, "disconnectButton").enabled, 10000, "connected")
        verify(broker.publish("plant/temp", "22.0"))
        tryVerify(() => Backend.getComStateForInterface("Plant") === Enums.ComState.Connected, 10000,
                  "the broker's values arrive")
    }
}
