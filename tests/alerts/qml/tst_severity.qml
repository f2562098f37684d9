import QtQuick
import QtTest
import apps.alerts

// The severity scale's names and the badge's looks.
Item {
    id: host

    width: 400
    height: 200

    Component {
        id: badgeComponent
        SeverityBadge {}
    }

    TestCase {
        name: "Severity"
        when: windowShown

        function test_levels_data() {
            return [
                { tag: "2", severity: 2, name: "Critical", back: "#f44336", fore: "#fafafa" },
                { tag: "1", severity: 1, name: "Error", back: "#fc6a03", fore: "#ebebeb" },
                { tag: "0", severity: 0, name: "Warning", back: "#ffbf00", fore: "#343434" },
                { tag: "3", severity: 3, name: "Warning", back: "#ffbf00", fore: "#343434" },
                { tag: "-1", severity: -1, name: "Warning", back: "#ffbf00", fore: "#343434" },
            ]
        }

        function test_levels(data) {
            compare(AlertSeverity.name(data.severity), data.name)
            const badge = createTemporaryObject(badgeComponent, host, { severity: data.severity })
            compare(badge.severityText, data.name)
            compare(String(badge.backgroundColor), data.back)
            compare(String(badge.foregroundColor), data.fore)
            const label = findChild(badge, "severityLabel")
            compare(label.text, data.name)
            compare(badge.implicitWidth, label.implicitWidth + 16)
            compare(badge.implicitHeight, label.implicitHeight + 4)
        }

        function test_textTwoIsNoLevel() {
            compare(AlertSeverity.name("2"), "Warning")
            compare(AlertSeverity.critical, 2)
        }

        function test_modes() {
            const compact = createTemporaryObject(badgeComponent, host, { mode: "compact", compactDotSize: 14, severity: 2 })
            verify(findChild(compact, "compactDot").visible)
            verify(!findChild(compact, "labelPill").visible)
            compare(compact.implicitWidth, 14)
            compare(compact.implicitHeight, 14)
            const pill = createTemporaryObject(badgeComponent, host)
            const unknown = createTemporaryObject(badgeComponent, host, { mode: "" })
            verify(!findChild(unknown, "compactDot").visible)
            verify(!findChild(unknown, "labelPill").visible)
            compare(unknown.implicitWidth, pill.implicitWidth)
            compare(unknown.implicitHeight, pill.implicitHeight)
        }
    }
}
