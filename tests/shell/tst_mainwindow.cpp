// The root window with the real core and the simulated plug-in, on an X display: splash screen,
// main view, navigation, menus and shortcuts, the raw console with the frames of "Demo", and the
// logging page with a recording of "Demo" and its converted archive, the event search over a
// predictable recording with a signal dragged onto a second graph pane, and the quit flow that
// disconnects a busy interface before the program quits; the status bar's connect, record and stop,
// the event-log badge and toasts; the onboarding cards at start-up.
// Run with TANDEMIX_TEST_UPGRADE=1 the settings name an older version, so what's new shows first.
#include "app/backend.h"
#include "app/coresettingspages.h"
#include "app/sessiondetails.h"
#include "app/sessiondetailsmanager.h"
#include "app/settingsregistry.h"
#include "app/uistatemanager.h"
#include "com/commanager.h"
#include "core/cominterfacebase.h"
#include "core/loggingsession.h"
#include "core/monotonicclock.h"
#include "models/eventlogmodel.h"
#include "models/rawconsolelines.h"
#include "models/rawframemodel.h"
#include "models/realtimedatamodel.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/databaseholder.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"
#include "tests/support/timerwaits.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/QQmlListReference>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

// The texts of a menu's entries, "-" for a separator.
QStringList menuEntries(QObject *menu)
{
    QStringList entries;
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (!item)
            continue;
        if (QByteArray(item->metaObject()->className()).contains("Separator"))
            entries << QStringLiteral("-");
        else
            entries << item->property("text").toString();
    }
    return entries;
}

// Items below root (visual children, as delegates and repeated items have no QObject parent)
// whose object name matches.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const std::function<bool(const QString &)> &matches)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (matches(child->objectName()))
            found << child;
        found << itemsNamed(child, matches);
    }
    return found;
}

QPointF centreInScene(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

bool upgradeScenario()
{
    return qEnvironmentVariableIntValue("TANDEMIX_TEST_UPGRADE") == 1;
}

// The times of the samples an interface delivers while the recorder lives, in arrival order.
class SampleTimes : public QObject
{
public:
    explicit SampleTimes(const QString &instanceName)
    {
        QObject::connect(&Com::ComManager::instance(), &Com::ComManager::batchReceived, this,
                         [this, instanceName](const QString &name, const DataBatch &batch) {
                             if (name != instanceName)
                                 return;
                             for (const DataSample &sample : batch.samples)
                                 m_times << sample.timestamp;
                         });
    }
    // The sample times from sinceUs on, ascending.
    QList<qint64> since(qint64 sinceUs) const
    {
        QList<qint64> found;
        for (qint64 time : m_times) {
            if (time >= sinceUs)
                found << time;
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // The longest span of samples from sinceUs on in which no two neighbours lie more than maxGapUs apart.
    qint64 longestSpanSince(qint64 sinceUs, qint64 maxGapUs) const
    {
        const QList<qint64> times = since(sinceUs);
        qint64 longest = 0;
        qsizetype first = 0;
        for (qsizetype i = 1; i < times.size(); ++i) {
            if (times.at(i) - times.at(i - 1) > maxGapUs)
                first = i;
            longest = std::max(longest, times.at(i) - times.at(first));
        }
        return longest;
    }

private:
    QList<qint64> m_times;
};

QQuickItem *itemAtIndex(QQuickItem *listView, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

// The update check as the window sees it: it finds 1.2.0 (beta) when the start-up check runs.
class UpdateManagerStandIn : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentVersion MEMBER m_currentVersion CONSTANT)
    Q_PROPERTY(QString availableVersion MEMBER m_availableVersion NOTIFY stateChanged)
    Q_PROPERTY(bool availableIsPrerelease MEMBER m_prerelease NOTIFY stateChanged)
public:
    using QObject::QObject;
    Q_INVOKABLE void checkOnStartupIfEnabled()
    {
        m_availableVersion = QStringLiteral("1.2.0");
        m_prerelease = true;
        emit stateChanged();
        emit updateAvailable(false);
    }
    Q_INVOKABLE void checkNow() { emit checkFinished(true, QStringLiteral("Tandemix 1.1.4 is the latest version.")); }
    Q_INVOKABLE void openDownload() {}
    Q_INVOKABLE void openDownloadPage() {}
    Q_INVOKABLE void skipAvailableVersion() {}

signals:
    void stateChanged();
    void updateAvailable(bool userInitiated);
    void checkFinished(bool ok, const QString &message);

private:
    QString m_currentVersion = QStringLiteral("1.1.4");
    QString m_availableVersion;
    bool m_prerelease = false;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

public slots:
    // When the main view takes the splash screen's place, counted from the window's creation.
    void onMainLoaderItemChanged()
    {
        if (m_mainViewAfterMs < 0 && mainView() && mainView()->objectName() == QLatin1String("mainView"))
            m_mainViewAfterMs = m_program.msSinceCreation();
    }

private slots:
    void initTestCase();
    void splashGivesWayToMainView();
    void upgradeShowsWhatsNewThenTheHeldBackUpdate();
    void navigationButtonsShowTheirPages();
    void settingsAreaListsTheCorePages();
    void menusHoldTheirEntries();
    void aboutBoxShowsEachNoticeLineOnOneRow();
    void zenShortcuts();
    void windowContextTellsTheLaidOutSize_data();
    void windowContextTellsTheLaidOutSize();
    void statusBarConnectsRecordsAndStops();
    void errorsRaiseTheBadgeAndToasts();
    void toastsStandAboveTheStatusBarAndLineUp();
    void toastOfAShortcutStandsInTheWindow();
    void rawConsoleShowsFramesOfDemo();
    void rawConsoleClosedReadsNoFrames();
    void rawConsoleShownReadsAtMostOncePerFrame();
    void rawConsoleOpensOnTheInterfaceOnView();
    void rawConsoleKeepsAQuietInterface();
    void rawConsoleShowsEachPickedInterface();
    void loggingPageShowsTheRecording();
    void loggingPageFindsEventsAndPlotsDraggedSignals();
    void loggingPageForgetsTheRecordingsOfADeletedSession();
    void statusBarConnectsTheActiveSessionWhileAnotherIsViewed();
    void quitConfirmationTellsAboutTheRecording();
    void closingWhileConnectedAsksThenQuitsDisconnected();
    void quittingEndsTheRecordingAsAQuit();
    void aConnectWhileTheDatabaseIsHeldLeavesNoChangeWaiting();
    void quittingWithChangesWaitingAsksFirst_data();
    void quittingWithChangesWaitingAsksFirst();

private:
    QQuickItem *mainView() const;
    void click(QQuickItem *item);
    QQuickItem *statusBar() const;
    void connectDemo();
    RawFrameModel *rawFrames() const;
    void saveArtefact(QQuickItem *shown, const QString &fileName);
    void waitForRecordingOpened(QQuickItem *page, qint64 recordedFromUs);

    UpdateManagerStandIn m_updates;
    // After the stand-in it hands the window, so that the window closes first.
    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
    qint64 m_mainViewAfterMs = -1;
    QString m_quitRunId;
};

void TestMainWindow::initTestCase()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("no such settings page resource")));
    registerCoreSettingsPages();
    const QString failure = m_program.load([this](QQuickWindow *window) {
        m_window = window;
        if (upgradeScenario())
            m_window->setProperty("serviceOverrides",
                                  QVariantMap { { QStringLiteral("UpdateManager"), QVariant::fromValue<QObject *>(&m_updates) } });
        // The splash screen runs on timers started at the window's completion; the switch is seen here.
        auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
        QVERIFY(loader);
        QVERIFY(QQmlProperty(loader, QStringLiteral("item")).connectNotifySignal(this, SLOT(onMainLoaderItemChanged())));
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QQuickItem *TestMainWindow::mainView() const
{
    auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

void TestMainWindow::splashGivesWayToMainView()
{
    auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    QVERIFY(loader);
    QTRY_VERIFY_WITH_TIMEOUT(m_mainViewAfterMs >= 0, 15000);
    // The splash screen keeps its minimum time however fast the core initialised: thirteen steps of
    // 140 ms to a full bar and 400 ms more.
    QVERIFY2(m_mainViewAfterMs >= 13 * 140 + 400, qPrintable(QString::number(m_mainViewAfterMs)));
    QVERIFY(Backend::instance()->isInitialized());
    if (upgradeScenario())
        return;

    // A first run greets on the Sessions page; closing the card marks it seen.
    auto *welcome = m_window->findChild<QObject *>(QStringLiteral("welcomeDialog"));
    QVERIFY(welcome);
    QTRY_VERIFY(welcome->property("opened").toBool());
    QCOMPARE(mainView()->property("currentPageId").toInt(), 1);
    QObject *onboarding = m_program.singleton("Tandemix", "OnboardingManager");
    QVERIFY(onboarding && onboarding->property("welcomePending").toBool());
    saveArtefact(qvariant_cast<QQuickItem *>(welcome->property("contentItem")), QStringLiteral("welcome.png"));
    auto *getStarted = m_window->findChild<QQuickItem *>(QStringLiteral("getStartedButton"));
    QVERIFY(getStarted);
    QTRY_VERIFY(getStarted->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!welcome->property("visible").toBool());
    QVERIFY(!onboarding->property("welcomePending").toBool());
    QCOMPARE(QSettings().value(QStringLiteral("Onboarding/lastRunVersion")).toString(), QStringLiteral("1.1.4"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("main-window.png"))));
}

void TestMainWindow::upgradeShowsWhatsNewThenTheHeldBackUpdate()
{
    if (!upgradeScenario())
        QSKIP("runs in the upgrade start (TANDEMIX_TEST_UPGRADE=1)");
    QTRY_VERIFY_WITH_TIMEOUT(mainView(), 15000);
    auto *whatsNew = m_window->findChild<QObject *>(QStringLiteral("whatsNewDialog"));
    auto *update = m_window->findChild<QObject *>(QStringLiteral("updateAvailableDialog"));
    QVERIFY(whatsNew && update);
    QTRY_VERIFY(whatsNew->property("opened").toBool());
    QVERIFY(!m_window->findChild<QObject *>(QStringLiteral("welcomeDialog"))->property("visible").toBool());
    QVERIFY(whatsNew->property("notes").toString().size() > 0);
    // The dialog's title heads the notes; their own top heading does not stand beneath it again.
    auto *notesText = m_window->findChild<QQuickItem *>(QStringLiteral("notesText"));
    QVERIFY(notesText);
    const QString notes = whatsNew->property("notes").toString();
    const QString shown = notesText->property("text").toString();
    QVERIFY(notes.startsWith(QLatin1String("# ")));
    QVERIFY(!shown.startsWith(QLatin1String("# ")) && !shown.isEmpty() && notes.endsWith(shown));
    // The start-up check found an update while the card was up: it waits.
    QVERIFY(m_window->property("_updatePromptPending").toBool());
    QVERIFY(!update->property("visible").toBool());
    saveArtefact(qvariant_cast<QQuickItem *>(whatsNew->property("contentItem")), QStringLiteral("whats-new.png"));

    auto *gotIt = m_window->findChild<QQuickItem *>(QStringLiteral("gotItButton"));
    QVERIFY(gotIt);
    QTRY_VERIFY(gotIt->hasActiveFocus());
    TM_WAIT_AT_REST(gotIt);
    click(gotIt);
    QTRY_VERIFY(update->property("opened").toBool());
    QVERIFY(!whatsNew->property("visible").toBool());
    QCOMPARE(QSettings().value(QStringLiteral("Onboarding/lastRunVersion")).toString(), QStringLiteral("1.1.4"));
    auto *sentence = m_window->findChild<QQuickItem *>(QStringLiteral("versionSentence"));
    QCOMPARE(sentence->property("text").toString(), QStringLiteral("Tandemix 1.2.0 (beta) is available. You have 1.1.4."));
    QCOMPARE(qvariant_cast<QObject *>(update->property("footer"))->property("count").toInt(), 3);
    saveArtefact(sentence, QStringLiteral("update-available.png"));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!update->property("visible").toBool());
}

void TestMainWindow::navigationButtonsShowTheirPages()
{
    QQuickItem *view = mainView();
    QVERIFY(view);
    const QList<QPair<QString, QString>> buttons = {
        { QStringLiteral("navDashboard"), QStringLiteral("dashboardPage") },
        { QStringLiteral("navAlerts"), QStringLiteral("alertsPage") },
        { QStringLiteral("navLogging"), QStringLiteral("loggingPage") },
        { QStringLiteral("navSettings"), QStringLiteral("settingsPage") },
        { QStringLiteral("navSessions"), QStringLiteral("sessionsPage") },
    };
    // A page is shown when it and what holds it in the page container are visible.
    const auto shownPages = [view, &buttons] {
        QStringList shown;
        for (const auto &[buttonName, pageName] : buttons) {
            auto *page = view->findChild<QQuickItem *>(pageName);
            if (page && page->isVisible())
                shown << pageName;
        }
        return shown;
    };
    // The view makes its pages between the window's frames: a page asked for before it is made
    // comes up once it is.
    for (const auto &[buttonName, pageName] : buttons) {
        auto *button = view->findChild<QQuickItem *>(buttonName);
        QVERIFY2(button, qPrintable(buttonName));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreInScene(button).toPoint());
        QQuickItem *page = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((page = view->findChild<QQuickItem *>(pageName)) && page->isVisible()
                                          && qFuzzyCompare(page->opacity(), 1.0),
                                  qPrintable(pageName), 60000);
        // The page it replaced fades out and then hides.
        QTRY_COMPARE(shownPages(), QStringList {pageName});
    }
}

