// The interface page of the sessions page in the real window as its width changes and as it is
// made: the layout each width asks for, the tab strip of a session with more interfaces than it
// shows, and starts during which the session on show changes.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/uistatemanager.h"
#include "tests/support/itemreach.h"
#include "tests/support/itemsearch.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QQuickItem>

#include <algorithm>
#include <memory>

class TestInterfacePageLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyResizeLaysThePageOutForItsWidth_data();
    void everyResizeLaysThePageOutForItsWidth();
    void tabsThatDoNotFitAreSignalledAndReached_data();
    void tabsThatDoNotFitAreSignalledAndReached();
    void anArrowPressMovesTheStrip_data();
    void anArrowPressMovesTheStrip();
    void aSwitchDuringTheStartLeavesNoRowHalfMade();

private:
    void start();
    QQuickItem *find(const char *objectName) const;
    QList<QQuickItem *> visibleItemsBelow(QQuickItem *top, const char *className) const;
    void resizeTo(const QSize &size);
    void click(QQuickItem *item);
    void showInterface(const QString &name);
    void showSessionAnew(int sessionId);
    QStringList giveTheFirstSessionInterfaces(int count);
    UiStateManager *uiState() const;

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
    int m_emptySession = -1;
    // A session with an interface of every plug-in type, each named after its type.
    int m_everyTypeSession = -1;
};

void TestInterfacePageLayout::initTestCase()
{
    ProgramWindow::markReturningUser();
    start();
    Backend *backend = Backend::instance();
    QVERIFY(backend->comInterfaceNames().contains(QStringLiteral("Udp")));
    SessionDetailsManager *details = SessionDetailsManager::instance();
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Nothing yet")).isSuccess());
    QVERIFY(backend->createSession(QStringLiteral("Every type")).isSuccess());
    QCOMPARE(created.size(), 2);
    m_emptySession = created.at(0).constFirst().toInt();
    m_everyTypeSession = created.at(1).constFirst().toInt();
    QVERIFY(details->loadSession(m_everyTypeSession));
    for (const QString &pluginType : backend->comInterfaceNames())
        QVERIFY(details->createComInterfaceOf(m_everyTypeSession, pluginType, pluginType).isSuccess());
    QVERIFY(details->loadSession(1));
    QVERIFY(details->createComInterfaceOf(1, QStringLiteral("Feed"), QStringLiteral("Udp")).isSuccess());
    showSessionAnew(1);
}

void TestInterfacePageLayout::start()
{
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
}

UiStateManager *TestInterfacePageLayout::uiState() const
{
    return qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
}

// On the sessions page, also the rows a list or a repeater makes, which are only visual children of
// their parent.
QQuickItem *TestInterfacePageLayout::find(const char *objectName) const
{
    auto *page = m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("sessionsMain")) : nullptr;
    return ItemSearch::named(page, QLatin1String(objectName));
}

QList<QQuickItem *> TestInterfacePageLayout::visibleItemsBelow(QQuickItem *top, const char *className) const
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> below{top};
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (!item->isVisible())
            continue;
        if (item != top && item->inherits(className))
            found << item;
        below << item->childItems();
    }
    return found;
}

void TestInterfacePageLayout::resizeTo(const QSize &size)
{
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // The window's items take the new size a little after the window.
    QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
}

void TestInterfacePageLayout::click(QQuickItem *item)
{
    const QString unreached = ItemReach::click(item);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
}

void TestInterfacePageLayout::showInterface(const QString &name)
{
    QQuickItem *tab = nullptr;
    QTRY_VERIFY((tab = find(qPrintable(QStringLiteral("interfaceTab_") + name))));
    find("interfaceTabs")->setProperty("currentIndex", tab->property("index"));
    QTRY_COMPARE(find("instanceLabel")->property("text").toString(), name);
}

