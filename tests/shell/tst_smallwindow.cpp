// The root window at the least size it allows and at sizes below the one the pages are laid out at:
// every popup and dialog a user opens fits the window or scrolls inside itself and gives its texts room
// to be read, no control of the view lies under the view's scroll bars, the wheel over a form that
// cannot scroll on moves the view, and a list holding more than it shows shows its scroll bar and goes
// to either end by the wheel.
#include "app/coresettingspages.h"
#include "models/eventlogmodel.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemreach.h"
#include "tests/support/itemsearch.h"
#include "tests/support/listwheel.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QScreen>
#include <QScopeGuard>
#include <QWheelEvent>

namespace {

// The first item below root (visual children too, as delegates have no QObject parent) of that name.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> below{root};
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (item->objectName() == name)
            return item;
        below << item->childItems();
    }
    return nullptr;
}

// The Flickables that hold item and that a user can scroll, innermost first, up to (not including) top.
QList<QQuickItem *> scrollingAround(QQuickItem *item, QQuickItem *top)
{
    QList<QQuickItem *> around;
    for (QQuickItem *up = item->parentItem(); up && up != top; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable") && ItemReach::userScrolls(up))
            around << up;
    }
    return around;
}

// What a user presses in an item: the controls and areas that take the mouse, not the scrolling
// areas that hold them.
QList<QQuickItem *> pressables(QQuickItem *root)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> below = root->childItems();
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
            continue;
        if (item->acceptedMouseButtons() != Qt::NoButton && !item->inherits("QQuickFlickable"))
            found << item;
        below << item->childItems();
    }
    return found;
}

// The texts that show below root, with something to read.
QList<QQuickItem *> shownTexts(QQuickItem *root)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> below = root->childItems();
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (!item->isVisible() || item->opacity() < 0.01)
            continue;
        if ((item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
            && !item->property("text").toString().trimmed().isEmpty())
            found << item;
        below << item->childItems();
    }
    return found;
}