void TestMainWindow::settingsAreaListsTheCorePages()
{
    QQuickItem *view = mainView();
    QVERIFY(view);
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    auto *page = view->findChild<QQuickItem *>(QStringLiteral("settingsPage"));
    QVERIFY(page);
    auto *list = page->findChild<QQuickItem *>(QStringLiteral("sidebarList"));
    QVERIFY(list);
    auto *model = qvariant_cast<QAbstractItemModel *>(list->property("model"));
    QVERIFY(model);
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->data(model->index(row, 0), SettingsRegistry::TitleRole).toString();
    QCOMPARE(titles, (QStringList{QStringLiteral("General"), QStringLiteral("Updates"), QStringLiteral("Appearance"),
                                  QStringLiteral("Notifications"), QStringLiteral("Dashboard"), QStringLiteral("Logging"),
                                  QStringLiteral("COM Defaults")}));
    // The first regular page is loaded in the background, before the area was ever shown.
    auto *loader = page->findChild<QQuickItem *>(QStringLiteral("pageLoader"));
    QVERIFY(loader);
    QTRY_COMPARE(qvariant_cast<QQuickItem *>(loader->property("item"))->objectName(),
                 QStringLiteral("updatesSettingsView"));
}

void TestMainWindow::menusHoldTheirEntries()
{
    QObject *file = m_window->findChild<QObject *>(QStringLiteral("fileMenu"));
    QObject *view = m_window->findChild<QObject *>(QStringLiteral("viewMenu"));
    QObject *help = m_window->findChild<QObject *>(QStringLiteral("helpMenu"));
    QVERIFY(file && view && help);
    QCOMPARE(menuEntries(file), QStringList { QStringLiteral("Quit") });
    QCOMPARE(menuEntries(view), (QStringList { QStringLiteral("Zen mode"), QStringLiteral("Zen mode (fullscreen)"),
                                               QStringLiteral("-"), QStringLiteral("Raw console") }));
    QCOMPARE(menuEntries(help),
             (QStringList { QStringLiteral("Documentation"), QStringLiteral("Contact us"), QStringLiteral("-"),
                            QStringLiteral("Copy system info"), QStringLiteral("-"), QStringLiteral("Welcome"),
                            QStringLiteral("What's new"), QStringLiteral("Check for updates…"),
                            QStringLiteral("About Tandemix") }));

    QObject *quit = m_window->findChild<QObject *>(QStringLiteral("quitAction"));
    QVERIFY(quit);
    const QVariant shortcut = quit->property("shortcut");
    QCOMPARE(QKeySequence(QKeySequence::StandardKey(shortcut.toInt())), QKeySequence(QKeySequence::Quit));
}

// The notices are fixed-width text: each of their lines fits the about box's column, so none
// breaks into a long row and a stub.
void TestMainWindow::aboutBoxShowsEachNoticeLineOnOneRow()
{
    QObject *help = m_window->findChild<QObject *>(QStringLiteral("helpMenu"));
    auto *dialog = m_window->findChild<QObject *>(QStringLiteral("aboutDialog"));
    QVERIFY(help && dialog);
    QQuickItem *aboutEntry = nullptr;
    QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem *, aboutEntry),
                              Q_ARG(int, help->property("count").toInt() - 1));
    QVERIFY(aboutEntry);
    QCOMPARE(aboutEntry->property("text").toString(), QStringLiteral("About Tandemix"));
    QMetaObject::invokeMethod(qvariant_cast<QObject *>(aboutEntry->property("action")), "trigger");
    QTRY_VERIFY(dialog->property("opened").toBool());

    auto *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    QQuickItem *notices = itemsNamed(content, [](const QString &name) { return name == QLatin1String("noticesArea"); }).value(0);
    QVERIFY(notices);
    const QString text = notices->property("text").toString();
    QVERIFY(text.contains(QLatin1String("Permission is hereby granted")));
    QCOMPARE(notices->property("lineCount").toInt(), int(text.count(QLatin1Char('\n')) + 1));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("about.png"))));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

void TestMainWindow::zenShortcuts()
{
    QObject *windowContext = m_program.singleton("imports.utils", "WindowContext");
    QVERIFY(windowContext);
    auto *menuBar = m_window->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    QVERIFY(menuBar && menuBar->isVisible());

    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(windowContext->property("zenMode").toBool());
    QVERIFY(!menuBar->isVisible());
    QCOMPARE(mainView()->property("currentPageId").toInt(), 2);

    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!windowContext->property("zenMode").toBool());
    QVERIFY(menuBar->isVisible());

    QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(windowContext->property("zenFullScreen").toBool());
    QTest::keyClick(m_window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!windowContext->property("zenMode").toBool());
    QVERIFY(!windowContext->property("zenFullScreen").toBool());
}

void TestMainWindow::windowContextTellsTheLaidOutSize_data()
{
    QTest::addColumn<QSize>("size");
    // An empty size stands for the least the window allows.
    QTest::newRow("the window's least size") << QSize();
    QTest::newRow("narrower than the pages' least") << QSize(800, 900);
    QTest::newRow("lower than the pages' least") << QSize(1300, 500);
    QTest::newRow("the pages' least") << QSize(1000, 700);
    QTest::newRow("wide") << QSize(1600, 800);
}

// The pages choose their layout by what WindowContext tells: the size the main view lays them out
// at, which below the pages' least size is that least size, and otherwise the window less its
// menu bar.
void TestMainWindow::windowContextTellsTheLaidOutSize()
{
    QFETCH(QSize, size);
    QObject *windowContext = m_program.singleton("imports.utils", "WindowContext");
    auto *laidOut = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    QVERIFY(windowContext && laidOut);
    const QSize before = m_window->size();
    // Also after a failed check, which would end a check's wait at once.
    const auto restore = qScopeGuard([this, before] {
        m_window->resize(before);
        (void)MachineLoad::waitFor([this, before] { return m_window->contentItem()->size() == QSizeF(before); }, 5000);
    });
    if (size.isEmpty())
        size = m_window->minimumSize();
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // The window's items take the new size a little after the window.
    QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
    const auto told = [windowContext] {
        return QSizeF(windowContext->property("windowWidth").toReal(), windowContext->property("windowHeight").toReal());
    };
    QTRY_COMPARE(told(), laidOut->size());
    QCOMPARE(mainView()->size(), laidOut->size());
}

void TestMainWindow::click(QQuickItem *item)
{
    QVERIFY(item);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreInScene(item).toPoint());
}

QQuickItem *TestMainWindow::statusBar() const
{
    return mainView() ? mainView()->findChild<QQuickItem *>(QStringLiteral("statusBar")) : nullptr;
}

// A picture of the window for the test artefacts, taken once the item it shows has come to rest.
void TestMainWindow::saveArtefact(QQuickItem *shown, const QString &fileName)
{
    TM_WAIT_AT_REST(shown);
    QVERIFY(m_window->grabWindow().save(artefactPath(fileName)));
}

// Waits until the logging page shows the data of a recording made after recordedFromUs: data that
// reaches past that time. Until then its signal list may still show the recording opened before,
// under the same names, and a signal picked there is let go when the new recording opens.
void TestMainWindow::waitForRecordingOpened(QQuickItem *page, qint64 recordedFromUs)
{
    QObject *manager = m_program.singleton("LogAnalysis", "LogAnalysisManager");
    QVERIFY(manager);
    auto *panel = page->findChild<QQuickItem *>(QStringLiteral("analysisPanel"));
    QVERIFY(panel);
    const auto openedUntilUs = [manager] {
        auto *source = manager->property("activeLogDataSource").value<QObject *>();
        return source ? source->property("rangeEndUs").toLongLong() : qint64(-1);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(openedUntilUs() > recordedFromUs && panel->property("_opensPending").toInt() == 0,
                              qPrintable(QStringLiteral("the open data ends at %1, the recording began at %2, "
                                                        "%3 opens pending")
                                             .arg(openedUntilUs())
                                             .arg(recordedFromUs)
                                             .arg(panel->property("_opensPending").toInt())),
                              30000);
}

// "Demo" connected with its stored or built-in signals, whatever the functions before left, so that
// each function that needs a busy interface makes its own.
void TestMainWindow::connectDemo()
{
    Backend *backend = Backend::instance();
    QTRY_VERIFY_WITH_TIMEOUT(backend->isInitialized() && mainView(), 15000);
    const QString demo = QStringLiteral("Demo");
    if (backend->getComStateForInterface(demo) == Enums::ComState::Connected)
        return;
    SessionDetailsManager *details = SessionDetailsManager::instance();
    if (details->getInterfaceType(demo).isEmpty())
        QVERIFY(details->loadSession(1));
    if (backend->loadInterfaceSignals(1, demo).isEmpty())
        backend->saveInterfaceSignals(1, demo, backend->getDefaultSignals(details->getInterfaceType(demo)));
    backend->connect(details->getInterfaceConfig(demo).toVariantMap(), demo, details->getInterfaceType(demo), 1);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::Connected, 10000);
}