// Makes the session active, and so shows it, read anew: the page reads a session as it is shown.
void TestInterfacePageLayout::showSessionAnew(int sessionId)
{
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    uiState->setActiveSessionId(sessionId == m_emptySession ? 1 : m_emptySession);
    uiState->setActiveSessionId(sessionId);
}

// Adds simulated interfaces "Line 1", "Line 2" … to the first session until it has `count`.
QStringList TestInterfacePageLayout::giveTheFirstSessionInterfaces(int count)
{
    SessionDetailsManager *details = SessionDetailsManager::instance();
    for (int next = 1; Backend::instance()->sessionInterfaceNames(1).size() < count; ++next) {
        const QString name = QStringLiteral("Line %1").arg(next);
        if (!Backend::instance()->sessionInterfaceNames(1).contains(name)
            && !details->createComInterfaceOf(1, name, QStringLiteral("Simulated")).isSuccess()) {
            break;
        }
    }
    return Backend::instance()->sessionInterfaceNames(1);
}

void TestInterfacePageLayout::everyResizeLaysThePageOutForItsWidth_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("interfaceName");
    // Stored in the interface before it is shown.
    QTest::addColumn<QVariantMap>("values");
    // The window's width from which the form stands beside the list.
    QTest::addColumn<int>("besideFrom");
    QTest::newRow("a laptop's screen and a small one")
            << QList<QSize>{{1366, 768}, {1024, 768}, {1366, 768}, {1024, 768}} << 1 << QStringLiteral("Feed")
            << QVariantMap() << 1366;
    QTest::newRow("a wide window and the least one")
            << QList<QSize>{{1600, 900}, {1000, 700}, {1600, 900}} << 1 << QStringLiteral("Feed") << QVariantMap()
            << 1366;
    // Wider than a tablet's screen, but not by as much as two columns of the widest form take.
    const QList<QSize> justWider{{1366, 768}, {1060, 768}, {1120, 768}, {1200, 800}, {1366, 768}};
    for (const QString &pluginType : Backend::instance()->comInterfaceNames()) {
        QTest::newRow(qPrintable(QStringLiteral("just wider than a tablet's, %1").arg(pluginType)))
                << justWider << m_everyTypeSession << pluginType << QVariantMap() << 1366;
    }
    // Values longer than an editor's usual width: the form stands beside the list in a wide window, and
    // leaves its side somewhere between that and a laptop's screen.
    const QList<QSize> aroundTheTurn{{1920, 1080}, {1366, 768}, {1240, 768}, {1200, 768}, {1160, 768},
                                     {1100, 768}, {1280, 800}, {1920, 1080}};
    QTest::newRow("a serial port named under /dev/serial/by-id")
            << aroundTheTurn << m_everyTypeSession << QStringLiteral("SerialPort")
            << QVariantMap{{QStringLiteral("portName"), QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0")}}
            << 1920;
    QTest::newRow("an audio file in a folder of the user's")
            << aroundTheTurn << m_everyTypeSession << QStringLiteral("Audio File")
            << QVariantMap{{QStringLiteral("audioFile"), QStringLiteral("/home/someone/Recordings/bench run/left.wav")}}
            << 1920;
}

// Why the text of an item of the form is not shown whole; empty when it is. A text editor (a text
// field, the text of a choice box or a spin box) has the width its text and its margins take, a
// text of its own is not cut short.
static QString whyTextIsCut(QQuickItem *item)
{
    if (item->inherits("QQuickTextInput")) {
        const qreal needs = item->property("contentWidth").toReal() + item->property("leftPadding").toReal()
                + item->property("rightPadding").toReal();
        if (needs > item->width() + 0.5) {
            return QStringLiteral("the text \"%1\" needs %2 px and has %3")
                    .arg(item->property("text").toString()).arg(needs).arg(item->width());
        }
    } else if (item->inherits("QQuickText") && item->property("truncated").toBool()) {
        return QStringLiteral("the text \"%1\" is cut short").arg(item->property("text").toString());
    }
    return QString();
}

// An interface stays on show while the window changes its width: the form and the signal list
// stand beside each other in a wide window and one above the other in a tablet's width; between the
// two, beside each other only where the form's editors fit with the values they hold. At no width is
// an editor of the form squeezed below the width its value and its buttons take, cuts its text short,
// or reaches past the form.
void TestInterfacePageLayout::everyResizeLaysThePageOutForItsWidth()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, session);
    QFETCH(QString, interfaceName);
    QFETCH(QVariantMap, values);
    QFETCH(int, besideFrom);
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    SessionDetailsManager *details = SessionDetailsManager::instance();
    const auto showSeeded = qScopeGuard([&] {
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            details->updateInterfaceFieldOf(session, interfaceName, value.key(), QVariant());
        uiState->setActiveSessionId(1);
    });
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QVERIFY(details->updateInterfaceFieldOf(session, interfaceName, value.key(), value.value()).isSuccess());
    showSessionAnew(session);
    const QSize before = m_window->size();
    const auto restore = qScopeGuard([&] { m_window->resize(before); });
    QObject *constants = m_program.singleton("imports.utils", "Constants");
    QVERIFY(constants);
    const int tabletBreakpoint = constants->property("tabletBreakpoint").toInt();
    resizeTo(sizes.constFirst());
    showInterface(interfaceName);
    for (const QSize size : sizes) {
        resizeTo(size);
        QQuickItem *form = find("configFieldsListView");
        QQuickItem *signalList = find("signalListView");
        QVERIFY(form && signalList);
        TM_WAIT_AT_REST(form);
        TM_WAIT_AT_REST(signalList);
        const QRectF formBox = QuickWaits::sceneBox(form);
        const QRectF listBox = QuickWaits::sceneBox(signalList);
        const QString where = QStringLiteral("at %1 x %2 the form lies at (%3, %4, %5 x %6), the signal list at (%7, %8, %9 x %10)")
                                  .arg(size.width()).arg(size.height())
                                  .arg(formBox.x()).arg(formBox.y()).arg(formBox.width()).arg(formBox.height())
                                  .arg(listBox.x()).arg(listBox.y()).arg(listBox.width()).arg(listBox.height());
        const bool beside = formBox.right() <= listBox.left() + 0.5 && qAbs(formBox.top() - listBox.top()) < 0.5;
        const bool above = formBox.bottom() <= listBox.top() + 0.5 && qAbs(formBox.left() - listBox.left()) < 0.5;
        QVERIFY2(beside || above, qPrintable(where));
        if (size.width() >= besideFrom)
            QVERIFY2(beside, qPrintable(where));
        if (size.width() <= tabletBreakpoint)
            QVERIFY2(above, qPrintable(where));
        const QList<QQuickItem *> editors = visibleItemsBelow(form, "QQuickControl");
        // Every plug-in type's form has three editors at least, besides the scroll bar that shows
        // only while the form holds more than it shows.
        const auto isEditor = [](QQuickItem *item) { return !item->inherits("QQuickScrollBar"); };
        QVERIFY2(std::count_if(editors.begin(), editors.end(), isEditor) >= 3, qPrintable(where));
        for (QQuickItem *editor : editors) {
            const QRectF box = QuickWaits::sceneBox(editor);
            const QString name = ItemReach::nameOf(editor);
            QVERIFY2(editor->width() + 0.5 >= editor->implicitWidth(),
                     qPrintable(QStringLiteral("at %1 x %2 %3 is %4 wide, less than the %5 it takes")
                                    .arg(size.width()).arg(size.height()).arg(name).arg(editor->width())
                                    .arg(editor->implicitWidth())));
            QVERIFY2(box.right() <= formBox.right() + 0.5,
                     qPrintable(QStringLiteral("at %1 x %2 %3 ends at %4, past the form's edge at %5")
                                    .arg(size.width()).arg(size.height()).arg(name).arg(box.right())
                                    .arg(formBox.right())));
        }
        for (QQuickItem *text : visibleItemsBelow(form, "QQuickText") + visibleItemsBelow(form, "QQuickTextInput")) {
            const QString cut = whyTextIsCut(text);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1: %2; %3").arg(ItemReach::nameOf(text), cut, where)));
        }
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
            const auto shows = [&](QQuickItem *text) {
                return text->inherits("QQuickTextInput") && text->property("text") == value.value();
            };
            const QList<QQuickItem *> inputs = visibleItemsBelow(form, "QQuickTextInput");
            QVERIFY2(std::any_of(inputs.begin(), inputs.end(), shows), qPrintable(value.key() + QStringLiteral(" is not on show")));
        }
    }
}