// Why a text of a popup cannot be read where it stands, or nothing: it has less room than a few
// characters (or its whole text, where that is shorter), or it runs past the popup's edges where
// nothing around it cuts it off.
QString whyTextHasNoRoom(QQuickItem *text, QQuickItem *popupItem)
{
    const QFontMetricsF metrics(text->property("font").value<QFont>());
    const qreal fewCharacters = 5 * metrics.averageCharWidth();
    const qreal needed = std::min(text->implicitWidth(), fewCharacters);
    if (text->width() + 0.5 < needed)
        return QStringLiteral("%1 is %2 px wide, too narrow to read (needs %3)")
            .arg(ItemReach::describe(text))
            .arg(text->width())
            .arg(needed);
    // What it paints: its box, or its text where that is larger and not elided.
    QRectF painted(0, 0, std::max(text->width(), text->property("contentWidth").toReal()),
                   std::max(text->height(), text->property("contentHeight").toReal()));
    if (text->property("elide").toInt() != 0)
        painted.setWidth(text->width());
    QRectF shown = text->mapRectToScene(painted);
    for (QQuickItem *around = text->parentItem(); around && around != popupItem; around = around->parentItem()) {
        if (around->clip())
            shown &= QuickWaits::sceneBox(around);
    }
    const QRectF card = QuickWaits::sceneBox(popupItem).adjusted(-0.5, -0.5, 0.5, 0.5);
    if (!shown.isEmpty() && !card.contains(shown)) {
        const auto box = [](const QRectF &r) {
            return QStringLiteral("%1,%2 %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        return QStringLiteral("%1 runs past its card: %2 outside %3").arg(ItemReach::describe(text), box(shown), box(card));
    }
    return {};
}

// The popups a user opens: the page they are opened on, the popup's object name, and the object name
// of what a user presses to open it (empty where the popup is opened as its owner opens it).
struct PopupCase
{
    const char *tag;
    int pageId;
    const char *popupName;
    const char *openerName;
};

const PopupCase popupCases[] = {
    {"File menu", 1, "fileMenu", ""},
    {"View menu", 1, "viewMenu", ""},
    {"Help menu", 1, "helpMenu", ""},
    {"about", 1, "aboutDialog", ""},
    {"welcome", 1, "welcomeDialog", ""},
    {"what's new", 1, "whatsNewDialog", ""},
    {"update available", 1, "updateAvailableDialog", ""},
    {"quit while connected", 1, "aboutToQuitDialog", ""},
    {"quit with changes waiting", 1, "changesWaitingDialog", ""},
    {"recording card", 1, "statsPopup", "indicatorArea"},
    {"interface card", 1, "interfacePopover", "pressArea"},
    {"event log", 1, "eventLogPopup", "eventLogButton"},
    {"stop recording", 1, "stopRecordingDialog", ""},
    {"switch session", 1, "confirmSwitchDialog", ""},
    {"busy active session", 1, "busyActiveSessionDialog", ""},
    {"delete session", 1, "confirmDeleteSessionDialog", ""},
    {"delete active session", 1, "confirmDeleteActiveSessionDialog", ""},
    {"remove interface", 1, "confirmRemoveInterfaceDialog", ""},
    {"notice", 1, "noticeDialog", ""},
    {"dashboard background menu", 2, "backgroundMenu", "backgroundButton"},
    {"dashboard background colour", 2, "colorDialog", ""},
    {"dashboard background image", 2, "imageDialog", ""},
};

// The sizes at which the event log card is given more events than it shows: the least the window
// allows, and one at which the pages are laid out as they are meant to be.
struct ListCase
{
    const char *tag;
    QSize size;
};

const ListCase listCases[] = {
    {"event log card, least size", {300, 300}},
    {"event log card, laid out", {1000, 700}},
};

// The row of a list at that index, once the list has made it.
QQuickItem *rowAt(QQuickItem *list, int index)
{
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

} // namespace

// A popup a test function opened, closed again as the function ends, whether it passed or not.
struct OpenedPopup
{
    OpenedPopup() = default;
    OpenedPopup(const OpenedPopup &) = delete;
    OpenedPopup &operator=(const OpenedPopup &) = delete;
    ~OpenedPopup()
    {
        if (popup)
            QMetaObject::invokeMethod(popup, "close");
    }

    QObject *popup = nullptr;
    // The popup's own item, around its content.
    QQuickItem *item = nullptr;
};

class TestSmallWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void popupsFitTheSmallestWindow_data();
    void popupsFitTheSmallestWindow();
    void popupsStayInsideTheShrinkingWindow_data();
    void popupsStayInsideTheShrinkingWindow();
    void popupTextsHaveRoomInTheSmallestWindow_data();
    void popupTextsHaveRoomInTheSmallestWindow();
    void controlsAtTheViewsEdgeTakePresses_data();
    void controlsAtTheViewsEdgeTakePresses();
    void wheelOverAFormAtItsEndScrollsTheView_data();
    void wheelOverAFormAtItsEndScrollsTheView();
    void aLongNoticeFitsAndIsReadToItsEnd();
    void pagesStandBesideTheViewsScrollBars_data();
    void pagesStandBesideTheViewsScrollBars();
    void listsGoToTheirEndsByTheWheel_data();
    void listsGoToTheirEndsByTheWheel();

private:
    QQuickItem *mainView() const;
    QQuickItem *find(const QString &name) const;
    void showPage(int pageId);
    static void addPopupColumns();
    void judgeControls(QQuickItem *popupItem);
    void openPopup(int pageId, const QString &popupName, const QString &openerName, OpenedPopup *opened);
    void resizeTo(const QSize &size);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
};

void TestSmallWindow::initTestCase()
{
    ProgramWindow::markReturningUser();
    // The settings area shows the pages the program registers.
    registerCoreSettingsPages();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    // The screen's pointer rests off the window at every size the cases give it.
    QCursor::setPos(m_window->screen(), m_window->screen()->geometry().bottomRight());
}

// Each case starts on a window at its least size with the view at its top left corner.
void TestSmallWindow::init()
{
    // What the case before opened has closed, its fading out included, and no toast stands over
    // the view.
    QTRY_VERIFY2(!ItemReach::anyPopupOpen(m_window), "a popup stays open");
    QVERIFY(QuickWaits::framesShown(m_window, 2));
    QObject *toasts = m_window->findChild<QObject *>(QStringLiteral("toastManager"));
    QVERIFY(toasts);
    QTRY_COMPARE_WITH_TIMEOUT(toasts->property("count").toInt(), 0, 30000);
    resizeTo(m_window->minimumSize());
    auto *viewport = find(QStringLiteral("mainViewport"));
    QVERIFY(viewport);
    viewport->setProperty("contentX", 0);
    viewport->setProperty("contentY", 0);
}

QQuickItem *TestSmallWindow::mainView() const
{
    auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// The item of that name that shows, where pages made earlier keep items of the same name.
QQuickItem *TestSmallWindow::find(const QString &name) const
{
    for (QQuickItem *child : m_window->findChildren<QQuickItem *>(name)) {
        if (child->isVisible())
            return child;
    }
    return itemNamed(m_window->contentItem(), name);
}

void TestSmallWindow::showPage(int pageId)
{
    QQuickItem *view = mainView();
    QVERIFY(view);
    QMetaObject::invokeMethod(view, "navigateToPage", Q_ARG(QVariant, pageId));
    QTRY_COMPARE(view->property("currentPageId").toInt(), pageId);
}

void TestSmallWindow::resizeTo(const QSize &size)
{
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // The window's items take the new size a little after the window.
    QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
}

void TestSmallWindow::addPopupColumns()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<QString>("popupName");
    QTest::addColumn<QString>("openerName");
}

void TestSmallWindow::popupsFitTheSmallestWindow_data()
{
    addPopupColumns();
    for (const PopupCase &popup : popupCases)
        QTest::addRow("%s", popup.tag) << popup.pageId << QString::fromLatin1(popup.popupName)
                                       << QString::fromLatin1(popup.openerName);
}

// Opens the popup of that name on the page, by a press on its opener where it has one, and waits
// until it and its own item stand at rest; its picture is left for a look by eye.
void TestSmallWindow::openPopup(int pageId, const QString &popupName, const QString &openerName, OpenedPopup *opened)
{
    QObject *&popup = opened->popup;
    CHECKED(showPage(pageId));
    // The popup of the page on show: pages made earlier keep theirs.
    popup = nullptr;
    for (QObject *candidate : m_window->findChildren<QObject *>(popupName)) {
        auto *owner = qobject_cast<QQuickItem *>(candidate->parent());
        if (!owner || owner->isVisible())
            popup = candidate;
    }
    // A list's row, and so its card, is no object child of the window: it stands beside its opener.
    if (!popup) {
        if (QQuickItem *opener = find(openerName))
            popup = opener->parent()->findChild<QObject *>(popupName);
    }
    QVERIFY2(popup, qPrintable(popupName + QStringLiteral(" was not found")));
    if (!openerName.isEmpty()) {
        QQuickItem *opener = find(openerName);
        QVERIFY(opener);
        TM_WAIT_AT_REST(opener);
        const QString reach = ItemReach::click(opener, Qt::LeftButton, QuickWaits::sceneBox(find(QStringLiteral("mainViewport"))));
        QVERIFY2(reach.isEmpty(), qPrintable(reach));
    } else {
        QMetaObject::invokeMethod(popup, "open");
    }
    QTRY_VERIFY(popup->property("opened").toBool());
    auto *content = qvariant_cast<QQuickItem *>(popup->property("contentItem"));
    QVERIFY(content && content->parentItem());
    opened->item = content->parentItem();
    TM_WAIT_AT_REST(opened->item);
    m_window->grabWindow().save(artefactPath(QStringLiteral("smallest-%1.png").arg(popupName)));
}

// At 300 x 300 each control of an open popup lies in the window, and a press at its centre reaches
// it, once the popup has scrolled it into view where the popup scrolls.
void TestSmallWindow::popupsFitTheSmallestWindow()
{
    QFETCH(int, pageId);
    QFETCH(QString, popupName);
    QFETCH(QString, openerName);
    QCOMPARE(m_window->size(), QSize(300, 300));
    OpenedPopup opened;
    CHECKED(openPopup(pageId, popupName, openerName, &opened));
    CHECKED(judgeControls(opened.item));
}

void TestSmallWindow::popupsStayInsideTheShrinkingWindow_data()
{
    addPopupColumns();
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1000, 700), QSize(300, 300)}) {
        for (const PopupCase &popup : popupCases)
            QTest::addRow("%s, to %dx%d", popup.tag, size.width(), size.height())
                << popup.pageId << QString::fromLatin1(popup.popupName) << QString::fromLatin1(popup.openerName) << size;
    }
}

