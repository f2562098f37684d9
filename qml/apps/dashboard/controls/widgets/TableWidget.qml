import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard

// The sample wireless networks as a monospaced table; no widget type selects it.
Item {
    id: root

    property var bindings: []

    QtObject {
        id: cols

        readonly property int inUse: Math.floor(fm.advanceWidth("M") * 7)
        readonly property int bssid: Math.floor(fm.advanceWidth("M") * 19)
        readonly property int ssid: Math.floor(fm.advanceWidth("M") * 22)
        readonly property int mode: Math.floor(fm.advanceWidth("M") * 7)
        readonly property int chan: Math.floor(fm.advanceWidth("M") * 6)
        readonly property int rate: Math.floor(fm.advanceWidth("M") * 12)
        readonly property int signal: Math.floor(fm.advanceWidth("M") * 8)
        readonly property int bars: Math.floor(fm.advanceWidth("M") * 6)
        readonly property int security: Math.floor(fm.advanceWidth("M") * 10)
    }

    FontMetrics {
        id: fm

        font.family: TmUtils.Fonts.jetBrainsMono
    }

    Component {
        id: wifiHeader

        Row {
            property color rowColor: "#FAFAFA"
            property font monoFont: Qt.font({ family: TmUtils.Fonts.jetBrainsMono })

            spacing: 0
            Text { width: cols.inUse; font: parent.monoFont; color: "#FAFAFA"; text: "IN-USE" }
            Text { width: cols.bssid; font: parent.monoFont; color: "#FAFAFA"; text: "BSSID" }
            Text { width: cols.ssid; font: parent.monoFont; color: "#FAFAFA"; text: "SSID" }
            Text { width: cols.mode; font: parent.monoFont; color: "#FAFAFA"; text: "MODE" }
            Text { width: cols.chan; font: parent.monoFont; color: "#FAFAFA"; text: "CHAN" }
            Text { width: cols.rate; font: parent.monoFont; color: "#FAFAFA"; text: "RATE" }
            Text { width: cols.signal; font: parent.monoFont; color: "#FAFAFA"; text: "SIGNAL" }
            Text { width: cols.bars; font: parent.monoFont; color: "#FAFAFA"; text: "BARS" }
            Text { width: cols.security; font: parent.monoFont; color: "#FAFAFA"; text: "SECURITY" }
        }
    }

    Component {
        id: wifiRow

        Row {
            required property bool inUse
            required property string bssid
            required property string ssid
            required property string mode
            required property int chan
            required property string rate
            required property int signal
            required property string bars
            required property string security
            required property int category
            property color rowColor: category === 2 ? "#C4A000" : category === 1 ? "#4E9A06"
                                   : category === 0 ? "#75507B" : "#D3D7CF"
            property font monoFont: Qt.font({ family: TmUtils.Fonts.jetBrainsMono })

            spacing: 0
            Text { width: cols.inUse; font: parent.monoFont; color: parent.rowColor; text: parent.inUse ? "*" : " " }
            Text { width: cols.bssid; font: parent.monoFont; color: parent.rowColor; text: parent.bssid; textFormat: Text.PlainText }
            Text { width: cols.ssid; font: parent.monoFont; color: parent.rowColor; text: parent.ssid; textFormat: Text.PlainText }
            Text { width: cols.mode; font: parent.monoFont; color: parent.rowColor; text: parent.mode; textFormat: Text.PlainText }
            Text { width: cols.chan; font: parent.monoFont; color: parent.rowColor; text: String(parent.chan) }
            Text { width: cols.rate; font: parent.monoFont; color: parent.rowColor; text: parent.rate; textFormat: Text.PlainText }
            Text { width: cols.signal; font: parent.monoFont; color: parent.rowColor; text: String(parent.signal) }
            Text { width: cols.bars; font: parent.monoFont; color: parent.rowColor; text: parent.bars; textFormat: Text.PlainText }
            Text { width: cols.security; font: parent.monoFont; color: parent.rowColor; text: parent.security; textFormat: Text.PlainText }
        }
    }

    ListView {
        id: wifiList

        objectName: "wifiList"
        anchors.fill: parent
        clip: true
        spacing: 0
        interactive: true
        header: wifiHeader
        delegate: wifiRow
        model: WifiModel {}
    }
}
