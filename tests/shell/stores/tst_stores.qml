import QtQuick
import QtTest
import imports.commonstores 1.0 as TmStores

TestCase {
    id: testCase
    name: "Stores"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Component {
        id: itemComponent
        Rectangle {
            width: 10
            height: 10
        }
    }

    function init() {
        TmStores.ConsoleContextStore.close()
        TmStores.ConsoleContextStore.targetInterfaceName = ""
    }

    function test_consoleKeepsItsTargetAcrossOpenings() {
        const store = TmStores.ConsoleContextStore
        store.openTargeted("A")
        verify(store.visible)
        store.close()
        verify(!store.visible)
        store.openUntargeted()
        verify(store.visible)
        compare(store.targetInterfaceName, "A")
        store.openTargeted("B")
        verify(store.visible)
        compare(store.targetInterfaceName, "B")
    }

    function test_tourAnchorsFindTheFirstVisibleItem() {
        const anchors = TmStores.TourAnchors
        const a = createTemporaryObject(itemComponent, testCase)
        const b = createTemporaryObject(itemComponent, testCase)
        anchors.register("k", a)
        anchors.register("k", a)
        anchors.register("k", b)
        anchors.register("k", null)
        compare(anchors._items["k"].length, 2)
        compare(anchors.find("k"), a)
        a.visible = false
        compare(anchors.find("k"), b)
        b.width = 0
        compare(anchors.find("k"), null)
        anchors.register("other", b)
        anchors.unregister("k", a)
        anchors.unregister("k", b)
        verify(!("k" in anchors._items))
        compare(anchors._items["other"].length, 1)
        anchors.unregister("other", b)
        compare(anchors.find("missing"), null)
    }

    function test_connectWithoutLoadedSessionOnlyWarns() {
        const busyBefore = TmStores.ComInterfacesStore.anyComInterfacesBusy()
        ignoreWarning("ComInterfacesStore: No plugin type for Nowhere - configure it in the session page first")
        TmStores.ComInterfacesStore.connectInterface("Nowhere")
        compare(TmStores.ComInterfacesStore.anyComInterfacesBusy(), busyBefore)
        compare(TmStores.ComInterfacesStore.totalCount, TmStores.ComInterfacesStore.interfacesModel.count)
    }
}
