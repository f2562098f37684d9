import QtQuick
import QtTest
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "SearchableComboBox"
    when: windowShown
    visible: true
    width: 400
    height: 600

    readonly property var names: ["Speed", "Motor temp", "Pressure", "speed_setpoint", "Temp Oil", "Voltage"]

    Component {
        id: boxComponent
        TmControls.TmSearchableComboBox {
            width: 300
            property var pickedNames: []
            onPicked: text => pickedNames.push(text)
        }
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function searchField(box) {
        return findChild(box.popup.contentItem, "searchField")
    }

    function countLine(box) {
        return box.popup.contentItem.children[1].text
    }

    function openBox(box) {
        box.popup.open()
        tryCompare(box.popup, "opened", true)
        tryCompare(searchField(box), "activeFocus", true)
    }

    function test_filter_data() {
        return [
            { tag: "nothing typed", filter: "", rows: names, count: "6 items" },
            { tag: "blanks only", filter: "   ", rows: names, count: "6 items" },
            { tag: "substring in the middle", filter: "temp", rows: ["Motor temp", "Temp Oil"], count: "2 of 6" },
            { tag: "capitals and blanks", filter: "  SPEED ", rows: ["Speed", "speed_setpoint"], count: "2 of 6" },
            { tag: "inner blank is part of the needle", filter: "r t", rows: ["Motor temp"], count: "1 of 6" },
            { tag: "no match", filter: "xyz", rows: [], count: "No matches" },
        ]
    }

    function test_filter(data) {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names })
        openBox(box)
        searchField(box).text = data.filter
        compare(box._filteredNames, data.rows)
        compare(box.count, data.rows.length)
        compare(countLine(box), data.count)
    }

    function test_oneNameIsOneItem() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: ["Speed"] })
        openBox(box)
        compare(countLine(box), "1 item")
    }

    function test_emptyModel() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: null })
        openBox(box)
        compare(box._filteredNames, [])
        compare(countLine(box), "No matches")
        keyClick(Qt.Key_Return)
        tryCompare(box.popup, "visible", false)
        compare(box.pickedNames, [])
    }

    function test_returnPicksFirstRow() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names, selectedText: "Voltage" })
        openBox(box)
        typeText("temp")
        keyClick(Qt.Key_Return)
        compare(box.pickedNames, ["Motor temp"])
        tryCompare(box.popup, "visible", false)
        // The control reports the choice but shows what its user gives it.
        compare(box.displayText, "Voltage")
        compare(searchField(box).text, "")
        compare(box._filteredNames, names)
    }

    function test_arrowKeysMoveHighlight() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names })
        openBox(box)
        typeText("e")
        const rows = box._filteredNames.length
        for (let i = 0; i < rows + 2; ++i)
            keyClick(Qt.Key_Down)
        compare(box.highlightedIndex, rows - 1)
        keyClick(Qt.Key_Up)
        compare(box.highlightedIndex, rows - 2)
        keyClick(Qt.Key_Return)
        compare(box.pickedNames, [box.imodel.filter(n => n.toLowerCase().includes("e"))[rows - 2]])
    }

    function test_arrowKeysAfterFilteringAHighlightedList() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names, selectedText: "Voltage" })
        openBox(box)
        compare(box.highlightedIndex, 5)
        typeText("temp")
        keyClick(Qt.Key_Down)
        verify(box.highlightedIndex < 2)
        keyClick(Qt.Key_Down)
        compare(box.highlightedIndex, 1)
        keyClick(Qt.Key_Return)
        compare(box.pickedNames, ["Temp Oil"])
    }

    function test_escapeClosesWithoutPick() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names })
        openBox(box)
        typeText("oil")
        keyClick(Qt.Key_Escape)
        tryCompare(box.popup, "visible", false)
        compare(box.pickedNames, [])
        openBox(box)
        compare(searchField(box).text, "")
    }

    function test_selectedTextNotInList() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names, selectedText: "Missing" })
        compare(box.currentIndex, -1)
        compare(box.displayText, "Missing")
        box.selectedText = "Pressure"
        compare(box.currentIndex, 2)
        box.selectedText = ""
        compare(box.displayText, "Select\u2026")
    }

    function test_pickOutOfRange() {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: names })
        openBox(box)
        box._pick(42)
        tryCompare(box.popup, "visible", false)
        compare(box.pickedNames, [])
    }

    // The pick list holding more names than it shows stands its scroll bar on show while it rests,
    // its rows clear of it, and the wheel brings its last name into view whole; a list that shows all
    // its names has no bar, and its rows take the whole width.
    function test_longListShowsItsScrollBar_data() {
        return [
            { tag: "shows all", names: names, scrolls: false },
            { tag: "holds more than it shows", names: Array.from({ length: 40 }, (_, i) => "Signal " + i), scrolls: true },
        ]
    }

    function test_longListShowsItsScrollBar(data) {
        const box = createTemporaryObject(boxComponent, testCase, { imodel: data.names })
        openBox(box)
        const list = findChild(box.popup.contentItem, "pickList")
        const bar = findChild(list, "pickScrollBar")
        verify(list && bar)
        tryVerify(() => list.count === data.names.length && list.itemAtIndex(0) && list.itemAtIndex(0).width > 0)
        compare(list.contentHeight > list.height, data.scrolls)
        const onShow = () => bar.visible && bar.contentItem.opacity > 0
        if (!data.scrolls) {
            verify(!onShow(), "a bar over a list that shows all it holds")
            compare(list.itemAtIndex(0).width, list.width)
            return
        }
        tryVerify(onShow, 5000, "the scroll bar is not on show")
        const barLeft = bar.mapToItem(list, 0, 0).x
        const rowRight = list.itemAtIndex(0).mapToItem(list, list.itemAtIndex(0).width, 0).x
        verify(rowRight <= barLeft + 0.5, "the rows end at " + rowRight + ", under the scroll bar from " + barLeft)

        const last = () => list.itemAtIndex(list.count - 1)
        const lastShownWhole = () => {
            const row = last()
            if (!row)
                return false
            const top = row.mapToItem(list, 0, 0).y
            return top >= -0.5 && top + row.height <= list.height + 0.5
        }
        let notches = 0
        while (!lastShownWhole() && notches < 100) {
            const before = list.contentY
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120, Qt.NoButton, Qt.NoModifier, 20)
            ++notches
            tryVerify(() => !list.moving, 5000, "the list comes to rest")
            verify(list.contentY > before || lastShownWhole(), "notch " + notches + " did not move the list")
            verify(onShow(), "after notch " + notches + " the bar is not on show")
        }
        verify(lastShownWhole(), "the last name is not in view whole after " + notches + " notches")
    }
}