void TestMainWindow::statusBarConnectsRecordsAndStops()
{
    // The session seeded in the fresh data folder holds the simulated interface "Demo"; loading it
    // makes the instance that the status bar shows.
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QVERIFY(details->loadSession(1));
    // The simulated type needs a signal list; give "Demo" its built-in one, as the session page would.
    Backend *backend = Backend::instance();
    const QVariantList defaults = backend->getDefaultSignals(details->getInterfaceType(QStringLiteral("Demo")));
    QVERIFY(!defaults.isEmpty());
    backend->saveInterfaceSignals(1, QStringLiteral("Demo"), defaults);

    QQuickItem *bar = statusBar();
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->height(), 42.0);
    auto *list = bar->findChild<QQuickItem *>(QStringLiteral("interfaceList"));
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_VERIFY(itemAtIndex(list, 0));
    QQuickItem *demo = itemAtIndex(list, 0);
    QCOMPARE(demo->property("name").toString(), QStringLiteral("Demo"));

    // Connect from the interface's card.
    auto *card = demo->findChild<QObject *>(QStringLiteral("interfacePopover"));
    QTest::mousePress(m_window, Qt::LeftButton, {}, centreInScene(demo).toPoint());
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, centreInScene(demo).toPoint());
    QTRY_VERIFY(card->property("opened").toBool());
    auto *connectButton = demo->findChild<QQuickItem *>(QStringLiteral("connectionButton"));
    QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
    click(connectButton);
    QTRY_VERIFY_WITH_TIMEOUT(demo->property("comState").toInt() == int(Enums::ComState::Connected), 10000);
    QCOMPARE(demo->property("stateColor").toString(), QStringLiteral("green"));
    QCOMPARE(demo->property("comStateStr").toString(), QStringLiteral("Connected"));

    // Start recording from the indicator's card; the clock runs.
    auto *indicator = bar->findChild<QQuickItem *>(QStringLiteral("loggingIndicator"));
    auto *stats = indicator->findChild<QObject *>(QStringLiteral("statsPopup"));
    click(indicator);
    QTRY_VERIFY(stats->property("opened").toBool());
    auto *startStop = indicator->findChild<QQuickItem *>(QStringLiteral("startStopButton"));
    QCOMPARE(startStop->property("text").toString(), QStringLiteral("Start recording"));
    click(startStop);
    QTRY_VERIFY(backend->loggingEnabled());
    auto *clock = indicator->findChild<QQuickItem *>(QStringLiteral("elapsedLabel"));
    QTRY_VERIFY(clock->isVisible());
    QVERIFY2(clock->property("text").toString().startsWith(QStringLiteral("<b>REC</b>&nbsp;&nbsp;00:00:0")),
             qPrintable(clock->property("text").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!backend->fileLogStats().isEmpty(), 10000);
    click(indicator);
    QTRY_VERIFY(stats->property("opened").toBool());
    QTRY_COMPARE(stats->property("stateText").toString(), QStringLiteral("Healthy"));
    saveArtefact(qvariant_cast<QQuickItem *>(stats->property("contentItem")), QStringLiteral("recording-card.png"));

    // Stopping asks first, with what the recording holds.
    click(startStop);
    auto *stopDialog = bar->findChild<QObject *>(QStringLiteral("stopRecordingDialog"));
    QTRY_VERIFY(stopDialog->property("opened").toBool());
    QVERIFY(!stats->property("visible").toBool() || !stats->property("opened").toBool());
    const QString summary = stopDialog->property("summary").toString();
    QVERIFY2(summary.startsWith(QStringLiteral("1 interface · ")) && summary.endsWith(QStringLiteral(" recorded")),
             qPrintable(summary));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("stop-recording.png"))));
    click(stopDialog->findChild<QQuickItem *>(QStringLiteral("stopButton")));
    QTRY_VERIFY(!backend->loggingEnabled());
    QTRY_VERIFY(!stopDialog->property("visible").toBool());
    QVERIFY(!clock->isVisible());
}

// The status bar lists the active session's interfaces whichever session the user views, and its
// card connects them from there too.
void TestMainWindow::statusBarConnectsTheActiveSessionWhileAnotherIsViewed()
{
    Backend *backend = Backend::instance();
    QTRY_VERIFY_WITH_TIMEOUT(backend->isInitialized() && mainView(), 15000);
    const QString demo = QStringLiteral("Demo");
    if (backend->getComStateForInterface(demo) != Enums::ComState::DisConnected) {
        backend->disConnect(demo);
        QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::DisConnected, 10000);
    }
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QVERIFY(details->loadSession(1));
    uiState->setActiveSessionId(1);
    uiState->setViewedSessionId(1);

    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Only viewed")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int viewedId = created.constFirst().constFirst().toInt();
    const auto restore = qScopeGuard([&] {
        details->loadSession(1);
        uiState->setViewedSessionId(1);
        backend->disConnect(demo);
        QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::DisConnected, 10000);
        backend->deleteSession(viewedId);
    });
    QVERIFY(details->loadSession(viewedId));
    uiState->setViewedSessionId(viewedId);

    auto *list = statusBar()->findChild<QQuickItem *>(QStringLiteral("interfaceList"));
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QTRY_VERIFY(itemAtIndex(list, 0));
    QQuickItem *card = itemAtIndex(list, 0);
    QCOMPARE(card->property("name").toString(), demo);
    click(card);
    QTRY_VERIFY(card->findChild<QObject *>(QStringLiteral("interfacePopover"))->property("opened").toBool());
    auto *connectButton = card->findChild<QQuickItem *>(QStringLiteral("connectionButton"));
    QCOMPARE(connectButton->property("text").toString(), QStringLiteral("Connect"));
    click(connectButton);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::Connected, 10000);
    QTRY_COMPARE(card->property("comState").toInt(), int(Enums::ComState::Connected));
    // What the user views stays as it was.
    QCOMPARE(details->currentSession()->id(), viewedId);
}

void TestMainWindow::errorsRaiseTheBadgeAndToasts()
{
    QQuickItem *bar = statusBar();
    auto *badge = bar->findChild<QQuickItem *>(QStringLiteral("unreadBadge"));
    auto *toasts = m_window->findChild<QQuickItem *>(QStringLiteral("toastManager"));
    QVERIFY(badge && toasts);
    // A plug-in error and a core notification each stand as a toast, the error's text as plain text.
    emit Backend::instance()->errorOccurred(QStringLiteral("Com error from Demo - <b>port</b> gone"));
    emit Backend::instance()->notificationRequested(QStringLiteral("Recording: saved"),
                                                    Enums::NotificationSeverity::Success);
    QTRY_VERIFY(toasts->property("count").toInt() >= 2);
    auto *newest = itemAtIndex(toasts, 0);
    QTRY_VERIFY(newest = itemAtIndex(toasts, 0));
    QCOMPARE(newest->property("color").value<QColor>(), QColor(QStringLiteral("#2d7d2d")));
    auto *errorToast = itemAtIndex(toasts, 1);
    QVERIFY(errorToast);
    QCOMPARE(errorToast->property("time").toInt(), 6000);
    QCOMPARE(errorToast->findChild<QQuickItem *>(QStringLiteral("toastMessage"))->property("text").toString(),
             QStringLiteral("Com error from Demo - <b>port</b> gone"));

    auto *button = bar->findChild<QQuickItem *>(QStringLiteral("eventLogButton"));
    click(button);
    auto *popup = bar->findChild<QObject *>(QStringLiteral("eventLogPopup"));
    QTRY_VERIFY(popup->property("opened").toBool());
    click(button);
    QTRY_VERIFY(!popup->property("visible").toBool());
    QVERIFY(!badge->isVisible());

    EventLogModel::instance()->log(QStringLiteral("Test"), QStringLiteral("Something failed"), 3);
    QTRY_VERIFY(badge->isVisible());
    QCOMPARE(badge->property("color").value<QColor>(), QColor(QStringLiteral("#f44336")));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("status-bar-badge.png"))));
}

void TestMainWindow::toastsStandAboveTheStatusBarAndLineUp()
{
    QQuickItem *bar = statusBar();
    auto *toasts = m_window->findChild<QQuickItem *>(QStringLiteral("toastManager"));
    QVERIFY(bar && toasts);
    const QString sentence = QStringLiteral("the device closed the port while a frame was on its way; ");
    const QString longText = QStringLiteral("Com error from Demo - ") + sentence.repeated(2);
    const QString endlessText = QStringLiteral("Com error from Demo - ") + sentence.repeated(40);
    emit Backend::instance()->errorOccurred(endlessText);
    emit Backend::instance()->notificationRequested(QStringLiteral("Saved"), Enums::NotificationSeverity::Success);
    emit Backend::instance()->errorOccurred(longText);
    const auto message = [&](int index) {
        QQuickItem *toast = itemAtIndex(toasts, index);
        return toast ? toast->findChild<QQuickItem *>(QStringLiteral("toastMessage")) : nullptr;
    };
    QTRY_VERIFY(message(0) && message(1) && message(2));
    QTRY_VERIFY(itemAtIndex(toasts, 2)->opacity() > 0);
    QCOMPARE(message(0)->property("text").toString(), longText);

    // The stack ends above the status bar, and every text starts at the same place.
    const QRectF barBox = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const qreal textStart = message(0)->mapToScene(QPointF(0, 0)).x();
    for (int index = 0; index < 3; ++index) {
        QQuickItem *toast = itemAtIndex(toasts, index);
        const QRectF box = toast->mapRectToScene(QRectF(0, 0, toast->width(), toast->height()));
        QVERIFY2(box.bottom() <= barBox.top() && box.top() >= 0, qPrintable(QString::number(box.bottom())));
        QCOMPARE(message(index)->mapToScene(QPointF(0, 0)).x(), textStart);
        const QRectF textBox = message(index)->mapRectToScene(QRectF(0, 0, message(index)->width(), message(index)->height()));
        QVERIFY(box.contains(textBox));
    }
    // A long text wraps whole; an endless one is cut after a few lines.
    QVERIFY(message(0)->property("lineCount").toInt() > 1);
    QVERIFY(!message(0)->property("truncated").toBool());
    QCOMPARE(message(1)->property("lineCount").toInt(), 1);
    QVERIFY(message(2)->property("truncated").toBool());
    QCOMPARE(message(2)->property("lineCount").toInt(), itemAtIndex(toasts, 2)->property("maximumLines").toInt());
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("toasts.png"))));
}

