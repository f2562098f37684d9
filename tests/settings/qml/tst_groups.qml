import QtQuick
import QtTest
import apps.settings

// Settings groups and rows: heights, hidden rows and dividers.
Item {
    id: host

    width: 600
    height: 400

    Component {
        id: groupComponent
        SettingsGroup {
            width: 500
            title: "Group"
            SettingsRow { objectName: "first"; showDivider: false; label: "One" }
            SettingsRow { objectName: "hidden"; label: "Hidden"; visible: false }
            SettingsRow { objectName: "second"; label: "Two" }
            SettingsRow { objectName: "third"; label: "Three" }
        }
    }

    TestCase {
        name: "SettingsGroups"
        when: windowShown

        function test_rowsAndDividers() {
            const group = createTemporaryObject(groupComponent, host)
            const first = findChild(group, "first")
            // The label line of a row without control is shorter than the 24 px slot.
            compare(first.implicitHeight, 40)
            const card = findChild(group, "groupCard")
            const visibleRows = ["first", "second", "third"].map(name => findChild(group, name))
            const expected = visibleRows.reduce((sum, row) => sum + row.implicitHeight, 0) + 16
            compare(card.height, expected)
            let dividers = 0
            for (const row of visibleRows) {
                if (findChild(row, "rowDivider").visible)
                    ++dividers
            }
            compare(dividers, 2)
            const second = findChild(group, "second")
            compare(second.y, first.y + first.height)
        }
    }
}
