import QtQuick
import QtTest

TestCase {
    name: "ExpectedWarning"

    Component {
        id: pageComponent
        LoopingPage {}
    }

    function test_warningTheTestExpects() {
        ignoreWarning(/Binding loop detected for property/)
        verify(createTemporaryObject(pageComponent, this))
    }

    function test_informationIsNoWarning() {
        console.info("an information")
        console.log("a log line")
        verify(true)
    }
}