void TestInterfacePageLayout::tabsThatDoNotFitAreSignalledAndReached_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("interfaces");
    QTest::newRow("two at 1366 x 768") << QSize(1366, 768) << 2;
    QTest::newRow("seven at 1366 x 768") << QSize(1366, 768) << 7;
    QTest::newRow("seven at 1000 x 700") << QSize(1000, 700) << 7;
}

// The tab strip shows five interfaces' tabs. With more, arrows beside it say so, and the user
// brings each tab wholly into view with them, forth to the last and back to the first; with all
// tabs on show there are no arrows.
void TestInterfacePageLayout::tabsThatDoNotFitAreSignalledAndReached()
{
    QFETCH(QSize, size);
    QFETCH(int, interfaces);
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    uiState->setActiveSessionId(1);
    const QSize before = m_window->size();
    const auto restore = qScopeGuard([&] { m_window->resize(before); });
    const QStringList names = giveTheFirstSessionInterfaces(interfaces);
    QCOMPARE(names.size(), interfaces);
    showSessionAnew(1);
    resizeTo(size);
    QQuickItem *bar = find("interfaceTabs");
    QVERIFY(bar);
    QTRY_COMPARE(bar->property("count").toInt(), interfaces);
    showInterface(names.constFirst());
    QQuickItem *holder = find("interfaceTabsHolder");
    QQuickItem *arrows = find("interfaceTabsArrows");
    QVERIFY2(arrows, "the tab strip has no arrows");
    TM_WAIT_AT_REST(holder);
    const auto tab = [&](int index) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    };
    // Whole in the strip as it stands now, not merely within the user's reach by scrolling it.
    const auto shownWhole = [&](int index) {
        const QRectF strip = QuickWaits::sceneBox(bar).intersected(QuickWaits::sceneBox(holder)).adjusted(-0.5, -0.5, 0.5, 0.5);
        return strip.contains(QuickWaits::sceneBox(tab(index)))
                && ItemReach::whyOutOfReach(tab(index), QuickWaits::sceneBox(holder)).isEmpty();
    };
    if (interfaces <= 5) {
        QTRY_VERIFY(!arrows->isVisible());
        for (int index = 0; index < interfaces; ++index)
            QVERIFY2(shownWhole(index), qPrintable(ItemReach::whyOutOfReach(tab(index), QuickWaits::sceneBox(holder))));
        return;
    }
    QTRY_VERIFY2(arrows->isVisible(), "tabs are cut off with no sign that there are more");
    QQuickItem *back = find("tabsBackArrow");
    QQuickItem *forward = find("tabsForwardArrow");
    QVERIFY(back && forward);
    TM_WAIT_AT_REST(forward);
    QVERIFY(!shownWhole(interfaces - 1));
    QVERIFY(!back->isEnabled());
    // Pressed until it has nothing more to show: every tab is seen whole on the way.
    QSet<int> seen;
    for (int press = 0; press <= interfaces && forward->isEnabled(); ++press) {
        for (int index = 0; index < interfaces; ++index) {
            if (shownWhole(index))
                seen << index;
        }
        click(forward);
        QVERIFY(QuickWaits::framesShown(m_window, 2));
    }
    QVERIFY(!forward->isEnabled());
    QVERIFY2(shownWhole(interfaces - 1), qPrintable(ItemReach::whyOutOfReach(tab(interfaces - 1), QuickWaits::sceneBox(holder))));
    for (int index = 0; index < interfaces; ++index) {
        if (shownWhole(index))
            seen << index;
    }
    QCOMPARE(seen.size(), interfaces);
    QVERIFY(back->isEnabled());
    for (int press = 0; press <= interfaces && back->isEnabled(); ++press) {
        click(back);
        QVERIFY(QuickWaits::framesShown(m_window, 2));
    }
    QVERIFY(!back->isEnabled());
    QVERIFY(shownWhole(0));
}