// Ctrl+Shift+N with no control focused (the window's own content holds the focus) while another
// program holds the database: the refusal's toast stands in the window's usual corner, not above it.
void TestMainWindow::toastOfAShortcutStandsInTheWindow()
{
    Backend *backend = Backend::instance();
    auto *toasts = m_window->findChild<QQuickItem *>(QStringLiteral("toastManager"));
    QVERIFY(toasts);
    QTRY_VERIFY_WITH_TIMEOUT(!DatabaseLockWatch::instance()->isBlocked(), 10000);
    backend->setLoggingEnabled(true);
    QVERIFY(backend->loggingEnabled());
    const QString runId = backend->currentRunId();
    auto stopRecording = qScopeGuard([backend] {
        DatabaseHolder::release();
        // Not a check: the test has said what failed, this only tidies up after it.
        static_cast<void>(QTest::qWaitFor([] { return !DatabaseLockWatch::instance()->isBlocked(); }, 10000));
        backend->setLoggingEnabled(false);
    });
    auto *content = m_window->property("contentItem").value<QQuickItem *>();
    QVERIFY(content);
    content->forceActiveFocus();
    QCOMPARE(m_window->activeFocusItem(), content);

    // Views that read while the database is held (the recordings list, a session's recording folder) say so.
    const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("^\\S+ - Error [^:]*: \"database is locked"));
    QVERIFY(DatabaseHolder::hold(SqliteDataAccess::databasePath()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("getSessionById.*interfacesQuery.*database is locked")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backend::startNewRun - no new run")));
    QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const auto newestText = [toasts] {
        QQuickItem *toast = itemAtIndex(toasts, 0);
        QQuickItem *message = toast ? toast->findChild<QQuickItem *>(QStringLiteral("toastMessage")) : nullptr;
        return message ? message->property("text").toString() : QString();
    };
    QTRY_VERIFY2(newestText().startsWith(QStringLiteral("Recording: No new recording")), qPrintable(newestText()));
    QCOMPARE(backend->currentRunId(), runId);
    QQuickItem *toast = itemAtIndex(toasts, 0);
    TM_WAIT_AT_REST(toast);
    const QRectF box = QuickWaits::sceneBox(toast);
    const QRectF window(0, 0, m_window->width(), m_window->height());
    QVERIFY2(window.contains(box) && box.left() < 100 && box.bottom() > window.height() - 100,
             qPrintable(QStringLiteral("toast at %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
}

void TestMainWindow::rawConsoleShowsFramesOfDemo()
{
    connectDemo();
    QObject *store = m_program.singleton("imports.commonstores", "ComInterfacesStore");
    QVERIFY(store);
    QTRY_COMPARE(store->property("connectedCount").toInt(), 1);

    QObject *rawConsole = m_window->findChild<QObject *>(QStringLiteral("rawConsoleAction"));
    QVERIFY(rawConsole);
    QMetaObject::invokeMethod(rawConsole, "trigger");
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QVERIFY(consoleWindow);
    QTRY_VERIFY(consoleWindow->isVisible());
    auto *picker = consoleWindow->findChild<QQuickItem *>(QStringLiteral("interfacePicker"));
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    auto *lines = consoleWindow->findChild<QQuickItem *>(QStringLiteral("lineView"));
    QTRY_VERIFY_WITH_TIMEOUT(lines->property("count").toInt() > 0, 10000);
    QVERIFY(consoleWindow->title().endsWith(QStringLiteral(" — Demo")));

    QVERIFY(consoleWindow->grabWindow().save(artefactPath(QStringLiteral("raw-console.png"))));
    // Two windows rendering at once on Mesa's software rasteriser (one render thread each) can
    // crash inside the driver, so the console goes before the next test.
    consoleWindow->close();
    QTRY_VERIFY(!consoleWindow->isVisible());
}

RawFrameModel *TestMainWindow::rawFrames() const
{
    return qobject_cast<RawFrameModel *>(m_program.singleton("imports.commonstores", "RawFrameModel"));
}

void TestMainWindow::rawConsoleClosedReadsNoFrames()
{
    connectDemo();
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QVERIFY(consoleWindow);
    QVERIFY(!consoleWindow->isVisible());
    RawFrameModel *frames = rawFrames();
    QVERIFY(frames);
    auto *lines = consoleWindow->findChild<QQuickItem *>(QStringLiteral("lineView"));
    QVERIFY(lines);
    const int shownBefore = lines->property("count").toInt();
    const qint64 readsBefore = frames->readCount();

    // Frames of the interface the console had picked, from its plug-in and a burst besides.
    const QString demo = QStringLiteral("Demo");
    const QStringList heldBefore = frames->seedLines(demo);
    for (int i = 0; i < 2000; ++i)
        frames->onRawDataReceived(demo, RawFrame{QByteArray("burst ") + QByteArray::number(i), 1700000000000});
    QTRY_VERIFY_WITH_TIMEOUT(!frames->seedLines(demo).constLast().endsWith(QStringLiteral("burst 1999")), 10000);
    QVERIFY(frames->seedLines(demo) != heldBefore);

    // Kept, but neither read nor put into the hidden view.
    QCOMPARE(frames->seedLines(demo).size(), RawFrameModel::MaxFramesPerInstance);
    QCOMPARE(frames->readCount(), readsBefore);
    QCOMPARE(lines->property("count").toInt(), shownBefore);
}

void TestMainWindow::rawConsoleShownReadsAtMostOncePerFrame()
{
    connectDemo();
    QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("rawConsoleAction")), "trigger");
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QVERIFY(consoleWindow);
    QTRY_VERIFY(consoleWindow->isVisible());
    auto *picker = consoleWindow->findChild<QQuickItem *>(QStringLiteral("interfacePicker"));
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    auto *lines = consoleWindow->findChild<RawConsoleLines *>(QStringLiteral("lineModel"));
    QVERIFY(lines);
    RawFrameModel *frames = rawFrames();
    QVERIFY(frames);

    // Frames drawn, counted where they are swapped (the render thread).
    std::atomic<int> swapped{0};
    const QMetaObject::Connection counting = connect(
            consoleWindow, &QQuickWindow::frameSwapped, consoleWindow, [&swapped] { ++swapped; }, Qt::DirectConnection);
    const qint64 readsBefore = frames->readCount();
    const int swappedBefore = swapped.load();
    // Twenty frames a millisecond, well above the frame rate, until the view has read twenty times.
    int sent = 0;
    QTimer feed;
    connect(&feed, &QTimer::timeout, this, [&] {
        for (int i = 0; i < 20; ++i, ++sent)
            frames->onRawDataReceived(QStringLiteral("Demo"), RawFrame{"fed " + QByteArray::number(sent), 1700000000000});
    });
    feed.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(frames->readCount() - readsBefore >= 20, 30000);
    feed.stop();
    const QString last = QStringLiteral("fed %1").arg(sent - 1);
    // Demo's own frames go on arriving, so the last one fed need not be the last line.
    const auto shows = [lines](const QString &text) {
        for (int row = lines->rowCount() - 1; row >= 0; --row) {
            if (lines->lineAt(row).endsWith(text))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shows(last), 10000);
    // A read's frame may still be on its way to the screen.
    QTRY_VERIFY(frames->readCount() - readsBefore <= swapped.load() - swappedBefore + 1);
    disconnect(counting);
    QVERIFY(lines->rowCount() <= RawConsoleLines::MaxLines);
    QCOMPARE(consoleWindow->findChild<QQuickItem *>(QStringLiteral("lineView"))->property("count").toInt(),
             lines->rowCount());

    // Its own close button hides it through the store, which reopens it later.
    auto *closeButton = consoleWindow->findChild<QQuickItem *>(QStringLiteral("closeButton"));
    QVERIFY(closeButton && closeButton->isVisible());
    QVERIFY(QMetaObject::invokeMethod(closeButton, "clicked"));
    QTRY_VERIFY(!consoleWindow->isVisible());
    QVERIFY(!m_program.singleton("imports.commonstores", "ConsoleContextStore")->property("visible").toBool());
}

void TestMainWindow::rawConsoleOpensOnTheInterfaceOnView()
{
    connectDemo();
    Backend *backend = Backend::instance();
    SessionDetailsManager *details = SessionDetailsManager::instance();
    const QString second = QStringLiteral("Second");
    const QString type = details->getInterfaceType(QStringLiteral("Demo"));
    QVERIFY(backend->createComInterface(1, second, type).isSuccess());
    // The other tests know "Demo" alone.
    const auto removeSecond = qScopeGuard([this, backend, &second] {
        QMetaObject::invokeMethod(m_program.singleton("imports.commonstores", "ConsoleContextStore"), "close");
        backend->disConnect(second);
        QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(second) == Enums::ComState::DisConnected, 10000);
        QVERIFY(backend->removeComInterface(1, second).isSuccess());
    });
    backend->saveInterfaceSignals(1, second, backend->getDefaultSignals(type));
    QVERIFY(details->loadSession(1));

    // The Sessions page with "Second" on view, the later of two interfaces; "Demo" is connected.
    QQuickItem *view = mainView();
    auto *page = view->findChild<QQuickItem *>(QStringLiteral("sessionsPage"));
    auto *otherPage = view->findChild<QQuickItem *>(QStringLiteral("dashboardPage"));
    // By way of another page, so that the Sessions page is the one shown whatever came before.
    QVERIFY(QMetaObject::invokeMethod(view->findChild<QQuickItem *>(QStringLiteral("navDashboard")), "clicked"));
    QTRY_VERIFY(!page->isVisible() && otherPage->opacity() == 1.0);
    QVERIFY(QMetaObject::invokeMethod(view->findChild<QQuickItem *>(QStringLiteral("navSessions")), "clicked"));
    QTRY_VERIFY(!otherPage->isVisible() && page->opacity() == 1.0);
    const auto named = [page](const char *name) {
        return itemsNamed(page, [name](const QString &objectName) { return objectName == QLatin1String(name); });
    };
    QTRY_COMPARE(named("interfaceTab_Second").size(), 1);
    TM_WAIT_AT_REST(named("interfaceTab_Second").constFirst());
    click(named("interfaceTab_Second").constFirst());
    QTRY_VERIFY(named("interfaceTab_Second").constFirst()->property("checked").toBool());
    QTRY_COMPARE(named("viewRawConsoleButton").size(), 1);

    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    auto *picker = consoleWindow->findChild<QQuickItem *>(QStringLiteral("interfacePicker"));
    auto *lines = consoleWindow->findChild<RawConsoleLines *>(QStringLiteral("lineModel"));
    QVERIFY(picker && lines);
    // Pressed as its handler takes it: the toasts of earlier tests may stand over the button.
    const auto openForSecond = [&] {
        QVERIFY(QMetaObject::invokeMethod(named("viewRawConsoleButton").constFirst(), "clicked"));
        QTRY_VERIFY(consoleWindow->isVisible());
    };
    const auto closeConsole = [&] {
        QVERIFY(QMetaObject::invokeMethod(consoleWindow->findChild<QQuickItem *>(QStringLiteral("closeButton")), "clicked"));
        QTRY_VERIFY(!consoleWindow->isVisible());
    };

    // Asked for before "Second" is connected, the console shows it as soon as it is.
    openForSecond();
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    backend->connect(details->getInterfaceConfig(second).toVariantMap(), second, type, 1);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(second) == Enums::ComState::Connected, 10000);
    QTRY_COMPARE(picker->property("currentText").toString(), second);
    QVERIFY(consoleWindow->title().endsWith(QStringLiteral(" — Second")));
    QTRY_VERIFY_WITH_TIMEOUT(lines->rowCount() > 0, 10000);
    QCOMPARE(lines->instanceName(), second);
    closeConsole();

    // Asked for while it is connected, it opens on it.
    QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("rawConsoleAction")), "trigger");
    QTRY_VERIFY(consoleWindow->isVisible());
    picker->setProperty("currentIndex", 0);
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    closeConsole();
    openForSecond();
    QTRY_COMPARE(picker->property("currentText").toString(), second);
    QCOMPARE(lines->instanceName(), second);
    closeConsole();
}

