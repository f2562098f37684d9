import QtQuick
import QtTest
import apps.session

// The signal selector and the flex positioner of the demonstration panel.
TestCase {
    id: testCase
    name: "SelectorFlex"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: selectorComponent
        SignalSelector {
            width: 400
            availableSignals: ["A", "B", "C"]
        }
    }

    Component {
        id: flexComponent
        FlexBox {
            width: 500
            height: 400
            Rectangle { width: 200; height: 150 }
            Rectangle { width: 150; height: 100 }
            Rectangle { width: 250; height: 150 }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_selectAllAndClearAll() {
        const selector = createTemporaryObject(selectorComponent, testCase)
        const changed = createTemporaryObject(spyComponent, testCase, { target: selector, signalName: "selectionChanged" })
        findChild(selector, "selectAllButton").clicked()
        compare(changed.count, 4)
        compare(selector.selectedSignals, ["A", "B", "C"])
        compare(findChild(selector, "countLine").text, "Selected: 3 of 3 signals")
        findChild(selector, "clearAllButton").clicked()
        compare(changed.count, 8)
        compare(selector.selectedSignals, [])
    }

    function test_flexWrapsAndAlignsToTheEnd() {
        const flex = createTemporaryObject(flexComponent, testCase)
        const [a, b, c] = [flex.children[0], flex.children[1], flex.children[2]]
        // Row, wrap, start: the third box does not fit beside the first two.
        compare([a.x, a.y, b.x, b.y], [0, 0, 216, 50])
        compare([c.x, c.y], [0, 166])
        flex.justifyContent = FlexBox.JustifyEnd
        compare(b.x + b.width, 500)
        flex.direction = FlexBox.Column
        flex.justifyContent = FlexBox.JustifyStart
        compare([a.x, a.y, b.x, b.y], [0, 0, 50, 166])
        compare([c.x, c.y], [216, 0])
    }
}
