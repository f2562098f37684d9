import QtQuick
import QtTest
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "Switch"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: storePage
        Item {
            property alias sw: sw
            property QtObject store: QtObject { property bool value: false }
            property int toggles: 0
            TmControls.TmSwitch {
                id: sw
                checked: store.value
                onToggled: { toggles++; store.value = checked }
            }
        }
    }

    Component {
        id: ignoringPage
        Item {
            property alias sw: sw
            property QtObject store: QtObject { property bool value: false }
            TmControls.TmSwitch {
                id: sw
                checked: store.value
            }
        }
    }

    Component {
        id: plainSwitch
        TmControls.TmSwitch {
            text: "Enabled"
        }
    }

    function test_bindingKeptAfterClicks() {
        const page = createTemporaryObject(storePage, testCase)
        verify(page)
        mouseClick(page.sw)
        compare(page.store.value, true)
        compare(page.sw.checked, true)
        mouseClick(page.sw)
        compare(page.store.value, false)
        compare(page.sw.checked, false)
        mouseClick(page.sw)
        compare(page.sw.checked, true)
        compare(page.toggles, 3)
        // The page's binding still drives the switch after the clicks.
        page.store.value = false
        compare(page.sw.checked, false)
        page.store.value = true
        compare(page.sw.checked, true)
        compare(page.toggles, 5)
    }

    function test_pageThatIgnoresTheClickKeepsItsValue() {
        const page = createTemporaryObject(ignoringPage, testCase)
        mouseClick(page.sw)
        compare(page.sw.checked, false)
        page.store.value = true
        compare(page.sw.checked, true)
    }

    function test_switchWithoutBindingFlips() {
        const sw = createTemporaryObject(plainSwitch, testCase)
        const toggled = createTemporaryObject(signalSpy, testCase, { target: sw, signalName: "toggled" })
        const clicked = createTemporaryObject(signalSpy, testCase, { target: sw, signalName: "clicked" })
        mouseClick(sw, sw.width - 5, sw.height / 2) // on the label
        compare(sw.checked, true)
        compare(toggled.count, 1)
        compare(clicked.count, 1)
        sw.checked = true
        compare(toggled.count, 1)
        sw.customCheckImplementation = true
        mouseClick(sw)
        compare(sw.checked, true)
        compare(clicked.count, 2)
        compare(toggled.count, 1)
    }

    function test_disabledIgnoresClicks() {
        const sw = createTemporaryObject(plainSwitch, testCase, { enabled: false })
        mouseClick(sw)
        compare(sw.checked, false)
        compare(sw.opacity, 0.48)
    }

    function test_sizes() {
        const sw = createTemporaryObject(plainSwitch, testCase, { text: "" })
        fuzzyCompare(sw.implicitWidth, 50.4, 1e-6)
        compare(sw.implicitHeight, 24)
        sw.dense = false
        fuzzyCompare(sw.implicitWidth, 63.2, 1e-6)
        compare(sw.implicitHeight, 32)
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