// A popup opened in a large window and left open while the window is made smaller stands inside the
// window, each control within reach, as if it had been opened there.
void TestSmallWindow::popupsStayInsideTheShrinkingWindow()
{
    QFETCH(int, pageId);
    QFETCH(QString, popupName);
    QFETCH(QString, openerName);
    QFETCH(QSize, size);
    // Large, and off the screen's pointer, which would open the card of what lies under it.
    const QSize large(1500, 950);
    resizeTo(large);
    QVERIFY(!m_window->geometry().contains(QCursor::pos(m_window->screen())));
    OpenedPopup opened;
    CHECKED(openPopup(pageId, popupName, openerName, &opened));
    resizeTo(size);
    TM_WAIT_AT_REST(opened.item);
    m_window->grabWindow().save(artefactPath(QStringLiteral("shrunk-%1-%2.png").arg(popupName).arg(size.width())));
    const QRectF box = QuickWaits::sceneBox(opened.item);
    QVERIFY2(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
             qPrintable(QStringLiteral("the popup stands at %1,%2 %3 x %4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    CHECKED(judgeControls(opened.item));
}

// Each control of the open popup lies in the window, and a press at its centre reaches it, once the
// popup has scrolled it into view where the popup scrolls.
void TestSmallWindow::judgeControls(QQuickItem *popupItem)
{
    const QList<QQuickItem *> controls = pressables(popupItem);
    QVERIFY2(!controls.isEmpty(), "the popup shows nothing to press");
    const QRectF windowArea(QPointF(0, 0), QSizeF(m_window->size()));
    QStringList failures;
    for (QQuickItem *control : controls) {
        QQuickItem *judged = control;
        const QList<QQuickItem *> scrolling = scrollingAround(control, popupItem);
        if (const QString unreached = ItemReach::scrollTo(control); !unreached.isEmpty()) {
            failures << unreached;
            continue;
        }
        // A text longer than its scrolling area is reached where the area shows it.
        if (!scrolling.isEmpty()
            && (control->width() > scrolling.first()->width() || control->height() > scrolling.first()->height()))
            judged = scrolling.first();
        // So is a text longer than the area that clips it, which scrolls it itself.
        for (QQuickItem *around = judged->parentItem(); around && around != popupItem; around = around->parentItem()) {
            if (around->clip() && (judged->width() > around->width() || judged->height() > around->height()))
                judged = around;
        }
        // Where it stands: a control may wait to be enabled.
        const QString failure = ItemReach::whyOutOfPlace(judged, windowArea);
        if (!failure.isEmpty())
            failures << failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 controls out of reach:\n")
                                                .arg(failures.size())
                                                .arg(controls.size())
                                            + failures.join(QLatin1Char('\n'))));
}

void TestSmallWindow::popupTextsHaveRoomInTheSmallestWindow_data()
{
    popupsFitTheSmallestWindow_data();
}

// At 300 x 300 every text of an open popup has room to be read: no column narrower than a few
// characters, no text running past the popup's edges.
void TestSmallWindow::popupTextsHaveRoomInTheSmallestWindow()
{
    QFETCH(int, pageId);
    QFETCH(QString, popupName);
    QFETCH(QString, openerName);
    QCOMPARE(m_window->size(), QSize(300, 300));
    OpenedPopup opened;
    CHECKED(openPopup(pageId, popupName, openerName, &opened));
    QStringList failures;
    const QList<QQuickItem *> texts = shownTexts(opened.item);
    for (QQuickItem *text : texts) {
        const QString failure = whyTextHasNoRoom(text, opened.item);
        if (!failure.isEmpty())
            failures << failure;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 texts cannot be read:\n")
                                                .arg(failures.size())
                                                .arg(texts.size())
                                            + failures.join(QLatin1Char('\n'))));
}

// Sizes below the least size the pages are laid out at: too narrow, too low, or both.
void TestSmallWindow::controlsAtTheViewsEdgeTakePresses_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addRow("least size") << QSize(300, 300);
    QTest::addRow("narrow and low") << QSize(900, 600);
    QTest::addRow("narrow, high enough") << QSize(900, 800);
    QTest::addRow("wide enough, low") << QSize(1200, 500);
}

