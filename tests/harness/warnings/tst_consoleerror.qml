import QtQuick
import QtTest

TestCase {
    name: "ConsoleError"

    Component {
        id: pageComponent
        Item {
            Component.onCompleted: console.error("a page that reports an error")
        }
    }

    function test_pageReportsAnError() {
        verify(createTemporaryObject(pageComponent, this))
    }
}
