import QtQuick
import QtQuick.Layouts
import QtTest
import TestSupport
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "SignalGroupSection"
    width: 300
    height: 400
    visible: true
    when: windowShown

    Component {
        id: rowDelegate
        Rectangle {
            width: ListView.view ? ListView.view.width : 0
            height: 20
        }
    }

    Component {
        id: sectionComponent
        TmControls.SignalGroupSection {
            delegate: rowDelegate
        }
    }

    Component {
        id: columnComponent
        ColumnLayout {
            spacing: 0
            width: 300
        }
    }

    function test_chromeHeight_data() {
        return [
            { tag: "expanded with header and divider", header: true, expanded: true, divider: true, extra: 13 },
            { tag: "collapsed with header and divider", header: true, expanded: false, divider: true, extra: 7 },
            { tag: "expanded, divider only", header: false, expanded: true, divider: true, extra: 7 },
            { tag: "collapsed, divider only", header: false, expanded: false, divider: true, extra: 1 },
            { tag: "collapsed, nothing", header: false, expanded: false, divider: false, extra: 0 }
        ]
    }

    function test_chromeHeight(data) {
        const section = createTemporaryObject(sectionComponent, testCase, {
            headerVisible: data.header, expanded: data.expanded, separatorVisible: data.divider, model: 0 })
        const headerHeight = data.header ? section.children[0].implicitHeight : 0
        compare(section._chromeHeight, headerHeight + data.extra)
    }

    function test_sizesFollowContent() {
        const section = createTemporaryObject(sectionComponent, testCase, { title: "Demo", model: 1 })
        const chrome = section._chromeHeight
        compare(section.contentHeight, 20)
        // Content shorter than the minimum: the minimum is the content itself.
        compare(section.Layout.minimumHeight, chrome + 20)
        compare(section.Layout.maximumHeight, chrome + 20)
        compare(section.Layout.preferredHeight, chrome + 20)
        section.model = 10
        compare(section.Layout.minimumHeight, chrome + 28)
        compare(section.Layout.maximumHeight, chrome + 200)
        section.expanded = false
        compare(section.Layout.minimumHeight, section._chromeHeight)
        compare(section.Layout.maximumHeight, section._chromeHeight)
        verify(!section.Layout.fillHeight)
    }

    function test_sectionsShareAShortColumn() {
        const column = createTemporaryObject(columnComponent, testCase, { height: 200 })
        const a = sectionComponent.createObject(column, { title: "A", model: 20 })
        const b = sectionComponent.createObject(column, { title: "B", model: 20 })
        const c = sectionComponent.createObject(column, { title: "C", model: 20, expanded: false })
        verify(Waits.framesShown(column, 2), "no frame was shown")
        tryVerify(() => Math.abs(a.height + b.height + c.height - 200) < 1)
        compare(c.height, c._chromeHeight)
        // Both expanded sections are squeezed but keep at least their minimum, and scroll.
        verify(a.height >= a.Layout.minimumHeight)
        verify(b.height >= b.Layout.minimumHeight)
        verify(a.listView.contentHeight > a.listView.height)
    }

    function test_headerClickOnlyRequests() {
        const section = createTemporaryObject(sectionComponent, testCase, { title: "Demo", model: 2 })
        let requests = 0
        section.toggleRequested.connect(() => ++requests)
        mouseClick(section.children[0])
        compare(requests, 1)
        verify(section.expanded)
    }
}