// The dashboard's edit-mode button stands at the right edge of the view: scrolled to it, a press at
// its middle switches the edit mode, whichever scroll bars the view shows.
void TestSmallWindow::controlsAtTheViewsEdgeTakePresses()
{
    QFETCH(QSize, size);
    resizeTo(size);
    showPage(2);
    QQuickItem *button = find(QStringLiteral("editModeButton"));
    QVERIFY(button);
    TM_WAIT_AT_REST(button);
    QObject *layoutState = qvariant_cast<QObject *>(button->parentItem()->parentItem()->property("layoutState"));
    QVERIFY2(layoutState, "the toolbar's layout state was not found");
    const bool before = layoutState->property("editMode").toBool();
    auto *viewport = find(QStringLiteral("mainViewport"));
    QVERIFY(viewport);
    const QString reach = ItemReach::click(button, Qt::LeftButton, QuickWaits::sceneBox(viewport));
    QVERIFY2(reach.isEmpty(), qPrintable(reach));
    QTRY_VERIFY2(layoutState->property("editMode").toBool() != before, "the press did not switch the edit mode");
    const QString back = ItemReach::click(button, Qt::LeftButton, QuickWaits::sceneBox(viewport));
    QVERIFY2(back.isEmpty(), qPrintable(back));
    QTRY_COMPARE(layoutState->property("editMode").toBool(), before);
}

