pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// A check-box list for choosing the signals to log; the choice is kept in selectedSignals and
// every change is reported.
ColumnLayout {
    id: root

    required property var availableSignals
    property var selectedSignals: []

    signal selectionChanged(var signals)

    function _toggle(name, checked) {
        const copy = selectedSignals.slice()
        const at = copy.indexOf(name)
        if (checked && at < 0)
            copy.push(name)
        else if (!checked && at >= 0)
            copy.splice(at, 1)
        selectedSignals = copy
        selectionChanged(selectedSignals)
    }

    function _selectAll() {
        const result = []
        for (let i = 0; i < signalRepeater.count; ++i) {
            const row = signalRepeater.itemAt(i)
            if (row) {
                row.checked = true
                if (i < availableSignals.length)
                    result.push(availableSignals[i])
            }
        }
        selectedSignals = result
        selectionChanged(selectedSignals)
    }

    function _clearAll() {
        for (let i = 0; i < signalRepeater.count; ++i) {
            const row = signalRepeater.itemAt(i)
            if (row)
                row.checked = false
        }
        selectedSignals = []
        selectionChanged(selectedSignals)
    }

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Label {
            text: "Select Signals to Log:"
            font.family: TmUtils.Fonts.regular
            font.pixelSize: 14
            font.bold: true
            color: TmUtils.Colors.textPrimary
            Layout.fillWidth: true
        }
        TmControls.TmButton {
            objectName: "selectAllButton"
            text: "Select All"
            implicitWidth: 100
            onClicked: root._selectAll()
        }
        TmControls.TmButton {
            objectName: "clearAllButton"
            text: "Clear All"
            implicitWidth: 100
            onClicked: root._clearAll()
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(300, signalColumn.implicitHeight + 20)
        color: TmUtils.Colors.surface
        border.width: 1
        border.color: TmUtils.Colors.border
        radius: 4

        // The wheel the view leaves unused goes on to the view around it.
        TmControls.WheelPassOn {
            parent: scrollView
        }

        ScrollView {
            id: scrollView

            anchors.fill: parent
            anchors.margins: 8
            clip: true

            ColumnLayout {
                id: signalColumn

                width: parent ? parent.width : 0
                spacing: 8

                Repeater {
                    id: signalRepeater

                    model: root.availableSignals

                    TmControls.TmCheckBox {
                        required property string modelData
                        required property int index

                        text: modelData
                        Layout.fillWidth: true
                        checked: root.selectedSignals.indexOf(modelData) >= 0
                        onCheckedChanged: root._toggle(modelData, checked)
                    }
                }

                Label {
                    text: "No signals available. Connect an interface first."
                    visible: root.availableSignals.length === 0
                    font.family: TmUtils.Fonts.regular
                    font.pixelSize: 12
                    color: TmUtils.Colors.textSecondary
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
    }

    Label {
        objectName: "countLine"
        text: "Selected: " + root.selectedSignals.length + " of " + root.availableSignals.length + " signals"
        font.family: TmUtils.Fonts.regular
        font.pixelSize: 12
        color: TmUtils.Colors.textSecondary
    }
}