void TestInterfacePageLayout::anArrowPressMovesTheStrip_data()
{
    QTest::addColumn<QString>("change");
    // Pressed again as soon as the window has drawn the change, before its layout has settled.
    QTest::addColumn<bool>("pressedAtOnce");
    QTest::newRow("a resize") << QStringLiteral("resize") << false;
    QTest::newRow("a resize, pressed as it is laid out") << QStringLiteral("resize") << true;
    QTest::newRow("the recording view and back") << QStringLiteral("view") << true;
    // The main navigation opens under the pointer resting on it, and closes as the pointer goes to the
    // arrow: the page narrows and widens again, the rail sliding.
    QTest::newRow("another page and back, the navigation opening under the pointer") << QStringLiteral("page") << true;
}

// The strip of seven tabs stands where the forward arrow put it, also after the window's width or the
// view on show changed; a press made while the page is laid out anew is not undone by that layout. The
// strip moved back to the current tab, the first, whenever the tabs changed their width.
void TestInterfacePageLayout::anArrowPressMovesTheStrip()
{
    QFETCH(QString, change);
    QFETCH(bool, pressedAtOnce);
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    uiState->setActiveSessionId(1);
    const QSize before = m_window->size();
    const auto restore = qScopeGuard([&] { m_window->resize(before); });
    const QStringList names = giveTheFirstSessionInterfaces(7);
    QCOMPARE(names.size(), 7);
    showSessionAnew(1);
    resizeTo(QSize(1366, 768));
    QQuickItem *bar = find("interfaceTabs");
    QVERIFY(bar);
    QTRY_COMPARE(bar->property("count").toInt(), names.size());
    showInterface(names.constFirst());
    QQuickItem *holder = find("interfaceTabsHolder");
    QQuickItem *forward = find("tabsForwardArrow");
    QVERIFY(holder && forward);
    TM_WAIT_AT_REST(forward);
    QTRY_VERIFY(forward->isEnabled());
    const auto shownWhole = [&](int index) {
        QQuickItem *tab = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem *, tab), Q_ARG(int, index));
        const QRectF strip = QuickWaits::sceneBox(bar).intersected(QuickWaits::sceneBox(holder)).adjusted(-0.5, -0.5, 0.5, 0.5);
        return tab && strip.contains(QuickWaits::sceneBox(tab));
    };
    const auto firstShownWhole = [&] {
        for (int index = 0; index < names.size(); ++index) {
            if (shownWhole(index))
                return index;
        }
        return -1;
    };
    const auto lastShownWhole = [&] {
        for (int index = names.size() - 1; index >= 0; --index) {
            if (shownWhole(index))
                return index;
        }
        return -1;
    };
    QVERIFY(shownWhole(0));
    const int cutOff = lastShownWhole() + 1;
    click(forward);
    QTRY_VERIFY(shownWhole(cutOff));
    QVERIFY(!shownWhole(0));

    if (change == QLatin1String("resize")) {
        m_window->resize(1200, 800);
        QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(1200, 800));
    } else if (change == QLatin1String("view")) {
        click(find("loggingTab"));
        QTRY_VERIFY(!forward->isVisible());
        click(find("comTab"));
        QTRY_VERIFY(forward->isVisible());
    } else {
        QQuickItem *navigation = m_window->findChild<QQuickItem *>(QStringLiteral("mainNav"));
        QQuickItem *sessions = m_window->findChild<QQuickItem *>(QStringLiteral("navSessions"));
        QVERIFY(navigation && sessions);
        click(m_window->findChild<QQuickItem *>(QStringLiteral("navDashboard")));
        QTRY_VERIFY(!bar->isVisible());
        click(sessions);
        QTest::mouseMove(m_window, ItemReach::pressPoint(sessions, ItemReach::windowArea(sessions)).value_or(QPoint(1, 1)));
        QTRY_VERIFY(bar->isVisible());
        // The dashboard fades out over the page and takes the clicks meant for it until it is gone.
        QTRY_VERIFY(!m_window->findChild<QObject *>(QStringLiteral("dashboardPageLoader"))
                             ->property("item").value<QQuickItem *>()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(navigation->property("expanded").toBool(), 30000);
        TM_WAIT_AT_REST(bar);
    }
    int brought = cutOff;
    if (pressedAtOnce) {
        QVERIFY(QuickWaits::framesShown(m_window, 1));
        click(forward);
        ++brought;
    }
    if (change == QLatin1String("page"))
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<QQuickItem *>(QStringLiteral("mainNav"))->property("expanded").toBool(), 30000);
    TM_WAIT_AT_REST(bar);
    QVERIFY(QuickWaits::framesShown(m_window, 2));
    QVERIFY2(shownWhole(brought) && !shownWhole(0),
             qPrintable(QStringLiteral("the strip shows the tabs %1 to %2 whole, not the tab %3 the arrow brought")
                                .arg(firstShownWhole()).arg(lastShownWhole()).arg(brought)));
    if (brought + 1 < names.size()) {
        click(forward);
        QTRY_VERIFY(shownWhole(brought + 1));
    }
}