void TestSmallWindow::wheelOverAFormAtItsEndScrollsTheView_data()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<QString>("formName");
    QTest::addRow("interface form") << 1 << "fieldsListView";
    // A settings view whose content fits scrolls not at all.
    QTest::addRow("settings view") << 5 << "settingsViewScroll";
}

// At the least size a form that has scrolled to its end hands the wheel on to the view, which
// scrolls on the same way.
void TestSmallWindow::wheelOverAFormAtItsEndScrollsTheView()
{
    QFETCH(int, pageId);
    QFETCH(QString, formName);
    showPage(pageId);
    QQuickItem *form = find(formName);
    QVERIFY(form);
    TM_WAIT_AT_REST(form);
    // A scroll view scrolls the Flickable it holds.
    QQuickItem *scrolled = form->inherits("QQuickFlickable") ? form : qvariant_cast<QQuickItem *>(form->property("contentItem"));
    QVERIFY(scrolled && scrolled->inherits("QQuickFlickable"));
    auto *viewport = find(QStringLiteral("mainViewport"));
    QVERIFY(viewport);
    const QString shown = ItemReach::scrollTo(form);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // Down where the view has room below, else up; the user turns the form to its end that way.
    const bool down = viewport->property("contentY").toReal() < viewport->property("contentHeight").toReal() - viewport->height() - 1;
    const QString atEnd = ItemReach::scrollToEnd(scrolled, Qt::Vertical, down ? 1 : -1);
    QVERIFY2(atEnd.isEmpty(), qPrintable(atEnd));
    const std::optional<QPoint> over = ItemReach::pressPoint(form, QRectF(QPointF(0, 0), QSizeF(m_window->size())));
    QVERIFY2(over, "the form does not show");
    const QPoint at = *over;
    const qreal before = viewport->property("contentY").toReal();
    // The page shown before may still fade out over the form.
    QQuickItem *under = nullptr;
    const auto overForm = [&] {
        under = ItemReach::pressTargetAt(m_window->contentItem(), at);
        for (QQuickItem *up = under; up; up = up->parentItem()) {
            if (up == form)
                return true;
        }
        return false;
    };
    QTRY_VERIFY2(overForm(), qPrintable(QStringLiteral("the pointer is over %1, not the form")
                                            .arg(under ? ItemReach::nameOf(under) : QStringLiteral("nothing"))));
    QWheelEvent wheel(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_window, &wheel);
    QTRY_VERIFY2(down ? viewport->property("contentY").toReal() > before
                      : viewport->property("contentY").toReal() < before,
                 "the view did not scroll");
}

