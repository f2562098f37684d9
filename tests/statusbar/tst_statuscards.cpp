// The status bar in the real window while a recording runs and the window changes size: the
// recording card, open while the window shrinks and closed before another interface joins or leaves
// the recording, leaves no row behind for the next resize to lay out; and the bar's indicators stand
// inside the window at every width it allows.
#include "app/backend.h"
#include "app/coresettingspages.h"
#include "app/sessiondetailsmanager.h"
#include "app/uistatemanager.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemreach.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QQuickItem>
#include <QScopeGuard>

namespace {

const QString demo = QStringLiteral("Demo");
const QString second = QStringLiteral("Second");

// The part of the scene an item and what shows of its items cover, each cut by the items around it
// that clip, up to `top`.
QRectF coveredBox(QQuickItem *item, QQuickItem *top)
{
    QRectF box = QuickWaits::sceneBox(item);
    for (QQuickItem *around = item->parentItem(); around && around != top; around = around->parentItem()) {
        if (around->clip())
            box &= QuickWaits::sceneBox(around);
    }
    for (QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->width() > 0 && child->height() > 0)
            box |= coveredBox(child, top);
    }
    return box;
}

// The items below root (visual children too, as repeated rows have no QObject parent) that show.
QList<QQuickItem *> shownBelow(QQuickItem *root)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible())
            continue;
        found << child << shownBelow(child);
    }
    return found;
}

// The names the card's list of recorded interfaces shows.
QStringList namesListed(QQuickItem *list)
{
    QStringList names;
    for (QQuickItem *item : shownBelow(list)) {
        if (item->objectName() == QLatin1String("recordedInterfaceName"))
            names << item->property("text").toString();
    }
    names.sort();
    return names;
}

} // namespace

class TestStatusCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void resizeAfterTheRecordedInterfacesChanged_data();
    void resizeAfterTheRecordedInterfacesChanged();
    void indicatorsStandInsideTheWindow_data();
    void indicatorsStandInsideTheWindow();

private:
    QQuickItem *find(const QString &name) const;
    void resizeTo(const QSize &size);
    void click(QQuickItem *item);
    void pressEscape(QObject *card);
    void connectInterface(const QString &name);
    void disconnectInterface(const QString &name);
    QStringList recorded() const;

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
};

void TestStatusCards::initTestCase()
{
    ProgramWindow::markReturningUser();
    registerCoreSettingsPages();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    // The keys a user types go to the window.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    // The seeded session, active, with a second simulated interface beside "Demo"; both with their
    // built-in signals.
    Backend *backend = Backend::instance();
    QTRY_VERIFY_WITH_TIMEOUT(backend->isInitialized(), 15000);
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QVERIFY(details->loadSession(1));
    QVERIFY(backend->createComInterface(1, second, details->getInterfaceType(demo)).isSuccess());
    QVERIFY(details->loadSession(1));
    for (const QString &name : {demo, second}) {
        const QVariantList defaults = backend->getDefaultSignals(details->getInterfaceType(name));
        QVERIFY(!defaults.isEmpty());
        QVERIFY(backend->saveInterfaceSignals(1, name, defaults).isSuccess());
    }
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    uiState->setActiveSessionId(1);
    uiState->setViewedSessionId(1);

    connectInterface(demo);
    backend->setLoggingEnabled(true);
    QTRY_VERIFY(backend->loggingEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(recorded().contains(demo), 30000);
}

// Each case starts with the status bar's cards closed. (The screen's pointer rests where the window
// grows over it, and may open a card of what lies under it: that one does not count.)
void TestStatusCards::init()
{
    for (const char *name : {"statsPopup", "interfacePopover", "eventLogPopup"}) {
        for (QObject *card : m_window->findChildren<QObject *>(QLatin1String(name)))
            QTRY_VERIFY2(!card->property("visible").toBool(), name);
    }
}

QQuickItem *TestStatusCards::find(const QString &name) const
{
    for (QQuickItem *child : m_window->findChildren<QQuickItem *>(name)) {
        if (child->isVisible())
            return child;
    }
    return m_window->findChild<QQuickItem *>(name);
}

void TestStatusCards::resizeTo(const QSize &size)
{
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // The window's items take the new size a little after the window.
    QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
}

// A press and release at the item's middle, once the view has been scrolled to it with the pointer.
void TestStatusCards::click(QQuickItem *item)
{
    QVERIFY(item);
    const QString reach = ItemReach::click(item);
    QVERIFY2(reach.isEmpty(), qPrintable(reach));
}

// Escape, once the open card has the keyboard, closes it.
void TestStatusCards::pressEscape(QObject *card)
{
    QTRY_VERIFY(card->property("activeFocus").toBool());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!card->property("visible").toBool());
    // The pointer leaves the indicator, whose tip would show over the window.
    QTest::mouseMove(m_window, QPoint(-1, -1));
}

