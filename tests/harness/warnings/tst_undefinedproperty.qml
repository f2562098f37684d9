import QtQuick
import QtTest

TestCase {
    name: "UndefinedProperty"

    Component {
        id: pageComponent
        Item {
            property var store: null
            width: store.width
        }
    }

    function test_pageReadsThroughNull() {
        verify(createTemporaryObject(pageComponent, this))
    }
}
