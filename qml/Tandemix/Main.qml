import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.commonstores 1.0 as TmStores
import mainui 1.0 as TmMainUi
import imports.popups 1.0 as TmPopups

// The root window: splash screen while the core initialises, then the main view (or the empty
// info view when initialisation failed), the title bar with its menus, resize handles, zen mode,
// toasts and the quit flow that disconnects every interface before the program ends.
ApplicationWindow {
    id: root

    property bool quitAccepted: false
    property bool quitPending: false
    // The user chose to quit without the changes that wait for the database.
    property bool _leaveWaitingChanges: false
    // The user chose to wait for them and quit once they are stored.
    property bool _quitWhenStored: false
    property real _loadingCounter: 0
    property bool _loadingComplete: false
    property bool _initCompleted: false
    property bool _initOk: false
    property bool _updatePromptPending: false
    // Toasts raised while the window is still being made, the start's own notices among them (a
    // database that cannot be written, recordings left interrupted, changes lost at the last quit):
    // shown once the view that follows the splash screen shows its first page, since over the
    // splash screen or an empty view they pass before anyone looks.
    property var _heldToasts: []
    readonly property bool _viewShowsToasts: mainLoader.sourceComponent !== splashScreen && mainLoader.item !== null
                                             && mainLoader.item.shownPageReady !== false
    on_ViewShowsToastsChanged: {
        if (!_viewShowsToasts)
            return
        const held = _heldToasts
        _heldToasts = []
        for (const toast of held)
            toastManager.show(toast.text, toast.duration, toast.severity)
        // Shown in a window that stays: what they name need not be kept for the next start.
        Backend.startNoticesShown()
    }

    // Objects handed in here stand in for the services of the same name (tests use this).
    property var serviceOverrides: ({})

    // Services whose modules may not be part of this build are looked up by name at run time.
    function _service(name) {
        if (serviceOverrides[name])
            return serviceOverrides[name]
        switch (name) {
        case "UiStateManager": return typeof UiStateManager !== "undefined" ? UiStateManager : null
        case "OnboardingManager": return typeof OnboardingManager !== "undefined" ? OnboardingManager : null
        case "AppearanceSettings": return typeof AppearanceSettings !== "undefined" ? AppearanceSettings : null
        case "UpdateManager": return typeof UpdateManager !== "undefined" ? UpdateManager : null
        case "HelpActions": return typeof HelpActions !== "undefined" ? HelpActions : null
        }
        return null
    }

    // The wanted length, bounded by every known (positive) limit.
    function _fitted(wanted, ...limits) {
        return Math.min(wanted, ...limits.filter(limit => limit > 0))
    }

    // 1600 x 800, but never larger than what the screen leaves free.
    width: _fitted(1600, Screen.width, Screen.desktopAvailableWidth)
    height: _fitted(800, Screen.height, Screen.desktopAvailableHeight)
    minimumWidth: 300
    minimumHeight: 300
    visible: true
    color: TmUtils.Colors.background
    flags: Qt.platform.os === "osx" ? Qt.Window : (Qt.Window | Qt.FramelessWindowHint)
    title: qsTr("Tandemix")

    Shortcut {
        sequences: ["Ctrl+Shift+Z"]
        context: Qt.ApplicationShortcut
        onActivated: TmUtils.WindowContext.toggleZen(false)
    }
    Shortcut {
        sequences: ["Ctrl+Shift+F"]
        context: Qt.ApplicationShortcut
        onActivated: TmUtils.WindowContext.toggleZen(true)
    }
    Shortcut {
        sequence: "Esc"
        context: Qt.ApplicationShortcut
        enabled: TmUtils.WindowContext.zenMode
        onActivated: TmUtils.WindowContext.exitZen()
    }
    Connections {
        target: TmUtils.WindowContext
        function onZenFullScreenChanged() {
            if (TmUtils.WindowContext.zenFullScreen)
                root.showFullScreen()
        }
        function onZenModeChanged() {
            if (!TmUtils.WindowContext.zenMode)
                root.showNormal()
        }
    }

    HiddenFocusGuard {
        window: root
    }

    menuBar: TmMainUi.TmMenuBar {
        id: menuBar
        objectName: "menuBar"
        dragWindow: root
        visible: !TmUtils.WindowContext.zenMode

        TmMainUi.TmMenu {
            objectName: "fileMenu"
            title: qsTr("File")
            Action {
                objectName: "quitAction"
                text: qsTr("Quit")
                shortcut: StandardKey.Quit
                onTriggered: root.maybeQuitAction()
            }
        }
        TmMainUi.TmMenu {
            objectName: "viewMenu"
            title: qsTr("View")
            Action {
                text: qsTr("Zen mode")
                onTriggered: TmUtils.WindowContext.toggleZen(false)
            }
            Action {
                text: qsTr("Zen mode (fullscreen)")
                onTriggered: TmUtils.WindowContext.toggleZen(true)
            }
            MenuSeparator {}
            Action {
                objectName: "rawConsoleAction"
                text: qsTr("Raw console")
                onTriggered: TmStores.ConsoleContextStore.openUntargeted()
            }
        }
        TmMainUi.TmMenu {
            objectName: "helpMenu"
            title: qsTr("Help")
            Action {
                text: qsTr("Documentation")
                onTriggered: {
                    const help = root._service("HelpActions")
                    if (help)
                        help.openDocumentation()
                }
            }
            Action {
                text: qsTr("Contact us")
                onTriggered: {
                    const help = root._service("HelpActions")
                    if (help)
                        help.contactUs()
                }
            }
            MenuSeparator {}
            Action {
                text: qsTr("Copy system info")
                onTriggered: root.copySystemInfo()
            }
            MenuSeparator {}
            Action {
                text: qsTr("Welcome")
                onTriggered: root.openWelcome()
            }
            Action {
                text: qsTr("What's new")
                enabled: {
                    const onboarding = root._service("OnboardingManager")
                    return onboarding ? onboarding.releaseNotes !== "" : false
                }
                onTriggered: root.openWhatsNew()
            }
            Action {
                text: qsTr("Check for updates…")
                onTriggered: {
                    const updates = root._service("UpdateManager")
                    if (updates)
                        updates.checkNow()
                }
            }
            Action {
                text: qsTr("About Tandemix")
                onTriggered: aboutDialog.open()
            }
        }
    }

    onClosing: (close) => {
        root.maybeQuitAction()
        close.accepted = root.quitAccepted
    }

    // The confirmation before disconnecting busy interfaces at quit.
    TmPopups.AboutToQuitDialog {
        id: aboutToQuitDialog
        objectName: "aboutToQuitDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        recording: Backend.loggingEnabled
        onAccepted: root.disconnectAndQuit()
        onRejected: root._cancelQuit()
    }

    // The question before quitting while changes wait for the database: wait for it, or quit without
    // them. It says that the quit disconnects busy interfaces, so either answer covers that as well.
    TmPopups.ChangesWaitingDialog {
        id: changesWaitingDialog
        objectName: "changesWaitingDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        changes: Backend.waitingChanges
        reason: Backend.waitingChangesReason
        canWait: Backend.waitingChangesCanWait
        disconnects: Backend.anyComInterfaceIsBusy
        recording: Backend.loggingEnabled
        waiting: root._quitWhenStored
        onWaitClicked: root._quitWhenStored = true
        onRejected: root._cancelQuit()
        onQuitWithoutChangesClicked: {
            root._leaveWaitingChanges = true
            root.maybeQuitAction()
        }
    }
    Connections {
        target: Backend
        // The question goes once what it asked about is stored, and the quit asked for goes on
        // (after the write queue has finished its turn).
        function onWaitingChangesChanged() {
            if (changesWaitingDialog.visible && Backend.waitingChanges.length === 0) {
                changesWaitingDialog.close()
                Qt.callLater(root.maybeQuitAction)
            }
        }
    }

    TmPopups.AboutDialog {
        id: aboutDialog
        objectName: "aboutDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        appVersion: root._helpFact("appVersion")
        qtVersion: root._helpFact("qtVersion")
        noticesText: root._helpFact("thirdPartyNotices")
        settingsPath: root._helpFact("settingsPath")
        onCopySystemInfoClicked: root.copySystemInfo()
    }

    TmPopups.WelcomeDialog {
        id: welcomeDialog
        objectName: "welcomeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        onDocumentationClicked: {
            const help = root._service("HelpActions")
            if (help)
                help.openDocumentation()
        }
        onClosed: {
            const onboarding = root._service("OnboardingManager")
            if (onboarding)
                onboarding.markWelcomeSeen()
            if (!root.openPendingUpdatePrompt())
                spotlightPulse.show(TmStores.TourAnchors.find("session.connect"))
        }
    }

    TmPopups.WhatsNewDialog {
        id: whatsNewDialog
        objectName: "whatsNewDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        version: {
            const onboarding = root._service("OnboardingManager")
            return onboarding ? onboarding.currentVersion : ""
        }
        notes: {
            const onboarding = root._service("OnboardingManager")
            return onboarding ? onboarding.releaseNotes : ""
        }
        onClosed: {
            const onboarding = root._service("OnboardingManager")
            if (onboarding)
                onboarding.markWhatsNewSeen()
            root.openPendingUpdatePrompt()
        }
    }

    TmPopups.UpdateAvailableDialog {
        id: updateAvailableDialog
        objectName: "updateAvailableDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        currentVersion: {
            const updates = root._service("UpdateManager")
            return updates ? updates.currentVersion : ""
        }
        onDownloadClicked: root._service("UpdateManager").openDownload()
        onSkipClicked: root._service("UpdateManager").skipAvailableVersion()
        onReleaseNotesClicked: root._service("UpdateManager").openDownloadPage()
    }

    Connections {
        target: root._service("UpdateManager")
        ignoreUnknownSignals: true
        function onUpdateAvailable(userInitiated) {
            const updates = root._service("UpdateManager")
            updateAvailableDialog.newVersion = updates.availableVersion
            updateAvailableDialog.isPrerelease = updates.availableIsPrerelease
            updateAvailableDialog.showSkip = !userInitiated
            // An onboarding card holds the notice back from its opening to the end of its closing.
            if (welcomeDialog.visible || whatsNewDialog.visible)
                root._updatePromptPending = true
            else
                updateAvailableDialog.open()
        }
        function onCheckFinished(ok, message) {
            toastManager.show(message, ok ? 3000 : 6000,
                                   ok ? TmPopups.ToastManager.Severity.Info : TmPopups.ToastManager.Severity.Warning)
        }
    }

    // The window's toasts, newest at the bottom, standing above the main view's status bar in the
    // corner that the stack chooses.
    TmPopups.ToastManager {
        id: toastManager
        objectName: "toastManager"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10 + (mainLoader.item && mainLoader.item.statusBarHeight ? mainLoader.item.statusBarHeight : 0)
        width: Math.min(parent.width, 500) - 20
    }

    TmPopups.SpotlightPulse {
        id: spotlightPulse
        objectName: "spotlightPulse"
        anchors.fill: parent
        z: 1000
    }

    // One fact of the help actions, empty while they are not available.
    function _helpFact(name) {
        const help = _service("HelpActions")
        return help && help[name] !== undefined ? String(help[name]) : ""
    }

    function trySwitchFromSplashScreenToNextView() {
        console.debug("trySwitchFromSplashScreenToNextView() loading complete ? ", _loadingComplete,
                      ", init complete ", _initCompleted, ", init ok ? ", _initOk)
        if (!_loadingComplete || !_initCompleted)
            return
        if (_initOk) {
            _leaveSplashScreen(mainView)
            const onboarding = _service("OnboardingManager")
            if (onboarding && (onboarding.welcomePending || onboarding.whatsNewPending))
                openOnboardingCard()
            const updates = _service("UpdateManager")
            if (updates)
                updates.checkOnStartupIfEnabled()
        } else {
            _leaveSplashScreen(infoView)
        }
    }

    function _leaveSplashScreen(view) {
        mainLoader.sourceComponent = view
    }

    function _showToast(text, duration, severity) {
        if (!_viewShowsToasts)
            _heldToasts.push({ text: text, duration: duration, severity: severity })
        else
            toastManager.show(text, duration, severity)
    }

    function copySystemInfo() {
        const help = _service("HelpActions")
        if (!help)
            return
        help.copySystemInfo()
        toastManager.show(qsTr("System info copied to the clipboard"), 3000, TmPopups.ToastManager.Severity.Info)
    }

    function maybeQuitAction() {
        if (Backend.waitingChanges.length > 0 && !_leaveWaitingChanges) {
            changesWaitingDialog.open()
            return
        }
        if (Backend.anyComInterfaceIsBusy) {
            // The answer to the question about the waiting changes was the quit, disconnect included.
            if (_leaveWaitingChanges || _quitWhenStored)
                disconnectAndQuit()
            else
                aboutToQuitDialog.open()
            return
        }
        quitAction()
    }

    // The window stays: a later quit asks again, and the archive work the quit stopped goes on.
    function _cancelQuit() {
        _leaveWaitingChanges = false
        _quitWhenStored = false
        Backend.quitCancelled()
    }

    function disconnectAndQuit() {
        quitPending = true
        // The archive work stops before recording is switched off: the run the quit ends is
        // converted at the next start, not beside the quit.
        Backend.beginQuit()
        quitFallbackTimer.restart()
        Backend.disconnectAll()
    }

    function quitAction() {
        quitPending = false
        quitFallbackTimer.stop()
        // A recording still on (no interface was busy) ends here as stopped by the quit, instead of
        // being found unfinished at the next start; its conversion is left to that start too.
        Backend.beginQuit()
        // An end of the recording that the database refused waits with the other changes: the quit
        // asks about it as about them.
        if (Backend.waitingChanges.length > 0 && !_leaveWaitingChanges) {
            changesWaitingDialog.open()
            return
        }
        quitAccepted = true
        if (_leaveWaitingChanges)
            Backend.quitWithoutWaitingChanges()
        rawConsoleWindow.mainAppShuttingDown()
        Qt.quit()
    }

    function openWelcome() {
        if (mainLoader.item && typeof mainLoader.item.navigateToPage === "function")
            mainLoader.item.navigateToPage(TmUtils.Constants.sessionsPageId)
        welcomeDialog.open()
    }

    function openWhatsNew() {
        whatsNewDialog.open()
    }

    function openOnboardingCard() {
        const onboarding = _service("OnboardingManager")
        if (!onboarding)
            return
        if (onboarding.welcomePending)
            openWelcome()
        else if (onboarding.whatsNewPending)
            openWhatsNew()
    }

    function openPendingUpdatePrompt() {
        if (!_updatePromptPending)
            return false
        _updatePromptPending = false
        updateAvailableDialog.open()
        return true
    }

    Timer {
        id: quitFallbackTimer
        interval: 4000
        repeat: false
        onTriggered: {
            console.warn("Main - disconnect timed out, forcing quit")
            root.quitAction()
        }
    }

    Connections {
        target: Backend
        function onAllInterfacesDisconnected() {
            if (root.quitPending)
                root.quitAction()
        }
    }

    // Below the least size at which the pages lay their controls out whole, the view keeps that
    // size and scrolls inside the window, so that every control stays within reach. It does not
    // move with a drag: the pages' own drags (widgets, sliders, lists) stay theirs.
    Flickable {
        id: mainViewport
        objectName: "mainViewport"
        anchors.fill: parent

        // What the window's menu bar takes is not the view's.
        readonly property real _leastWidth: TmUtils.Constants.leastWindowWidth - (root.width - width)
        readonly property real _leastHeight: TmUtils.Constants.leastWindowHeight - (root.height - height)
        // Each scroll bar takes a strip of the view, so a bar along the foot can leave the height too
        // little room, and a bar at the side the width.
        readonly property bool _barBeside: height - (width < _leastWidth ? horizontalBar.implicitHeight : 0) < _leastHeight
        readonly property bool _barBelow: width - (_barBeside ? verticalBar.implicitWidth : 0) < _leastWidth
        // The pages are laid out beside the bars, never under them: a control at the edge of the
        // view stays clear of the bar that runs along it.
        readonly property real laidOutWidth: Math.max(width - (_barBeside ? verticalBar.implicitWidth : 0), _leastWidth)
        readonly property real laidOutHeight: Math.max(height - (_barBelow ? horizontalBar.implicitHeight : 0),
                                                       _leastHeight)

        contentWidth: laidOutWidth + (_barBeside ? verticalBar.implicitWidth : 0)
        contentHeight: laidOutHeight + (_barBelow ? horizontalBar.implicitHeight : 0)
        readonly property bool scrolls: contentWidth > width || contentHeight > height
        interactive: false
        clip: scrolls
        boundsBehavior: Flickable.StopAtBounds
        onLaidOutWidthChanged: TmUtils.WindowContext.updateWidth(laidOutWidth)
        onLaidOutHeightChanged: TmUtils.WindowContext.updateHeight(laidOutHeight)

        ScrollBar.vertical: ScrollBar {
            id: verticalBar
            objectName: "mainViewportVerticalBar"
            policy: mainViewport.contentHeight > mainViewport.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
        ScrollBar.horizontal: ScrollBar {
            id: horizontalBar
            objectName: "mainViewportHorizontalBar"
            policy: mainViewport.contentWidth > mainViewport.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        // The wheel reaches the view only where no list or form of a page took it first.
        WheelHandler {
            target: null
            enabled: mainViewport.scrolls
            onWheel: (event) => {
                const pixels = (delta) => delta / 120 * 48
                const dx = event.angleDelta.x !== 0 ? -pixels(event.angleDelta.x) : 0
                const dy = -pixels(event.angleDelta.y)
                const horizontal = dx !== 0 || (event.modifiers & Qt.ShiftModifier)
                if (horizontal) {
                    const step = dx !== 0 ? dx : dy
                    mainViewport.contentX = Math.max(0, Math.min(mainViewport.contentWidth - mainViewport.width,
                                                                 mainViewport.contentX + step))
                } else {
                    mainViewport.contentY = Math.max(0, Math.min(mainViewport.contentHeight - mainViewport.height,
                                                                 mainViewport.contentY + dy))
                }
            }
        }

        Loader {
            id: mainLoader
            objectName: "mainLoader"
            width: mainViewport.laidOutWidth
            height: mainViewport.laidOutHeight
        }
    }

    TmMainUi.RawConsoleWindow {
        id: rawConsoleWindow
        objectName: "rawConsoleWindow"
    }

    TmMainUi.ResizeButton {
        objectName: "resizeTopLeft"
        resizeWindow: root
        edge: TmMainUi.ResizeButton.Handle.TopLeft
        visible: Qt.platform.os !== "osx" && !TmUtils.WindowContext.zenMode
    }
    TmMainUi.ResizeButton {
        objectName: "resizeBottomRight"
        resizeWindow: root
        edge: TmMainUi.ResizeButton.Handle.BottomRight
        visible: Qt.platform.os !== "osx" && !TmUtils.WindowContext.zenMode
    }
    TmMainUi.ResizeButton {
        objectName: "resizeLeft"
        resizeWindow: root
        edge: TmMainUi.ResizeButton.Handle.Left
        visible: Qt.platform.os !== "osx" && !TmUtils.WindowContext.zenMode
    }
    TmMainUi.ResizeButton {
        objectName: "resizeRight"
        resizeWindow: root
        edge: TmMainUi.ResizeButton.Handle.Right
        visible: Qt.platform.os !== "osx" && !TmUtils.WindowContext.zenMode
    }
    TmMainUi.ResizeButton {
        objectName: "resizeBottomLeft"
        resizeWindow: root
        edge: TmMainUi.ResizeButton.Handle.BottomLeft
        visible: Qt.platform.os !== "osx" && !TmUtils.WindowContext.zenMode
    }

    Component {
        id: mainView
        TmMainUi.MainView {
            objectName: "mainView"
            anchors.fill: parent
        }
    }
    Component {
        id: infoView
        TmMainUi.InfoView {
            objectName: "infoView"
            anchors.fill: parent
            message: Backend.lastInitError()
        }
    }
    Component {
        id: splashScreen
        TmMainUi.SplashScreen {
            objectName: "splashScreen"
            anchors.fill: parent
            // A start that waits for the database says why for as long as it waits.
            stage: Backend.startWaitReason !== "" ? Backend.startWaitReason : "Loading ..."
            progress: root._loadingCounter
        }
    }

    Timer {
        id: mainLoadingTimer
        interval: 140
        repeat: true
        running: true
        onTriggered: {
            root._loadingCounter += 0.08
            if (root._loadingCounter >= 1) {
                stop()
                waitTimer.start()
            }
        }
    }

    Timer {
        id: waitTimer
        interval: 400
        repeat: false
        onTriggered: {
            stop()
            console.debug("Man - waitTimer triggered")
            root._loadingComplete = true
            root.trySwitchFromSplashScreenToNextView()
        }
    }

    Component.onCompleted: {
        const appearance = _service("AppearanceSettings")
        if (appearance)
            TmUtils.ThemeManager.setAccentByKey(appearance.accentKey)
        mainLoader.sourceComponent = splashScreen
        Backend.tryInitialize()
        // Backend reports through its signals; this covers an initialisation that had ended before.
        if (Backend.initialized && !_initCompleted) {
            _initOk = true
            _initCompleted = true
        }
        TmUtils.WindowContext.updateDimensions(mainViewport.laidOutWidth, mainViewport.laidOutHeight)
    }

    Component.onDestruction: {
        const uiState = _service("UiStateManager")
        if (uiState)
            uiState.appWindowGeometry = Qt.rect(x, y, width, height)
    }

    Connections {
        target: Backend
        function onInitCompleted() {
            root._initOk = true
            root._initCompleted = true
            root.trySwitchFromSplashScreenToNextView()
        }
        function onFirstRunSeedCompleted(sessionId) {
            const uiState = root._service("UiStateManager")
            if (!uiState)
                return
            uiState.viewedSessionId = sessionId
            uiState.activeSessionId = sessionId
        }
    }
    Connections {
        target: Backend
        function onInitFailed(message) {
            console.warn("Main - backend init failed: " + message)
            root._initOk = false
            root._initCompleted = true
            root._leaveSplashScreen(infoView)
        }
        function onNotificationRequested(message, severity) {
            root._showToast(message, 3000, severity)
        }
        function onErrorOccurred(errorMessage) {
            root._showToast(errorMessage, 6000, TmPopups.ToastManager.Severity.Error)
            console.debug("Error: " + errorMessage)
        }
    }
    Connections {
        target: root._service("AppearanceSettings")
        ignoreUnknownSignals: true
        function onAccentKeyChanged() {
            TmUtils.ThemeManager.setAccentByKey(root._service("AppearanceSettings").accentKey)
        }
    }

}