// A notice longer than the window has room for, as a device's or the database's text can be: at the
// least size the dialog keeps to the room the window leaves a dialog, its button in reach, and the
// wheel over its text brings the text's last line into view.
void TestSmallWindow::aLongNoticeFitsAndIsReadToItsEnd()
{
    showPage(1);
    QObject *dialog = nullptr;
    for (QObject *candidate : m_window->findChildren<QObject *>(QStringLiteral("noticeDialog"))) {
        auto *owner = qobject_cast<QQuickItem *>(candidate->parent());
        if (!owner || owner->isVisible())
            dialog = candidate;
    }
    QVERIFY(dialog);
    QStringList lines;
    for (int line = 1; line <= 40; ++line)
        lines << QStringLiteral("Line %1 of what the device said.").arg(line);
    QVERIFY(QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QStringLiteral("A long notice")),
                                      Q_ARG(QVariant, lines.join(QLatin1Char('\n')))));
    const auto closeDialog = qScopeGuard([dialog] { QMetaObject::invokeMethod(dialog, "close"); });
    QTRY_VERIFY(dialog->property("opened").toBool());
    auto *content = qvariant_cast<QQuickItem *>(dialog->property("contentItem"));
    QVERIFY(content && content->parentItem());
    QQuickItem *popupItem = content->parentItem();
    TM_WAIT_AT_REST(popupItem);
    // The room a dialog keeps to: 16 px from the window's sides, 32 px from its top and bottom.
    const QRectF windowArea(QPointF(0, 0), QSizeF(m_window->size()));
    const QRectF room = windowArea.adjusted(16, 32, -16, -32);
    const QRectF box = QuickWaits::sceneBox(popupItem);
    QVERIFY2(room.adjusted(-1, -1, 1, 1).contains(box),
             qPrintable(QStringLiteral("the dialog at %1,%2 %3 x %4 reaches past its room in the window, %5,%6 %7 x %8")
                            .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                            .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height())));
    QQuickItem *okButton = ItemSearch::firstWhere(popupItem, [](QQuickItem *item) {
        return item->inherits("QQuickAbstractButton") && item->isVisible()
            && item->property("text").toString().compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0;
    });
    QVERIFY2(okButton, "the dialog has no OK button");
    const QString buttonReach = ItemReach::whyOutOfReach(okButton, windowArea);
    QVERIFY2(buttonReach.isEmpty(), qPrintable(buttonReach));

    QQuickItem *text = itemNamed(popupItem, QStringLiteral("dialogText"));
    QVERIFY(text);
    // Where the text shows: inside what holds it, clear of the dialog's button row.
    const auto shown = [&] {
        QRectF part = QuickWaits::sceneBox(text) & windowArea;
        for (QQuickItem *around = text->parentItem(); around && around != popupItem; around = around->parentItem()) {
            if (around->clip())
                part &= QuickWaits::sceneBox(around);
        }
        if (QQuickItem *footer = qvariant_cast<QQuickItem *>(dialog->property("footer")); footer && footer->isVisible())
            part.setBottom(std::min(part.bottom(), QuickWaits::sceneBox(footer).top()));
        return part;
    };
    // The user turns the wheel over the text until it goes no further.
    QList<QQuickItem *> scrolling = scrollingAround(text, popupItem);
    for (QQuickItem *area : std::as_const(scrolling)) {
        const QString atEnd = ItemReach::scrollToEnd(area);
        QVERIFY2(atEnd.isEmpty(), qPrintable(atEnd));
    }
    const QRectF seen = shown();
    QVERIFY2(!seen.isEmpty() && seen.bottom() >= QuickWaits::sceneBox(text).bottom() - 1,
             qPrintable(QStringLiteral("the text's last line at %1 stays out of sight: the dialog shows %2")
                            .arg(QuickWaits::sceneBox(text).bottom())
                            .arg(seen.isEmpty() ? QStringLiteral("none of it")
                                                : QStringLiteral("it down to %1").arg(seen.bottom()))));
}

void TestSmallWindow::pagesStandBesideTheViewsScrollBars_data()
{
    controlsAtTheViewsEdgeTakePresses_data();
}