// A device that stops sending leaves its interface connected: the console keeps showing it, and
// paused, keeps the lines it shows.
void TestMainWindow::rawConsoleKeepsAQuietInterface()
{
    connectDemo();
    QObject *store = m_program.singleton("imports.commonstores", "ComInterfacesStore");
    QVERIFY(store);
    QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("rawConsoleAction")), "trigger");
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QVERIFY(consoleWindow);
    QTRY_VERIFY(consoleWindow->isVisible());
    auto *picker = consoleWindow->findChild<QQuickItem *>(QStringLiteral("interfacePicker"));
    auto *lines = consoleWindow->findChild<RawConsoleLines *>(QStringLiteral("lineModel"));
    auto *placeholder = consoleWindow->findChild<QQuickItem *>(QStringLiteral("noInterfacesText"));
    QVERIFY(picker && lines && placeholder);
    QTRY_COMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    QTRY_VERIFY_WITH_TIMEOUT(lines->rowCount() > 0, 10000);
    QVERIFY(QMetaObject::invokeMethod(consoleWindow->findChild<QQuickItem *>(QStringLiteral("pauseButton")), "clicked"));
    QVERIFY(consoleWindow->property("paused").toBool());
    const auto shownLines = [lines] {
        QStringList shown;
        for (int row = 0; row < lines->rowCount(); ++row)
            shown << lines->lineAt(row);
        return shown;
    };
    const QStringList pausedOn = shownLines();

    // What the watchdog of a plug-in reports when its device goes quiet.
    Com::ComInterfaceBase *demo = Com::ComManager::instance().getComInterface(QStringLiteral("Demo"));
    QVERIFY(demo);
    const auto restore = qScopeGuard([this, demo, consoleWindow] {
        emit demo->stateChanged(QStringLiteral("Demo"), Enums::ComState::Connected);
        consoleWindow->setProperty("paused", false);
        QMetaObject::invokeMethod(m_program.singleton("imports.commonstores", "ConsoleContextStore"), "close");
        QTRY_VERIFY(!consoleWindow->isVisible());
    });
    emit demo->stateChanged(QStringLiteral("Demo"), Enums::ComState::NotReceivingData);
    QTRY_COMPARE(Com::ComManager::instance().comState(QStringLiteral("Demo")), Enums::ComState::NotReceivingData);
    QTRY_COMPARE(store->property("connectedCount").toInt(), 0);

    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    QVERIFY(!placeholder->isVisible());
    QCOMPARE(shownLines(), pausedOn);

    // Data again: still the same interface, and the pause still holds the lines.
    emit demo->stateChanged(QStringLiteral("Demo"), Enums::ComState::Connected);
    QTRY_COMPARE(store->property("connectedCount").toInt(), 1);
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Demo"));
    QCOMPARE(shownLines(), pausedOn);
}

// With three interfaces connected, every pick in the console's picker shows the lines of the
// interface picked, not those of the one picked before.
void TestMainWindow::rawConsoleShowsEachPickedInterface()
{
    connectDemo();
    Backend *backend = Backend::instance();
    SessionDetailsManager *details = SessionDetailsManager::instance();
    const QString type = details->getInterfaceType(QStringLiteral("Demo"));
    const QStringList extra{QStringLiteral("Second"), QStringLiteral("Third")};
    // The other tests know "Demo" alone.
    const auto removeExtra = qScopeGuard([this, backend, extra] {
        QMetaObject::invokeMethod(m_program.singleton("imports.commonstores", "ConsoleContextStore"), "close");
        for (const QString &name : extra) {
            backend->disConnect(name);
            QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(name) == Enums::ComState::DisConnected, 10000);
            QVERIFY(backend->removeComInterface(1, name).isSuccess());
        }
    });
    for (const QString &name : extra) {
        QVERIFY(backend->createComInterface(1, name, type).isSuccess());
        backend->saveInterfaceSignals(1, name, backend->getDefaultSignals(type));
    }
    QVERIFY(details->loadSession(1));
    for (const QString &name : extra) {
        backend->connect(details->getInterfaceConfig(name).toVariantMap(), name, type, 1);
        QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(name) == Enums::ComState::Connected, 10000);
    }

    QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("rawConsoleAction")), "trigger");
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QVERIFY(consoleWindow);
    QTRY_VERIFY(consoleWindow->isVisible());
    auto *picker = consoleWindow->findChild<QQuickItem *>(QStringLiteral("interfacePicker"));
    auto *lines = consoleWindow->findChild<RawConsoleLines *>(QStringLiteral("lineModel"));
    QVERIFY(picker && lines);
    QTRY_COMPARE(picker->property("count").toInt(), 3);
    RawFrameModel *frames = rawFrames();
    QVERIFY(frames);
    const auto shows = [lines](const QString &text) {
        for (int row = 0; row < lines->rowCount(); ++row) {
            if (lines->lineAt(row).endsWith(text))
                return true;
        }
        return false;
    };

    // Picked with the mouse from the picker's list, as a user does; each pick another interface.
    const auto pickFromList = [&](int index) {
        TM_WAIT_AT_REST(picker);
        QTest::mouseClick(consoleWindow, Qt::LeftButton, {}, centreInScene(picker).toPoint());
        auto *popup = picker->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *list = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(list);
        QTRY_VERIFY(itemAtIndex(list, index));
        TM_WAIT_AT_REST(itemAtIndex(list, index));
        QTest::mouseClick(consoleWindow, Qt::LeftButton, {}, centreInScene(itemAtIndex(list, index)).toPoint());
        QTRY_VERIFY(!popup->property("visible").toBool());
    };
    for (const int index : {1, 2, 0, 2, 1, 0}) {
        // One line of its own for each interface, so that whose lines show can be told apart.
        QStringList names;
        QStringList marks;
        for (int row = 0; row < 3; ++row) {
            QString name;
            QMetaObject::invokeMethod(picker, "textAt", Q_RETURN_ARG(QString, name), Q_ARG(int, row));
            names << name;
            marks << QStringLiteral("line of %1 before pick %2").arg(name).arg(index);
            frames->onRawDataReceived(name, RawFrame{marks.constLast().toUtf8(), 1700000000000});
        }
        pickFromList(index);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(picker->property("currentIndex").toInt(), index);
        const QString picked = names.at(index);
        QTRY_COMPARE(picker->property("currentText").toString(), picked);
        QCOMPARE(lines->instanceName(), picked);
        QTRY_VERIFY(shows(marks.at(index)));
        for (int other = 0; other < 3; ++other)
            QVERIFY2(other == index || !shows(marks.at(other)), qPrintable(names.at(other)));
        QVERIFY(consoleWindow->title().endsWith(QStringLiteral(" — ") + picked));
    }
}

void TestMainWindow::loggingPageShowsTheRecording()
{
    // Record "Demo" for twenty samples, stop, and wait for the conversion.
    connectDemo();
    Backend *backend = Backend::instance();
    SampleTimes samples(QStringLiteral("Demo"));
    const qint64 recordedFromUs = MonotonicClock::instance().nowUs();
    backend->setLoggingEnabled(true);
    QVERIFY(backend->loggingEnabled());
    const QString runId = backend->currentRunId();
    QVERIFY(!runId.isEmpty());
    // Counted by their own times: on a busy machine samples made before recording started may
    // still be on their way, and a recording of only those would end before recordedFromUs.
    QTRY_VERIFY_WITH_TIMEOUT(samples.since(recordedFromUs).size() >= 20, 30000);
    backend->setLoggingEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!backend->loggingSessionArchivePath(runId).isEmpty() && !backend->archiving(), 60000);

    QQuickItem *view = mainView();
    QVERIFY(view);
    auto *button = view->findChild<QQuickItem *>(QStringLiteral("navLogging"));
    auto *page = view->findChild<QQuickItem *>(QStringLiteral("loggingPage"));
    QVERIFY(button && page);
    // The rail takes the click as a signal.
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QTRY_VERIFY(page->isVisible());

    auto *main = page->findChild<QQuickItem *>(QStringLiteral("loggingMain"));
    QVERIFY(main);
    QObject *store = main->property("store").value<QObject *>();
    QVERIFY(store);
    QTRY_COMPARE(store->property("selectedRunId").toString(), runId);

    const auto named = [page](const QString &name) {
        return itemsNamed(page, [&name](const QString &objectName) { return objectName == name; });
    };
    const auto texts = [&named](const QString &name) {
        QStringList list;
        for (QQuickItem *item : named(name)) {
            if (item->isVisible())
                list << item->property("text").toString();
        }
        return list;
    };
    auto *files = page->findChild<QQuickItem *>(QStringLiteral("fileList"));
    QVERIFY(files);
    QTRY_VERIFY(files->findChild<QQuickItem *>(QStringLiteral("archiveHeader"))->isVisible());
    for (const char *header : {"recordingHeader", "archiveHeader"}) {
        auto *item = files->findChild<QQuickItem *>(QLatin1String(header));
        QVERIFY(item && item->isVisible());
        QCOMPARE(item->findChild<QQuickItem *>(QStringLiteral("countLabel"))->property("text").toString(),
                 QStringLiteral("1 file"));
    }
    const QStringList status = texts(QStringLiteral("statusLabel"));
    QCOMPARE(status.size(), 1);
    QVERIFY2(status.first().endsWith(QStringLiteral(" rows  \u00B7  archived")), qPrintable(status.first()));
    QCOMPARE(texts(QStringLiteral("typeLabel")), (QStringList {QStringLiteral("Started"), QStringLiteral("Completed")}));
    QCOMPARE(texts(QStringLiteral("detailsLabel")),
             (QStringList {QStringLiteral("Logging enabled by user"), QStringLiteral("Logging disabled by user")}));

    // The recording opens on its OVERVIEW: status, interval and the run's facts.
    auto *overview = page->findChild<QQuickItem *>(QStringLiteral("overviewPanel"));
    QVERIFY(overview && overview->isVisible());
    QCOMPARE(overview->findChild<QQuickItem *>(QStringLiteral("pillLabel"))->property("text").toString(),
             QStringLiteral("Completed"));
    QVERIFY(!page->findChild<QQuickItem *>(QStringLiteral("eventPanel"))->isVisible());
    saveArtefact(overview, QStringLiteral("logging-overview.png"));

    // On ANALYSIS, clicking the recording opens its archive and lists its signals; a click on one
    // plots it.
    auto *analysisTab = page->findChild<QQuickItem *>(QStringLiteral("analysisTab"));
    QVERIFY(analysisTab);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreInScene(analysisTab).toPoint());
    QTRY_VERIFY(page->findChild<QQuickItem *>(QStringLiteral("eventPanel"))->isVisible());
    QQuickItem *runRow = nullptr;
    QTRY_VERIFY([&] {
        for (QQuickItem *row : named(QStringLiteral("runDelegate"))) {
            if (row->isVisible() && row->property("runId").toString() == runId)
                runRow = row;
        }
        return runRow != nullptr && runRow->height() > 0;
    }());
    TM_WAIT_AT_REST(runRow);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreInScene(runRow).toPoint());
    waitForRecordingOpened(page, recordedFromUs);
    QQuickItem *signalRow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const auto isDemoSignal = [](const QString &name) { return name.startsWith(QStringLiteral("row_Demo::")); };
        for (QQuickItem *row : itemsNamed(page, isDemoSignal)) {
            if (row->isVisible() && row->height() > 0)
                signalRow = row;
        }
        return signalRow != nullptr;
    }(), 20000);
    QVERIFY(!signalRow->property("chipFilled").toBool());
    TM_WAIT_AT_REST(signalRow);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreInScene(signalRow).toPoint());
    QTRY_VERIFY(signalRow->property("chipFilled").toBool());
    saveArtefact(signalRow, QStringLiteral("logging-page.png"));

    // The analysis tab draws the plotted signal over the recording's timeline.
    auto *timeline = page->findChild<QQuickItem *>(QStringLiteral("timeline"));
    QVERIFY(timeline);
    QTRY_VERIFY(timeline->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (QQuickItem *pane : named(QStringLiteral("pane"))) {
            auto *graph = pane->findChild<QQuickItem *>(QStringLiteral("graph"));
            const QQmlListReference series(graph, "seriesList");
            if (series.count() > 0 && series.at(0)->property("count").toInt() > 0)
                return true;
        }
        return false;
    }(), 20000);
    const QStringList header = texts(QStringLiteral("rangeHeader"));
    QCOMPARE(header.size(), 1);
    QVERIFY2(header.first().contains(QStringLiteral(" signals")), qPrintable(header.first()));
    saveArtefact(timeline, QStringLiteral("logging-timeline.png"));
}

