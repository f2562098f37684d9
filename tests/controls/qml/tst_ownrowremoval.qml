import QtQuick
import QtTest
import TestSupport
import imports.controls 1.0 as TmControls
import apps.logging

// Each clickable control in the row of a list whose click makes the list drop that very row, as a
// legend's cross, a tab's cross or a condition's remove button does. The row's context goes at once
// (the item itself only later), so a control that reads anything of itself after it reports the
// click reads through a freed context: the program crashes or warns.
TestCase {
    id: testCase
    name: "OwnRowRemoval"
    width: 480
    height: 400
    visible: true
    when: windowShown

    ListModel {
        id: rows
    }

    // What the owner of such a list does on the request.
    function removeRow(index) {
        rows.remove(index)
    }

    // A Repeater drops the delegate of a removed row at once, within the handler that removed it.
    Component {
        id: repeaterView

        Column {
            property alias delegate: repeater.delegate

            function firstRow() {
                return repeater.itemAt(0)
            }

            width: testCase.width

            Repeater {
                id: repeater
                model: rows
            }
        }
    }

    Component {
        id: iconButtonRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmIconButton {
                objectName: "target"
                iconSource: ""
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: checkableIconButtonRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmIconButton {
                objectName: "target"
                iconSource: ""
                isCheckable: true
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: switchClickRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmSwitch {
                objectName: "target"
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: switchToggleRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmSwitch {
                objectName: "target"
                onToggled: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: searchableComboRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmSearchableComboBox {
                objectName: "target"
                imodel: ["Speed", "Torque"]
                onPicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: tabCrossRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmTabButton {
                id: tab
                width: 200
                text: "Tab"
                showRemoveButton: true
                onRemoveRequested: testCase.removeRow(row.index)
            }
            // The cross of the tab.
            Item {
                objectName: "target"
                x: tab.width - 24
                y: (tab.height - 20) / 2
                width: 20
                height: 20
            }
        }
    }

    Component {
        id: tabClickRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmTabButton {
                objectName: "target"
                width: 200
                text: "Tab"
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: removableTabRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmRemovableTabButton {
                width: 200
                text: "Tab"
                onRemoveRequested: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: signalRowRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.SignalRow {
                objectName: "target"
                width: 200
                height: 30
                label: "Speed"
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: listItemRow

        Item {
            id: row
            required property int index
            width: 300
            height: 48
            TmControls.TmListViewItemDelegate {
                objectName: "target"
                width: 200
                height: 40
                onClicked: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: alertCloseRow

        Item {
            id: row
            required property int index
            width: 400
            height: 60
            TmControls.Alert {
                width: 380
                text: "Stored"
                closeIcon.objectName: "target"
                onClose: testCase.removeRow(row.index)
            }
        }
    }

    Component {
        id: conditionRow

        EventConditionRow {
            id: row
            required property int index
            width: 400
            condition: ({ signal: "Speed", op: ">", rhs: "value", value: 1, rhsSignal: "" })
            signalNames: ["Speed", "Torque"]
            removable: true
            onRemoveRequested: testCase.removeRow(row.index)
        }
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function test_removesItsOwnRow_data() {
        return [
            { tag: "icon button", delegate: iconButtonRow },
            { tag: "checkable icon button", delegate: checkableIconButtonRow },
            { tag: "switch, on its click", delegate: switchClickRow },
            { tag: "switch, on its toggle", delegate: switchToggleRow },
            { tag: "searchable combo box, on a pick", delegate: searchableComboRow, pick: true },
            { tag: "tab button, its cross", delegate: tabCrossRow },
            { tag: "tab button, its click", delegate: tabClickRow },
            { tag: "removable tab button, its cross", delegate: removableTabRow, target: "removeButton" },
            { tag: "signal row", delegate: signalRowRow },
            { tag: "list item", delegate: listItemRow },
            { tag: "alert, its close button", delegate: alertCloseRow },
            { tag: "event condition, its remove button", delegate: conditionRow, target: "removeButton" }
        ]
    }

    // The row goes, the row after it stays, and nothing crashes or warns, also once the removed
    // items are deleted.
    function test_removesItsOwnRow(data) {
        rows.clear()
        rows.append({ name: "first" })
        rows.append({ name: "second" })
        const view = createTemporaryObject(repeaterView, testCase, { delegate: data.delegate })
        verify(view)
        tryVerify(() => view.firstRow() !== null, 5000, "the first row is made")
        const target = findNamed(view.firstRow(), data.target ?? "target")
        verify(target, "the control of the first row")
        verify(Waits.windowPolished(target))
        if (data.pick) {
            mouseClick(target)
            tryVerify(() => target.popup.opened, 5000, "the popup opens")
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(target)
        }
        compare(rows.count, 1)
        compare(rows.get(0).name, "second")
        // The removed items are deleted between the turns of the event loop.
        verify(Waits.periodsPassed(0, 3))
    }
}