// Below the least size the pages are laid out at, the view scrolls only the ways the window is too
// small for, and lays its pages out beside its scroll bars: scrolled to its far end both ways, no part
// of the page lies under a bar.
void TestSmallWindow::pagesStandBesideTheViewsScrollBars()
{
    QFETCH(QSize, size);
    resizeTo(size);
    showPage(2);
    auto *viewport = find(QStringLiteral("mainViewport"));
    auto *page = find(QStringLiteral("mainLoader"));
    auto *vertical = find(QStringLiteral("mainViewportVerticalBar"));
    auto *horizontal = find(QStringLiteral("mainViewportHorizontalBar"));
    QVERIFY(viewport && page && vertical && horizontal);
    QObject *constants = m_program.singleton("imports.utils", "Constants");
    QVERIFY(constants);
    TM_WAIT_AT_REST(page);
    const bool wideEnough = size.width() >= constants->property("leastWindowWidth").toInt();
    const bool highEnough = size.height() >= constants->property("leastWindowHeight").toInt();
    QCOMPARE(ItemReach::shown(horizontal), !wideEnough);
    QCOMPARE(ItemReach::shown(vertical), !highEnough);
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        const QString atEnd = ItemReach::scrollToEnd(viewport, orientation);
        QVERIFY2(atEnd.isEmpty(), qPrintable(atEnd));
    }
    const QRectF laidOut = QuickWaits::sceneBox(page);
    for (QQuickItem *bar : {vertical, horizontal}) {
        if (!ItemReach::shown(bar))
            continue;
        const QRectF strip = QuickWaits::sceneBox(bar);
        QVERIFY2(!laidOut.intersects(strip.adjusted(0.5, 0.5, -0.5, -0.5)),
                 qPrintable(QStringLiteral("the page at %1,%2 %3 x %4 lies under %5 at %6,%7 %8 x %9")
                                .arg(laidOut.x()).arg(laidOut.y()).arg(laidOut.width()).arg(laidOut.height())
                                .arg(ItemReach::describe(bar))
                                .arg(strip.x()).arg(strip.y()).arg(strip.width()).arg(strip.height())));
    }
}

void TestSmallWindow::listsGoToTheirEndsByTheWheel_data()
{
    QTest::addColumn<QSize>("size");
    for (const ListCase &list : listCases)
        QTest::addRow("%s", list.tag) << list.size;
}

// The event log card holding more events than it shows (sixty) shows its scroll bar while it rests,
// and notch after notch of the mouse wheel over it brings its first event into view whole, and then
// its last.
void TestSmallWindow::listsGoToTheirEndsByTheWheel()
{
    QFETCH(QSize, size);
    EventLogModel *eventLog = EventLogModel::instance();
    QVERIFY(eventLog);
    while (eventLog->count() < 60)
        eventLog->log(QStringLiteral("Test"), QStringLiteral("Event %1 of the list").arg(eventLog->count() + 1), 0);
    resizeTo(size);

    OpenedPopup opened;
    CHECKED(openPopup(1, QStringLiteral("eventLogPopup"), QStringLiteral("eventLogButton"), &opened));
    QQuickItem *list = itemNamed(opened.item, QStringLiteral("eventList"));
    QVERIFY2(list, "the event list was not found");
    TM_WAIT_AT_REST(list);
    QQuickItem *bar = itemNamed(list, QStringLiteral("eventScrollBar"));
    // The pointer rests over the list, as a user's does to turn the wheel.
    QTest::mouseMove(m_window, QuickWaits::sceneBox(list).center().toPoint());

    const auto atRest = [list] { return ListWheel::atRest(list, 60000); };
    const auto first = [list] { return rowAt(list, 0); };
    const auto last = [list] { return rowAt(list, list->property("count").toInt() - 1); };
    QVERIFY(atRest());
    // Towards the end the list does not stand at first, then back.
    const bool atItsEnd = ListWheel::shownWholeIn(last(), list);
    QString failure = atItsEnd ? ListWheel::toTheEnd(list, bar, first, atRest, ListWheel::Towards::Start)
                               : ListWheel::toTheEnd(list, bar, last, atRest);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = atItsEnd ? ListWheel::toTheEnd(list, bar, last, atRest)
                       : ListWheel::toTheEnd(list, bar, first, atRest, ListWheel::Towards::Start);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestSmallWindow>(argc, argv);
}

#include "tst_smallwindow.moc"
