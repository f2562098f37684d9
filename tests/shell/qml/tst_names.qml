import QtQuick
import QtTest
import imports.controls 1.0 as TmControls
import apps.session 1.0 as TmSession
import apps.dashboard 1.0 as TmDashboard
import apps.statusbar 1.0 as TmStatusBar

// Names from outside in the places that show them on one line: the interface and dashboard tab
// bars, the status bar's interface list, the session list, the signal rows and a widget's caption.
// A name keeps to its line, is shown in the order it is stored and never as markup.
TestCase {
    id: testCase
    name: "Names"
    width: 1600
    height: 800
    visible: true
    when: windowShown

    Component {
        id: interfaceTabsComponent
        TmSession.ComInterfacesConfigControls {
            width: 1200
            comInterfaceNames: ["Simulated"]
            comInterfacesModel: ListModel {}
        }
    }

    Component {
        id: dashboardTabsComponent
        TmDashboard.DashboardTabBar {
            width: 1200
            dashboardsModel: ListModel {}
            activeDashboardId: 1
        }
    }

    Component {
        id: statusListComponent
        TmStatusBar.ComStatusPanel {
            width: 600
            height: 42
            model: ListModel {}
        }
    }

    Component {
        id: sessionRowComponent
        TmSession.SessionListViewDelegate {
            width: 240
        }
    }

    Component {
        id: signalRowComponent
        TmControls.SignalRow {
            width: 240
        }
    }

    Component {
        id: widgetCaptionComponent
        TmDashboard.SignalLabel {
            width: 400
            height: 20
            signalName: "Temperature"
        }
    }

    function test_namesStayOnOneLineInTheirOwnOrder_data() {
        return [
            { tag: "plain", name: "Demo", shown: "Demo" },
            { tag: "line feed", name: "Line one\nLine two", shown: "Line one Line two" },
            { tag: "carriage return and line feed", name: "Line one\r\nLine two", shown: "Line one Line two" },
            { tag: "line and paragraph separators", name: "A\u2028B\u2029C\u000bD", shown: "A B C D" },
            { tag: "right-to-left override", name: "\u202Eevil.exe", shown: "evil.exe" },
            { tag: "override in the middle", name: "invoice\u202Efdp.exe", shown: "invoicefdp.exe" },
            { tag: "isolates and embeddings left open", name: "\u2067a\u202Bb\u2066c", shown: "abc" },
            { tag: "right-to-left text is isolated", name: "\u05E9\u05DC\u05D5\u05DD 2", shown: "\u2068\u05E9\u05DC\u05D5\u05DD 2\u2069" },
            { tag: "markup stays text", name: "<b>bold</b><br>x", shown: "<b>bold</b><br>x" },
        ]
    }

    function test_namesStayOnOneLineInTheirOwnOrder(data) {
        const interfaceTabs = createTemporaryObject(interfaceTabsComponent, testCase)
        interfaceTabs.comInterfacesModel.append({ instanceName: data.name, pluginType: "Simulated" })
        interfaceTabs.comInterfacesModel.append({ instanceName: "Next", pluginType: "Simulated" })
        const dashboardTabs = createTemporaryObject(dashboardTabsComponent, testCase)
        dashboardTabs.dashboardsModel.append({ id: 1, name: data.name })
        dashboardTabs.dashboardsModel.append({ id: 2, name: "Next" })
        const statusList = createTemporaryObject(statusListComponent, testCase)
        statusList.model.append({ name: data.name, comState: 0, comStateStr: "Disconnected", isConnected: false })
        statusList.model.append({ name: "Next", comState: 0, comStateStr: "Disconnected", isConnected: false })
        const listView = findChild(statusList, "interfaceList")
        tryVerify(() => listView.itemAtIndex(1) !== null)

        const interfaceTab = interfaceTabs.tabBar.itemAt(0)
        const dashboardTab = findChild(dashboardTabs, "dashboardTab_0")
        const shown = [
            { where: "interface tab", item: findChild(interfaceTab, "tabText"), box: interfaceTab },
            { where: "dashboard tab", item: findChild(dashboardTab, "tabText"), box: dashboardTab },
            { where: "status bar", item: findChild(listView.itemAtIndex(0), "nameLabel"), box: listView.itemAtIndex(0) },
            { where: "session list", item: findChild(createTemporaryObject(sessionRowComponent, testCase, { itemTitle: data.name }), "titleLabel") },
            { where: "signal row", item: findChild(createTemporaryObject(signalRowComponent, testCase, { label: data.name }), "labelText") },
            { where: "widget caption", item: findChild(createTemporaryObject(widgetCaptionComponent, testCase, { interfaceName: data.name }), "secondaryText") },
        ]
        for (const place of shown) {
            verify(place.item, place.where)
            compare(place.item.text, data.shown, place.where)
            compare(place.item.textFormat, Text.PlainText, place.where)
            compare(place.item.lineCount, 1, place.where)
            if (place.box) {
                // The text stays inside its own tab or row, clear of the next one.
                const box = place.item.mapToItem(place.box, 0, 0, place.item.width, place.item.contentHeight)
                verify(box.y >= 0 && box.y + box.height <= place.box.height, place.where + " " + JSON.stringify(box))
            }
        }
        compare(findChild(interfaceTabs.tabBar.itemAt(1), "tabText").text, "Next")
        verify(interfaceTab.x + interfaceTab.width <= interfaceTabs.tabBar.itemAt(1).x)
    }
}
