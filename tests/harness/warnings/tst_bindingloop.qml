import QtQuick
import QtTest

TestCase {
    name: "BindingLoop"

    Component {
        id: pageComponent
        LoopingPage {}
    }

    function test_pageWithALoop() {
        verify(createTemporaryObject(pageComponent, this))
    }

    function test_laterFunctionStillRuns() {
        verify(true)
    }
}