void TestStatusCards::connectInterface(const QString &name)
{
    Backend *backend = Backend::instance();
    if (backend->getComStateForInterface(name) == Enums::ComState::Connected)
        return;
    SessionDetailsManager *details = SessionDetailsManager::instance();
    backend->connect(details->getInterfaceConfig(name).toVariantMap(), name, details->getInterfaceType(name), 1);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(name) == Enums::ComState::Connected, 30000);
}

void TestStatusCards::disconnectInterface(const QString &name)
{
    Backend *backend = Backend::instance();
    backend->disConnect(name);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(name) == Enums::ComState::DisConnected, 30000);
}

QStringList TestStatusCards::recorded() const
{
    QStringList names = Backend::instance()->fileLogStats().keys();
    names.sort();
    return names;
}

void TestStatusCards::resizeAfterTheRecordedInterfacesChanged_data()
{
    QTest::addColumn<QSize>("openAt");
    QTest::addColumn<QSize>("shrinkTo");
    QTest::addColumn<QSize>("thenTo");
    QTest::addColumn<bool>("closeFirst");

    const QSize large(1920, 1080);
    const QSize least(300, 300);
    const QSize laidOut(1000, 700);
    QTest::addRow("least size, then laid out") << large << least << laidOut << false;
    QTest::addRow("least size, then large") << large << least << large << false;
    QTest::addRow("laid out, then large") << large << laidOut << large << false;
    QTest::addRow("narrow, then least size") << large << QSize(640, 480) << least << false;
    QTest::addRow("opened small, then large") << least << QSize(500, 400) << large << false;
    QTest::addRow("closed before the shrink") << large << least << laidOut << true;
}

// The recording card opened, the window shrunk (while it is open or after it closed), the card
// closed, an interface joins the recording or a new one begins without it, and the window resized:
// the program lives on, and the card opened again lists the interfaces recorded then. Many times
// over, as the layouts' order of work varies.
void TestStatusCards::resizeAfterTheRecordedInterfacesChanged()
{
    QFETCH(QSize, openAt);
    QFETCH(QSize, shrinkTo);
    QFETCH(QSize, thenTo);
    QFETCH(bool, closeFirst);
    Backend *backend = Backend::instance();
    QQuickItem *indicator = find(QStringLiteral("loggingIndicator"));
    QVERIFY(indicator);
    auto *card = indicator->findChild<QObject *>(QStringLiteral("statsPopup"));
    QVERIFY(card);
    const auto closeCard = qScopeGuard([card] { QMetaObject::invokeMethod(card, "close"); });
    auto *list = card->findChild<QQuickItem *>(QStringLiteral("interfaceList"));
    QVERIFY(list);

    for (int round = 0; round < 4; ++round) {
        resizeTo(openAt);
        click(indicator);
        QTRY_VERIFY(card->property("opened").toBool());
        QVERIFY(QuickWaits::framesShown(m_window, 2));
        if (closeFirst) {
            CHECKED(pressEscape(card));
            resizeTo(shrinkTo);
        } else {
            resizeTo(shrinkTo);
            QVERIFY(QuickWaits::framesShown(m_window, 2));
            CHECKED(pressEscape(card));
        }

        // While the card is closed, the second interface joins the recording, or a new recording
        // begins without it (Ctrl+Shift+N): the card's rows are made anew either way.
        if (!recorded().contains(second)) {
            connectInterface(second);
            QTRY_VERIFY_WITH_TIMEOUT(recorded().contains(second), 30000);
        } else {
            disconnectInterface(second);
            QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_COMPARE_WITH_TIMEOUT(recorded(), QStringList{demo}, 30000);
        }
        QTRY_COMPARE(indicator->property("logInterfaces").toStringList(), recorded());

        resizeTo(thenTo);
        QVERIFY(QuickWaits::framesShown(m_window, 3));

        // Opened again, the card lists what is recorded now, once each.
        resizeTo(openAt);
        click(indicator);
        QTRY_VERIFY(card->property("opened").toBool());
        QTRY_COMPARE(namesListed(list), recorded());
        CHECKED(pressEscape(card));
    }
    QVERIFY(backend->loggingEnabled());
}