void TestMainWindow::loggingPageFindsEventsAndPlotsDraggedSignals()
{
    // "Demo" switched to the predictable generator (signal_k is k + 1 on every sample) and recorded
    // in three stretches with pauses between: a short one, under the minimum duration, and two long
    // ones. "signal_1 > 1.5" holds wherever there is data, so the search finds the long ones. The
    // stretches are measured by the samples they hold, not by the clock: a short one ends after its
    // first sample, a long one once it holds half a second more than the minimum duration of samples
    // without a hole, and a pause lasts until a second has passed since the last sample. The minimum
    // duration is the search's usual second, or where a busy machine let the short stretch run on
    // until it spans a second, a whole number of seconds above what it spans.
    connectDemo();
    Backend *backend = Backend::instance();
    QQuickItem *interfaces = statusBar()->findChild<QQuickItem *>(QStringLiteral("interfaceList"));
    QQuickItem *demo = itemAtIndex(interfaces, 0);
    QVERIFY(demo);
    const auto demoIs = [demo](Enums::ComState state) { return demo->property("comState").toInt() == int(state); };
    const QVariantMap predictable {{QStringLiteral("mode"), QStringLiteral("Predictable")},
                                   {QStringLiteral("signalCount"), 3},
                                   {QStringLiteral("updateRate"), 20}};
    backend->disConnect(QStringLiteral("Demo"));
    QTRY_VERIFY_WITH_TIMEOUT(demoIs(Enums::ComState::DisConnected), 10000);
    SampleTimes samples(QStringLiteral("Demo"));
    MonotonicClock &clock = MonotonicClock::instance();
    // A hole in the samples longer than this could split a run: five intervals of 50 ms split it.
    constexpr qint64 maxHoleUs = 150000;
    backend->setLoggingEnabled(true);
    const QString runId = backend->currentRunId();
    QVERIFY(!runId.isEmpty());
    QList<qint64> stretchStartUs;
    qint64 minDurationUs = 1000000;
    for (const bool longStretch : {false, true, true}) {
        stretchStartUs << clock.nowUs();
        backend->connect(predictable, QStringLiteral("Demo"), QStringLiteral("Simulated"), 1);
        if (longStretch) {
            QTRY_VERIFY_WITH_TIMEOUT(samples.longestSpanSince(stretchStartUs.last(), maxHoleUs) >= minDurationUs + 500000, 60000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!samples.since(stretchStartUs.last()).isEmpty(), 10000);
        }
        backend->disConnect(QStringLiteral("Demo"));
        QTRY_VERIFY_WITH_TIMEOUT(demoIs(Enums::ComState::DisConnected), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(clock.nowUs() > samples.since(stretchStartUs.last()).last() + 1000000, 10000);
        if (!longStretch) {
            const QList<qint64> shortStretch = samples.since(stretchStartUs.last());
            const qint64 spanUs = shortStretch.last() - shortStretch.first();
            if (spanUs >= minDurationUs)
                minDurationUs = (spanUs / 1000000 + 1) * 1000000;
        }
    }
    backend->setLoggingEnabled(false);
    QTRY_VERIFY_WITH_TIMEOUT(!backend->loggingSessionArchivePath(runId).isEmpty() && !backend->archiving(), 60000);

    // The logging page on ANALYSIS.
    QQuickItem *page = mainView()->findChild<QQuickItem *>(QStringLiteral("loggingPage"));
    QVERIFY(page);
    QVERIFY(QMetaObject::invokeMethod(mainView()->findChild<QQuickItem *>(QStringLiteral("navLogging")), "clicked"));
    QTRY_VERIFY(page->isVisible());
    if (!page->findChild<QQuickItem *>(QStringLiteral("eventPanel"))->isVisible()) {
        QQuickItem *analysisTab = page->findChild<QQuickItem *>(QStringLiteral("analysisTab"));
        TM_WAIT_AT_REST(analysisTab);
        click(analysisTab);
        QTRY_VERIFY(page->findChild<QQuickItem *>(QStringLiteral("eventPanel"))->isVisible());
    }
    QObject *store = page->findChild<QQuickItem *>(QStringLiteral("loggingMain"))->property("store").value<QObject *>();
    QVERIFY(store);
    const auto named = [page](const QString &name) {
        return itemsNamed(page, [&name](const QString &objectName) { return objectName == name; });
    };
    const auto visibleNamed = [&named](const QString &name) -> QQuickItem * {
        for (QQuickItem *item : named(name)) {
            if (item->isVisible() && item->width() > 0 && item->height() > 0)
                return item;
        }
        return nullptr;
    };

    // Pick the new recording in the sidebar; the page stays on ANALYSIS. The list builds its rows anew
    // when it reads the recordings again (the run's conversion ending), so a row may go while it is
    // waited for: the one clicked is a row that stayed.
    QQuickItem *runRow = nullptr;
    const auto findRunRow = [&] {
        runRow = nullptr;
        for (QQuickItem *row : named(QStringLiteral("runDelegate"))) {
            if (row->isVisible() && row->height() > 0 && row->property("runId").toString() == runId)
                runRow = row;
        }
        return runRow != nullptr;
    };
    QString runRowAtRest;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTRY_VERIFY(findRunRow());
        runRowAtRest = QuickWaits::waitUntilAtRest(runRow);
        if (runRowAtRest.isEmpty())
            break;
    }
    QVERIFY2(runRowAtRest.isEmpty(), qPrintable(runRowAtRest));
    click(runRow);
    QTRY_COMPARE(store->property("selectedRunId").toString(), runId);
    waitForRecordingOpened(page, stretchStartUs.first());
    QTRY_VERIFY_WITH_TIMEOUT(visibleNamed(QStringLiteral("row_Demo::signal_2")) != nullptr, 20000);

    // Plot signal_0, then add a pane below it from the pane's context menu.
    QQuickItem *firstRow = visibleNamed(QStringLiteral("row_Demo::signal_0"));
    TM_WAIT_AT_REST(firstRow);
    click(firstRow);
    QQuickItem *firstPane = nullptr;
    QTRY_VERIFY((firstPane = visibleNamed(QStringLiteral("pane"))) != nullptr);
    TM_WAIT_AT_REST(firstPane);
    QTest::mouseClick(m_window, Qt::RightButton, {}, centreInScene(firstPane).toPoint());
    QQuickItem *addPane = page->findChild<QQuickItem *>(QStringLiteral("addPaneItem"));
    QVERIFY(addPane);
    QTRY_VERIFY(addPane->isVisible() && addPane->height() > 0);
    QCOMPARE(addPane->property("text").toString(), QStringLiteral("Add graph below"));
    TM_WAIT_AT_REST(addPane);
    click(addPane);
    QQuickItem *secondPane = nullptr;
    QTRY_VERIFY([&] {
        for (QQuickItem *pane : named(QStringLiteral("pane"))) {
            if (pane->isVisible() && pane->property("index").toInt() == 1 && pane->height() > 0)
                secondPane = pane;
        }
        return secondPane != nullptr;
    }());
    TM_WAIT_AT_REST(secondPane);

    // Drag signal_2 from the sidebar onto the second pane: the drag starts past 10 px.
    QQuickItem *dragRow = visibleNamed(QStringLiteral("row_Demo::signal_2"));
    TM_WAIT_AT_REST(dragRow);
    const QPoint from = centreInScene(dragRow).toPoint();
    const QPoint to = centreInScene(secondPane).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 12; ++step) {
        QTest::mouseMove(m_window, from + (to - from) * step / 12);
        QTest::qWait(20);
    }
    QQuickItem *ghost = page->findChild<QQuickItem *>(QStringLiteral("dragGhost"));
    QVERIFY(ghost);
    QTRY_VERIFY(ghost->isVisible());
    QCOMPARE(ghost->findChild<QQuickItem *>(QStringLiteral("ghostLabel"))->property("text").toString(),
             QStringLiteral("Demo::signal_2"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("logging-drag.png"))));
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, to);
    QObject *selection = store->property("signalSelection").value<QObject *>();
    QTRY_COMPARE(selection->property("panes").toList(),
                 (QVariantList {QVariantList {QStringLiteral("Demo::signal_0")},
                                QVariantList {QStringLiteral("Demo::signal_2")}}));
    QCOMPARE(selection->property("activePaneIndex").toInt(), 1);
    QVERIFY(!ghost->isVisible());

    // Search "signal_1 > 1.5" lasting at least 1 s over the whole recording.
    QQuickItem *panel = page->findChild<QQuickItem *>(QStringLiteral("eventPanel"));
    QVERIFY(panel && panel->isVisible());
    const auto inPanel = [panel](const QString &name) {
        const QList<QQuickItem *> items = itemsNamed(panel, [&name](const QString &objectName) { return objectName == name; });
        return items.isEmpty() ? nullptr : items.first();
    };
    QQuickItem *picker = inPanel(QStringLiteral("signalPicker"));
    QVERIFY(picker);
    click(picker);
    QObject *popup = picker->property("popup").value<QObject *>();
    QTRY_VERIFY(popup->property("opened").toBool());
    const auto type = [this](const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(m_window, *c);
    };
    type("signal_1");
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(picker->property("displayText").toString(), QStringLiteral("Demo::signal_1"));
    QQuickItem *value = inPanel(QStringLiteral("valueField"));
    QTRY_VERIFY(!popup->property("visible").toBool());
    click(value);
    QTRY_VERIFY(value->hasActiveFocus());
    QMetaObject::invokeMethod(value, "selectAll");
    type("1.5");
    QObject *query = store->property("eventQuery").value<QObject *>();
    QTRY_COMPARE(query->property("conditions").toList().value(0).toMap().value(QStringLiteral("value")).toDouble(), 1.5);
    QCOMPARE(query->property("minDurationUs").toDouble(), 1000000.0);
    if (minDurationUs > 1000000) {
        QQuickItem *minDuration = inPanel(QStringLiteral("minDurationField"));
        QVERIFY(minDuration);
        QQuickItem *amount = itemsNamed(minDuration, [](const QString &name) { return name == QLatin1String("amount"); }).value(0);
        QVERIFY(amount);
        click(amount);
        QTRY_VERIFY(amount->hasActiveFocus());
        QMetaObject::invokeMethod(amount, "selectAll");
        type(QByteArray::number(minDurationUs / 1000000).constData());
        QTRY_COMPARE(query->property("minDurationUs").toDouble(), double(minDurationUs));
    }
    QQuickItem *find = panel->findChild<QQuickItem *>(QStringLiteral("findButton"));
    QVERIFY(find->property("enabled").toBool());
    click(find);
    QQuickItem *summary = panel->findChild<QQuickItem *>(QStringLiteral("summaryLine"));
    QTRY_VERIFY_WITH_TIMEOUT(summary->isVisible(), 20000);
    QCOMPARE(query->property("error").toString(), QString());

    // Every event lies inside one long stretch and lasts at least the minimum duration; each long
    // stretch holds one (a machine that stalled the generator inside a stretch may split it into two).
    const QVariantList events = query->property("events").toList();
    QList<int> eventsPerStretch(3, 0);
    for (const QVariant &event : events) {
        const qint64 eventStartUs = event.toMap().value(QStringLiteral("startUs")).toLongLong();
        const qint64 eventEndUs = event.toMap().value(QStringLiteral("endUs")).toLongLong();
        QVERIFY2(eventEndUs - eventStartUs >= minDurationUs, qPrintable(QString::number(eventEndUs - eventStartUs)));
        int stretch = 2;
        while (stretch > 0 && eventStartUs < stretchStartUs.at(stretch))
            --stretch;
        const qint64 stretchEndUs = stretch < 2 ? stretchStartUs.at(stretch + 1) : clock.nowUs();
        QVERIFY2(eventEndUs < stretchEndUs, qPrintable(QStringLiteral("event %1 .. %2 crosses into the next stretch")
                                                           .arg(eventStartUs)
                                                           .arg(eventEndUs)));
        ++eventsPerStretch[stretch];
    }
    QCOMPARE(eventsPerStretch.at(0), 0);
    QVERIFY2(eventsPerStretch.at(1) >= 1 && eventsPerStretch.at(2) >= 1,
             qPrintable(QStringLiteral("%1 and %2 events in the long stretches").arg(eventsPerStretch.at(1)).arg(eventsPerStretch.at(2))));
    const QString summaryText = summary->property("text").toString();
    QVERIFY2(summaryText.startsWith(QStringLiteral("%1 events \u00B7 ").arg(events.size()))
                 && summaryText.endsWith(QStringLiteral(" total")),
             qPrintable(summaryText));

    // A click on the first event brings the timeline to it, widened by max(50 ms, 20 %) each side.
    const qint64 startUs = events.first().toMap().value(QStringLiteral("startUs")).toLongLong();
    const qint64 endUs = events.first().toMap().value(QStringLiteral("endUs")).toLongLong();
    QQuickItem *firstEvent = nullptr;
    QTRY_VERIFY([&] {
        for (QQuickItem *row : named(QStringLiteral("eventRow"))) {
            if (row->isVisible() && row->height() > 0 && (!firstEvent || row->y() < firstEvent->y()))
                firstEvent = row;
        }
        return firstEvent != nullptr;
    }());
    TM_WAIT_AT_REST(firstEvent);
    click(firstEvent);
    const double margin = std::max(50000.0, 0.2 * double(endUs - startUs));
    QQuickItem *timeline = page->findChild<QQuickItem *>(QStringLiteral("timeline"));
    QTRY_VERIFY2(qAbs(timeline->property("viewStartUs").toDouble() - (double(startUs) - margin)) < 1.0
                     && qAbs(timeline->property("viewEndUs").toDouble() - (double(endUs) + margin)) < 1.0,
                 qPrintable(QStringLiteral("%1 .. %2")
                                .arg(timeline->property("viewStartUs").toDouble(), 0, 'f', 0)
                                .arg(timeline->property("viewEndUs").toDouble(), 0, 'f', 0)));
    saveArtefact(timeline, QStringLiteral("logging-events.png"));

    // Six conditions: they scroll, while Find and five rows of the results stay inside the panel.
    QQuickItem *addCondition = inPanel(QStringLiteral("addConditionButton"));
    for (int added = 0; added < 5; ++added)
        click(addCondition);
    QTRY_COMPARE(query->property("conditions").toList().size(), 6);
    const QRectF panelBox = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const auto inView = [&panelBox, this](QQuickItem *item) {
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && panelBox.contains(box) && QRectF(0, 0, m_window->width(), m_window->height()).contains(box);
    };
    QQuickItem *conditions = inPanel(QStringLiteral("conditionsView"));
    QQuickItem *results = inPanel(QStringLiteral("results"));
    QTRY_VERIFY(inView(find) && inView(results) && inView(conditions));
    QVERIFY(conditions->property("contentHeight").toDouble() > conditions->height());
    QVERIFY2(results->height() >= 5 * panel->property("resultRowHeight").toDouble(), qPrintable(QString::number(results->height())));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("logging-conditions.png"))));
}

