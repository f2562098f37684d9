pragma Singleton
import QtQuick

// In-memory values of the General preview page; nothing stores or reads them elsewhere.
QtObject {
    property string language: "English"
    readonly property var languageOptions: ["English", "Norsk", "Deutsch", "Français"]
    property bool restoreLastSession: true
    property string startupView: "Last used"
    readonly property var startupViewOptions: ["Last used", "Sessions", "Dashboard", "Settings"]
    property bool sendAnonymousUsageStats: false

    function setLanguage(value) { language = value }
    function setRestoreLastSession(value) { restoreLastSession = value }
    function setStartupView(value) { startupView = value }
    function setSendAnonymousUsageStats(value) { sendAnonymousUsageStats = value }
}
