import QtQuick
import QtTest

// The loop warns while the file loads, before any test function runs.
TestCase {
    name: "WarningAtLoad"

    LoopingPage {}

    function test_nothing() {
        verify(true)
    }
}