// Deleting a session takes its recordings off the logging page's list; one of them that was
// selected is let go, and nothing asks for the session that is gone.
void TestMainWindow::loggingPageForgetsTheRecordingsOfADeletedSession()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Session not found")));
    Backend *backend = Backend::instance();
    QTRY_VERIFY_WITH_TIMEOUT(backend->isInitialized() && mainView(), 15000);
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Bench to delete")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int sessionId = created.constFirst().constFirst().toInt();
    LoggingSession run;
    run.setSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces));
    run.setParentSessionId(sessionId);
    run.setName(QStringLiteral("Bench run"));
    run.setStartTime(QDateTime::currentDateTime().addSecs(-120));
    run.setEndTime(QDateTime::currentDateTime().addSecs(-60));
    run.setStatus(int(Enums::LoggingSessionStatus::Completed));
    const QString runId = SqliteDataAccess::instance()->createLoggingSession(run);
    QVERIFY(!runId.isEmpty());

    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    QQuickItem *view = mainView();
    auto *page = view->findChild<QQuickItem *>(QStringLiteral("loggingPage"));
    QVERIFY(page);
    QVERIFY(QMetaObject::invokeMethod(view->findChild<QQuickItem *>(QStringLiteral("navLogging")), "clicked"));
    QTRY_VERIFY(page->isVisible());
    QObject *store = page->findChild<QQuickItem *>(QStringLiteral("loggingMain"))->property("store").value<QObject *>();
    QVERIFY(store);
    const auto groupsShown = [page] {
        QStringList names;
        for (QQuickItem *item : itemsNamed(page, [](const QString &name) { return name == QLatin1String("sessionName"); }))
            names << item->property("text").toString();
        return names;
    };
    const QString group = QStringLiteral("BENCH TO DELETE");
    // Storing the session again (as a rename does) makes the page read its list again.
    QVERIFY(backend->updateSession(backend->getSessionById(sessionId)).isSuccess());
    QTRY_VERIFY(groupsShown().contains(group));
    QVERIFY(QMetaObject::invokeMethod(store, "selectRun", Q_ARG(QVariant, runId)));
    QCOMPARE(store->property("selectedRunId").toString(), runId);

    QVERIFY(backend->deleteSession(sessionId).isSuccess());
    QTRY_VERIFY(!groupsShown().contains(group));
    QCOMPARE(store->property("selectedRunId").toString(), QString());
}

void TestMainWindow::quitConfirmationTellsAboutTheRecording()
{
    connectDemo();
    Backend *backend = Backend::instance();
    QVERIFY(backend->anyComInterfaceIsBusy());
    backend->setLoggingEnabled(true);
    QVERIFY(backend->loggingEnabled());
    m_quitRunId = backend->currentRunId();
    auto *dialog = m_window->findChild<QObject *>(QStringLiteral("aboutToQuitDialog"));
    QVERIFY(dialog);

    QMetaObject::invokeMethod(m_window, "close");
    QTRY_VERIFY(dialog->property("opened").toBool());
    auto *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    const auto named = [content](const QString &name) {
        const QList<QQuickItem *> items = itemsNamed(content, [&name](const QString &objectName) { return objectName == name; });
        return items.isEmpty() ? nullptr : items.first();
    };
    QQuickItem *recordingLine = named(QStringLiteral("recordingLine"));
    QQuickItem *question = named(QStringLiteral("question"));
    QVERIFY(recordingLine && question);
    QVERIFY(recordingLine->isVisible());
    QCOMPARE(recordingLine->property("text").toString(), QStringLiteral("Recording is on: quitting stops the recording."));
    QCOMPARE(question->property("text").toString(), QStringLiteral("Sure you want to disconnect and quit?"));
    QVERIFY(recordingLine->y() + recordingLine->height() <= question->y());
    QVERIFY(question->y() + question->height() <= content->height());
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("quit-confirmation-recording.png"))));

    // Cancel leaves the recording and the connection as they were.
    auto *footer = qvariant_cast<QQuickItem *>(dialog->property("footer"));
    click(itemsNamed(footer, [](const QString &name) { return name == QLatin1String("cancelButton"); }).value(0));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QVERIFY(backend->loggingEnabled());
    QCOMPARE(backend->currentRunId(), m_quitRunId);
    QVERIFY(backend->anyComInterfaceIsBusy());
}

void TestMainWindow::closingWhileConnectedAsksThenQuitsDisconnected()
{
    connectDemo();
    QVERIFY(Backend::instance()->anyComInterfaceIsBusy());
    // Recording, with data in its file (from the test before or from now on).
    if (!Backend::instance()->loggingEnabled()) {
        Backend::instance()->setLoggingEnabled(true);
        m_quitRunId = Backend::instance()->currentRunId();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->fileLogTotalBytes() > 0, 60000);
    QSignalSpy quitSpy(m_program.engine(), &QQmlEngine::quit);
    auto *dialog = m_window->findChild<QObject *>(QStringLiteral("aboutToQuitDialog"));
    QVERIFY(dialog);

    // The close is refused while the interface is busy; the confirmation opens instead.
    QMetaObject::invokeMethod(m_window, "close");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(m_window->isVisible());
    QCOMPARE(quitSpy.count(), 0);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("quit-confirmation.png"))));

    QSignalSpy archivingChanged(Backend::instance(), &Backend::archivingChanged);
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_COMPARE_WITH_TIMEOUT(quitSpy.count(), 1, 5000);
    QVERIFY(!Backend::instance()->anyComInterfaceIsBusy());
    QVERIFY(!Backend::instance()->loggingEnabled());
    QVERIFY(m_window->property("quitAccepted").toBool());
    auto *consoleWindow = m_window->findChild<QQuickWindow *>(QStringLiteral("rawConsoleWindow"));
    QTRY_VERIFY(!consoleWindow->isVisible());
    // The recording the quit ended is left for the next start to convert: the conversion its end
    // asked for ends without converting it, rather than converting beside the quit.
    QTRY_VERIFY_WITH_TIMEOUT(!archivingChanged.isEmpty() && !Backend::instance()->archiving(), 60000);
    QCOMPARE(Backend::instance()->loggingSessionArchivePath(m_quitRunId), QString());
}

void TestMainWindow::quittingEndsTheRecordingAsAQuit()
{
    const QString stoppedByQuit = QStringLiteral("Logging stopped by quitting the program");
    Backend *backend = Backend::instance();
    const auto lastEvent = [backend](const QString &runId) {
        const QVariantList events = backend->loggingSessionEvents(runId);
        return events.isEmpty() ? QVariantMap() : events.constLast().toMap();
    };
    // The confirmed quit closed the run that was on.
    QVERIFY(!m_quitRunId.isEmpty());
    QCOMPARE(lastEvent(m_quitRunId).value(QStringLiteral("eventType")).toString(), QStringLiteral("Completed"));
    QCOMPARE(lastEvent(m_quitRunId).value(QStringLiteral("details")).toString(), stoppedByQuit);

    // File > Quit with nothing busy quits at once: a recording still on ends the same way, not
    // left open to be found unfinished at the next start.
    QVERIFY(!backend->anyComInterfaceIsBusy());
    backend->setLoggingEnabled(true);
    const QString runId = backend->currentRunId();
    QVERIFY(!runId.isEmpty());
    QSignalSpy quitSpy(m_program.engine(), &QQmlEngine::quit);
    QMetaObject::invokeMethod(m_window->findChild<QObject *>(QStringLiteral("quitAction")), "trigger");
    QTRY_COMPARE(quitSpy.count(), 1);
    QVERIFY(!backend->loggingEnabled());
    QCOMPARE(lastEvent(runId).value(QStringLiteral("details")).toString(), stoppedByQuit);
    QCOMPARE(backend->loggingSession(runId).value(QStringLiteral("status")).toInt(),
             int(Enums::LoggingSessionStatus::Completed));
}