// Starts during which the active session changes at every frame, from the seeded session with its
// interfaces to one without any and back, while the pages are made and for a while after: the rows
// of the interface's form and of its signal list, made between frames with the page, went with
// their models before they were whole, and Qt warned of each row it gave up ("DelegateModel::cancel:
// index out range"), which fails the test.
void TestInterfacePageLayout::aSwitchDuringTheStartLeavesNoRowHalfMade()
{
    QVERIFY(m_emptySession > 0);
    const auto restore = qScopeGuard([this] {
        if (UiStateManager *uiState = this->uiState())
            uiState->setActiveSessionId(1);
    });
    for (int run = 0; run < 3; ++run) {
        UiStateManager *uiState = nullptr;
        int frames = 0;
        // Ends the switching when it goes, also where a check below fails.
        auto switcher = std::make_unique<QObject>();
        const QString failure = m_program.load([&](QQuickWindow *window) {
            uiState = this->uiState();
            QVERIFY(uiState);
            uiState->setActiveSessionId(1);
            QObject::connect(window, &QQuickWindow::afterAnimating, switcher.get(), [&] {
                ++frames;
                uiState->setActiveSessionId(frames % 2 ? m_emptySession : 1);
            });
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_window = m_program.window();
        const QString pages = m_program.waitForPages();
        QVERIFY2(pages.isEmpty(), qPrintable(pages));
        QVERIFY2(frames > 0, "the session was never switched while the pages were made");
        QVERIFY(QuickWaits::framesShown(m_window, 20));
        switcher.reset();
        uiState->setActiveSessionId(1);
        const auto shownInterface = [this] {
            const QQuickItem *label = find("instanceLabel");
            return label ? label->property("text").toString() : QString();
        };
        QTRY_VERIFY(Backend::instance()->sessionInterfaceNames(1).contains(shownInterface()));
    }
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestInterfacePageLayout>(argc, argv);
}

#include "tst_interfacepagelayout.moc"
