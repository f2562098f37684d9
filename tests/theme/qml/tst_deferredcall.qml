import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils

TestCase {
    id: testCase
    name: "DeferredCall"

    property int calls: 0

    Component {
        id: callComponent

        TmUtils.DeferredCall {
            onTriggered: ++testCase.calls
        }
    }

    ListModel {
        id: rows
    }

    // A delegate that puts work of its own off, as a widget on a dashboard does.
    Component {
        id: rowsView

        Repeater {
            model: rows

            Item {
                id: row

                readonly property alias later: later

                function _count() {
                    ++testCase.calls
                }

                function work() {
                    row._count()
                }

                TmUtils.DeferredCall {
                    id: later

                    onTriggered: row.work()
                }
            }
        }
    }

    function init() {
        calls = 0
        rows.clear()
    }

    function test_requestsOfOnePassMakeOneCall() {
        const call = createTemporaryObject(callComponent, testCase)
        call.schedule()
        call.schedule()
        call.schedule()
        compare(calls, 0)
        verify(Waits.periodsPassed(0, 2))
        compare(calls, 1)
        call.schedule()
        verify(Waits.periodsPassed(0, 2))
        compare(calls, 2)
    }

    // The view takes the row's context at once and deletes the row later; the call waiting
    // meanwhile neither runs nor warns.
    function test_aDroppedDelegateIsNotCalled() {
        rows.append({ name: "first" })
        rows.append({ name: "second" })
        const view = createTemporaryObject(rowsView, testCase)
        compare(view.count, 2)
        view.itemAt(0).later.schedule()
        view.itemAt(1).later.schedule()
        rows.remove(0)
        verify(Waits.periodsPassed(0, 3))
        compare(calls, 1)
    }
}