// A connect reports the interface's signal list as it stands: the Sessions page showing it stores
// nothing for it, so a connect while another program holds the database leaves no change of the user's
// waiting, and the quit asks nothing about one.
void TestMainWindow::aConnectWhileTheDatabaseIsHeldLeavesNoChangeWaiting()
{
    Backend *backend = Backend::instance();
    const QString demo = QStringLiteral("Demo");
    connectDemo();
    backend->disConnect(demo);
    QTRY_VERIFY_WITH_TIMEOUT(!backend->anyComInterfaceIsBusy(), 10000);

    // Demo open on the Sessions page, whose store takes the lists a connect reports.
    QQuickItem *view = mainView();
    auto *page = view->findChild<QQuickItem *>(QStringLiteral("sessionsPage"));
    QVERIFY(QMetaObject::invokeMethod(view->findChild<QQuickItem *>(QStringLiteral("navSessions")), "clicked"));
    QTRY_VERIFY(page->isVisible() && page->opacity() == 1.0);
    const auto demoTab = [page] {
        return itemsNamed(page, [](const QString &name) { return name == QLatin1String("interfaceTab_Demo"); }).value(0);
    };
    QTRY_VERIFY(demoTab());
    TM_WAIT_AT_REST(demoTab());
    click(demoTab());
    QTRY_VERIFY(demoTab()->property("checked").toBool());
    auto *store = m_window->findChild<QQuickItem *>(QStringLiteral("sessionsMain"))->property("_configStore").value<QObject *>();
    QVERIFY(store);
    QTRY_COMPARE(store->property("currentInstanceName").toString(), demo);
    QTRY_VERIFY_WITH_TIMEOUT(!DatabaseLockWatch::instance()->isBlocked(), 10000);
    QVERIFY(backend->waitingChanges().isEmpty());

    // The database is held from the moment the connect reports the list on: the connect itself reads
    // the list, which a held database would refuse.
    const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("^\\S+ - Error [^:]*: \"database is locked"));
    bool held = false;
    const QMetaObject::Connection holdAtReport = QObject::connect(backend, &Backend::signalConfigsChanged, this, [&held] {
        if (!held)
            held = DatabaseHolder::hold(SqliteDataAccess::databasePath());
    });
    auto release = qScopeGuard([&holdAtReport] {
        QObject::disconnect(holdAtReport);
        DatabaseHolder::release();
    });
    SessionDetailsManager *details = SessionDetailsManager::instance();
    backend->connect(details->getInterfaceConfig(demo).toVariantMap(), demo, details->getInterfaceType(demo), 1);
    QTRY_VERIFY_WITH_TIMEOUT(held, 10000);
    // The store takes a report from a timer event and stores it from the next.
    const auto timerRunning = [store](const char *name) {
        return store->property(name).value<QObject *>()->property("running").toBool();
    };
    QTRY_VERIFY(!timerRunning("_reportTimer") && !timerRunning("_persistTimer"));
    QVERIFY2(backend->waitingChanges().isEmpty(),
             qPrintable(QStringLiteral("waiting: ") + backend->waitingChanges().join(QStringLiteral("; "))));
    release.dismiss();
    QObject::disconnect(holdAtReport);
    QVERIFY(DatabaseHolder::release());
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::Connected, 10000);
    backend->disConnect(demo);
    QTRY_VERIFY_WITH_TIMEOUT(!backend->anyComInterfaceIsBusy(), 10000);
}

void TestMainWindow::quittingWithChangesWaitingAsksFirst_data()
{
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("waits");
    QTest::addRow("a change; wait for the database") << false << false << QStringLiteral("waitButton") << true;
    QTest::addRow("a change; quit without them") << false << false << QStringLiteral("quitWithoutButton") << false;
    QTest::addRow("the recording's end; wait for the database") << true << false << QStringLiteral("waitButton") << true;
    QTest::addRow("the recording's end; quit without them") << true << false << QStringLiteral("quitWithoutButton")
                                                            << false;
    QTest::addRow("a change while connected and recording; wait for the database")
            << false << true << QStringLiteral("waitButton") << true;
    QTest::addRow("a change while connected and recording; quit without them")
            << false << true << QStringLiteral("quitWithoutButton") << false;
}

// Another program holds the database while a change waits for it, or while the quit ends a recording:
// closing the window asks first, naming how many and what waits and why. Waiting keeps the window until
// they are stored, then quits; the other choice quits at once and leaves them to the last attempt at
// exit. The recording's end is stored as a quit's once the database answers. While an interface is
// connected, the question says that the quit disconnects it, and the answer covers that: the quit
// comes without a second question, also once the changes waited for are stored.
void TestMainWindow::quittingWithChangesWaitingAsksFirst()
{
    QFETCH(bool, recording);
    QFETCH(bool, connected);
    QFETCH(QString, choice);
    QFETCH(bool, waits);
    Backend *backend = Backend::instance();
    if (connected) {
        connectDemo();
        backend->setLoggingEnabled(true);
        QVERIFY(backend->loggingEnabled());
    }
    QCOMPARE(backend->anyComInterfaceIsBusy(), connected);
    const QString connectedRunId = backend->currentRunId();
    QTRY_VERIFY_WITH_TIMEOUT(!DatabaseLockWatch::instance()->isBlocked(), 10000);
    // The window as before a quit: the quits of earlier rows were answered, and it stayed.
    m_window->setProperty("quitAccepted", false);
    m_window->setProperty("_leaveWaitingChanges", false);
    m_window->setProperty("_quitWhenStored", false);
    QTemporaryDir folder;
    QString change = QStringLiteral("The folder %1 added to the recordings").arg(folder.path());
    QString runId;
    if (recording) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^Backend::writePendingRunStates - the state of run .* was not stored")));
        backend->setLoggingEnabled(true);
        runId = backend->currentRunId();
        QVERIFY(!runId.isEmpty());
        change = QStringLiteral("The end of recording \"%1\"")
                         .arg(backend->loggingSession(runId).value(QStringLiteral("name")).toString());
    }
    // Views that read while the database is held (the recordings list, when a conversion ends) say so.
    const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("^\\S+ - Error [^:]*: \"database is locked"));
    QVERIFY(DatabaseHolder::hold(SqliteDataAccess::databasePath()));
    auto release = qScopeGuard([] { DatabaseHolder::release(); });
    if (!recording) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                "^SqliteDataAccessImpl::registerExternalLogSession - Error adding folder: \"database is locked")));
        QVERIFY(!backend->registerExternalLogSession(folder.path()));
        QCOMPARE(backend->waitingChanges(), QStringList{change});
    }
    auto *dialog = m_window->findChild<QObject *>(QStringLiteral("changesWaitingDialog"));
    QVERIFY(dialog);
    auto *busyQuestion = m_window->findChild<QObject *>(QStringLiteral("aboutToQuitDialog"));
    QVERIFY(busyQuestion);
    QSignalSpy busyQuestionOpened(busyQuestion, SIGNAL(opened()));
    QSignalSpy quitSpy(m_program.engine(), &QQmlEngine::quit);

    if (connected && !waits)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^Backend::writePendingRunStates - the state of run .* was not stored")));
    QMetaObject::invokeMethod(m_window, "close");
    QTRY_VERIFY(dialog->property("opened").toBool());
    QVERIFY(m_window->isVisible());
    QCOMPARE(quitSpy.count(), 0);
    QVERIFY2(backend->waitingChanges() == QStringList{change},
             qPrintable(QStringLiteral("waiting: ") + backend->waitingChanges().join(QStringLiteral("; "))));
    auto *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    const auto named = [](QQuickItem *root, const QString &name) {
        return itemsNamed(root, [&name](const QString &objectName) { return objectName == name; }).value(0);
    };
    QCOMPARE(named(content, QStringLiteral("heading"))->property("text").toString(),
             QStringLiteral("1 change waits for the database"));
    QQuickItem *reason = named(content, QStringLiteral("reason"));
    QQuickItem *connections = named(content, QStringLiteral("connections"));
    QVERIFY(reason && connections);
    QCOMPARE(reason->property("text").toString(),
             QStringLiteral("Another program holds the database, so these are not stored yet:"));
    QCOMPARE(connections->isVisible(), connected);
    if (connected)
        QCOMPARE(connections->property("text").toString(),
                 QStringLiteral("You have active connections, and recording is on: quitting disconnects them and "
                                "stops the recording."));
    QStringList listed;
    for (QQuickItem *line : named(content, QStringLiteral("changeList"))->childItems()) {
        if (line->property("text").isValid())
            listed << line->property("text").toString();
    }
    QCOMPARE(listed, QStringList{QStringLiteral("• ") + change});
    QVERIFY(m_window->grabWindow().save(artefactPath(connected ? QStringLiteral("quit-changes-waiting-connected.png")
                                                               : QStringLiteral("quit-changes-waiting.png"))));

    click(named(qvariant_cast<QQuickItem *>(dialog->property("footer")), choice));
    if (waits) {
        QCOMPARE(named(content, QStringLiteral("question"))->property("text").toString(),
                 QStringLiteral("Waiting for the database. Tandemix quits as soon as they are stored."));
        // The lock watch looks again and again: the window waits with the question open.
        QVERIFY(TimerWaits::letPeriodsPass(DatabaseLockWatch::probeIntervalMs, 3));
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(quitSpy.count(), 0);
        release.dismiss();
        QVERIFY(DatabaseHolder::release());
        QTRY_COMPARE_WITH_TIMEOUT(quitSpy.count(), 1, 10000);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(backend->waitingChanges().isEmpty());
    } else {
        QTRY_COMPARE(quitSpy.count(), 1);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // The end of the recording that the quit stopped waits as well, first.
        QCOMPARE(backend->waitingChanges().constLast(), change);
        QCOMPARE(backend->waitingChanges().size(), connected ? 2 : 1);
        release.dismiss();
        QVERIFY(DatabaseHolder::release());
        QTRY_VERIFY_WITH_TIMEOUT(backend->waitingChanges().isEmpty(), 10000);
    }
    QCOMPARE(busyQuestionOpened.count(), 0);
    if (connected) {
        QTRY_VERIFY_WITH_TIMEOUT(!backend->anyComInterfaceIsBusy(), 10000);
        QVERIFY(!backend->loggingEnabled());
        QCOMPARE(backend->loggingSession(connectedRunId).value(QStringLiteral("status")).toInt(),
                 int(Enums::LoggingSessionStatus::Completed));
        QCOMPARE(backend->loggingSessionEvents(connectedRunId).constLast().toMap().value(QStringLiteral("details")).toString(),
                 QStringLiteral("Logging stopped by quitting the program"));
    }
    if (recording) {
        const QVariantMap run = backend->loggingSession(runId);
        QCOMPARE(run.value(QStringLiteral("status")).toInt(), int(Enums::LoggingSessionStatus::Completed));
        QVERIFY(run.value(QStringLiteral("endTime")).isValid());
        const QVariantList events = backend->loggingSessionEvents(runId);
        QCOMPARE(events.constLast().toMap().value(QStringLiteral("details")).toString(),
                 QStringLiteral("Logging stopped by quitting the program"));
    } else {
        QVERIFY(backend->getExternalLogFolders().contains(folder.path()));
        QVERIFY(backend->unregisterExternalLogSession(folder.path()));
    }
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestMainWindow>(argc, argv, [] {
        QGuiApplication::setApplicationVersion(QStringLiteral("1.1.4"));
        if (upgradeScenario()) {
            QSettings settings;
            settings.setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.0.0"));
            settings.setValue(QStringLiteral("session/activeSessionId"), 1);
        }
    });
}

#include "tst_mainwindow.moc"