void TestStatusCards::indicatorsStandInsideTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(300, 300), QSize(640, 480), QSize(999, 699), QSize(1000, 700), QSize(1024, 768),
                             QSize(1280, 800), QSize(1920, 1080)})
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

// While a recording runs (its clock shown beside the dot) with two interfaces in the bar, every
// indicator of the status bar stands whole inside the bar, and within the window once the view is
// scrolled to it.
void TestStatusCards::indicatorsStandInsideTheWindow()
{
    QFETCH(QSize, size);
    QTRY_VERIFY(find(QStringLiteral("elapsedLabel")) && find(QStringLiteral("elapsedLabel"))->isVisible());
    resizeTo(size);
    QQuickItem *bar = find(QStringLiteral("statusBarBackground"));
    QVERIFY(bar);
    QQuickItem *row = nullptr;
    for (QQuickItem *child : bar->childItems()) {
        if (child->inherits("QQuickRowLayout"))
            row = child;
    }
    QVERIFY(row);
    TM_WAIT_AT_REST(row);
    QQuickItem *viewport = find(QStringLiteral("mainViewport"));
    QVERIFY(viewport);
    m_window->grabWindow().save(artefactPath(QStringLiteral("status-bar-%1.png").arg(size.width())));
    QStringList failures;
    for (QQuickItem *indicator : row->childItems()) {
        // Shown, and no spacer.
        if (!indicator->isVisible() || indicator->width() <= 0 || indicator->height() <= 0)
            continue;
        const QRectF inBar = bar->mapRectFromScene(coveredBox(indicator, bar));
        if (inBar.left() < -0.5 || inBar.right() > bar->width() + 0.5) {
            failures << QStringLiteral("%1 stands at %2 to %3 in a bar %4 wide")
                            .arg(ItemReach::describe(indicator))
                            .arg(inBar.left())
                            .arg(inBar.right())
                            .arg(bar->width());
            continue;
        }
        // Scrolled to, as a user would; what is wider than the window (the interface strip in a
        // narrow one) is seen in parts.
        if (const QString unreached = ItemReach::scrollTo(indicator); !unreached.isEmpty()) {
            failures << unreached;
            continue;
        }
        const QRectF shown = coveredBox(indicator, bar);
        const QRectF seen = QuickWaits::sceneBox(viewport).adjusted(-0.5, -0.5, 0.5, 0.5);
        if (shown.width() <= seen.width() && !seen.contains(shown))
            failures << QStringLiteral("%1 stands at %2,%3 %4 x %5, past the window's edge")
                            .arg(ItemReach::describe(indicator))
                            .arg(shown.x())
                            .arg(shown.y())
                            .arg(shown.width())
                            .arg(shown.height());
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestStatusCards>(argc, argv);
}

#include "tst_statuscards.moc"
