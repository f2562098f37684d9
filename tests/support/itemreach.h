// Whether a user can reach an item of a window with the pointer, by one rule for the window tests
// and the random user: the item shows whole inside the area the user sees (the window, or a part of
// it such as the window less its status bar), no clipping item around it cuts it, a press at its
// middle (along a scroll bar, anywhere along it) goes to it rather than to an item stacked above it,
// and it is enabled. A part scrolled out
// of a list or a scrolling panel counts as reached, since the user scrolls to it; a part past the end
// of what such a list or panel scrolls does not. A list the user scrolls takes drags and the wheel,
// or shows a scroll bar the user can move (enabled, with something to scroll, itself within reach);
// one that only the program moves cuts what lies past its edges. An open popup or a toast over the
// item does not count either: the user closes it or waits for it to go.
// The user scrolls to an item with the pointer, as a user does (`scrollTo`, `click`): the wheel turned
// over each list around it, the outer ones first where the list itself lies out of sight, or a
// scroll bar dragged where a list moves sideways only by its bar. A list with more than it shows that
// the wheel over it does not move is out of the user's reach; one that a popup or another item
// stands over is not scrolled, and the rule judges what stands over the item.
#pragma once

#include "tests/support/quickwaits.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ItemReach {

inline bool inherits(const QObject *object, const char *className)
{
    return object->inherits(className);
}

/// "TmButton" for "TmButton_QMLTYPE_42", the C++ class name for the rest.
inline QString typeName(const QObject *object)
{
    static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    return QString::fromLatin1(object->metaObject()->className()).remove(qmlSuffix);
}

/// The item's object name, or its class where it has none.
inline QString nameOf(const QQuickItem *item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

/// A short name for a report: type, object name and text where there are, and where there is no
/// object name the nearest named item around it.
inline QString describe(const QQuickItem *item)
{
    if (!item)
        return QStringLiteral("(gone)");
    QString text = typeName(item);
    if (!item->objectName().isEmpty())
        text += QStringLiteral(" #") + item->objectName();
    const QVariant label = item->property("text");
    if (label.isValid() && !label.toString().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(label.toString().left(40).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    if (item->objectName().isEmpty()) {
        for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
            if (!around->objectName().isEmpty()) {
                text += QStringLiteral(" in %1 #%2").arg(typeName(around), around->objectName());
                break;
            }
        }
    }
    return text;
}

inline bool hasEnabledPointerHandler(const QQuickItem *item)
{
    for (const QObject *child : item->children()) {
        if ((inherits(child, "QQuickTapHandler") || inherits(child, "QQuickDragHandler"))
            && child->property("enabled").toBool())
            return true;
    }
    return false;
}

/// Shown with all the items around it, and not faded out.
inline bool shown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 0.01)
            return false;
    }
    return true;
}

/// A popup's own item: it stands in the overlay and its QObject parent is the popup.
inline bool isPopupItem(const QQuickItem *item)
{
    return inherits(item, "QQuickPopupItem");
}

/// Whether a popup (a menu, a combo box's list, a card, a dialog) stands open in the window.
inline bool anyPopupOpen(QQuickWindow *window)
{
    for (QQuickItem *layer : window->contentItem()->childItems()) {
        if (!inherits(layer, "QQuickOverlay"))
            continue;
        for (QQuickItem *popup : layer->childItems()) {
            if (popup->isVisible() && isPopupItem(popup))
                return true;
        }
    }
    return false;
}

/// The directions in which a Flickable has more content than room and moves it, so that the user
/// can scroll it. A list scrolls only along its rows, also where its rows stand taller than it (a
/// tab bar's).
inline Qt::Orientations scrollDirections(const QQuickItem *flickable)
{
    // Flickable.HorizontalFlick and VerticalFlick; AutoFlickDirection (0) and AutoFlickIfNeeded
    // (0xc) move the content wherever there is more of it than room.
    int direction = flickable->property("flickableDirection").toInt();
    if (inherits(flickable, "QQuickListView"))
        direction = flickable->property("orientation").toInt() == Qt::Horizontal ? 0x1 : 0x2;
    const bool either = direction == 0 || direction == 0xc;
    Qt::Orientations directions;
    if ((either || (direction & 0x1)) && flickable->property("contentWidth").toReal() > flickable->width() + 1)
        directions |= Qt::Horizontal;
    if ((either || (direction & 0x2)) && flickable->property("contentHeight").toReal() > flickable->height() + 1)
        directions |= Qt::Vertical;
    return directions;
}

inline bool scrolls(const QQuickItem *flickable)
{
    return scrollDirections(flickable) != Qt::Orientations();
}

/// Whether the Flickable's content holds the item: a scroll bar or a handler of the Flickable's own
/// stands beside its content and does not move with it.
inline bool inContentOf(const QQuickItem *flickable, const QQuickItem *item)
{
    auto *content = qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
    return content && content->isAncestorOf(item);
}

/// The scroll bars of a Flickable: those it holds itself, and those of the scroll view whose content
/// it is.
inline QList<QQuickItem *> scrollBarsOf(const QQuickItem *flickable)
{
    QList<QQuickItem *> bars = flickable->childItems();
    QQuickItem *view = flickable->parentItem();
    if (view && inherits(view, "QQuickScrollView") && qvariant_cast<QQuickItem *>(view->property("contentItem")) == flickable)
        bars << view->childItems();
    bars.removeIf([](const QQuickItem *child) { return !inherits(child, "QQuickScrollBar"); });
    return bars;
}

/// The whole window the item stands in, in scene coordinates.
inline QRectF windowArea(const QQuickItem *item)
{
    return item && item->window() ? QRectF(0, 0, item->window()->width(), item->window()->height()) : QRectF();
}

inline bool userMoves(QQuickItem *bar);

/// The directions in which a user scrolls the Flickable: where it has more content than room, by drags
/// and the wheel where it takes them, else only along a scroll bar the user can move. One that only
/// the program moves holds its content as any item that clips does: what lies past its edges is out
/// of the user's reach.
inline Qt::Orientations userScrollDirections(const QQuickItem *flickable)
{
    const Qt::Orientations directions = scrollDirections(flickable);
    if (!directions || (flickable->property("interactive").toBool() && flickable->isEnabled()))
        return directions;
    Qt::Orientations alongBars;
    for (QQuickItem *bar : scrollBarsOf(flickable)) {
        if (userMoves(bar))
            alongBars |= Qt::Orientation(bar->property("orientation").toInt());
    }
    return directions & alongBars;
}

inline bool userScrolls(const QQuickItem *flickable)
{
    return userScrollDirections(flickable) != Qt::Orientations();
}

/// All that scrolling a Flickable can bring into its view, in scene coordinates: its content, and
/// the view's own room where the content is smaller.
inline QRectF scrollableBox(const QQuickItem *flickable)
{
    auto *content = qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
    if (!content)
        return QuickWaits::sceneBox(flickable);
    return content->mapRectToScene(QRectF(flickable->property("originX").toReal(), flickable->property("originY").toReal(),
                                          std::max(flickable->property("contentWidth").toReal(), flickable->width()),
                                          std::max(flickable->property("contentHeight").toReal(), flickable->height())));
}

/// The item that a press at this point of the scene goes to, below `item`: the topmost one that takes
/// presses there, as the window finds it (children above their parent, later siblings and higher z
/// above earlier ones; nothing outside an item that clips). The control meant, where one is, counts
/// also where it takes presses only by a pointer handler, and as enabled, as do the items around
/// it: where it stands is judged, also while it waits to be enabled. A text takes presses only for
/// its links.
inline QQuickItem *pressTargetAt(QQuickItem *item, const QPointF &scenePoint, const QQuickItem *control = nullptr)
{
    if (!item->isVisible() || item->opacity() < 0.01)
        return nullptr;
    if (!item->isEnabled() && (!control || (item != control && !item->isAncestorOf(control))))
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = QRectF(0, 0, item->width(), item->height()).contains(local);
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem *taker = pressTargetAt(*child, scenePoint, control))
            return taker;
    }
    if (!inside || (inherits(item, "QQuickText") && !item->property("text").toString().contains(QLatin1String("href"))))
        return nullptr;
    // A pointer handler alone lets the press go on to what lies below until it takes it over: only
    // the control's own counts. The press is one of a button the control takes (a right click for
    // a context menu's area).
    const Qt::MouseButtons buttons = control && control->acceptedMouseButtons() ? control->acceptedMouseButtons() : Qt::LeftButton;
    return (item->acceptedMouseButtons() & buttons) || (item == control && hasEnabledPointerHandler(item)) ? item : nullptr;
}

namespace detail {

inline QString placed(const QQuickItem *item, const QRectF &box)
{
    return QStringLiteral("%1 at %2,%3 %4 x %5").arg(describe(item)).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// What the rule finds of an item: why it is out of reach (empty where it is not), and, where some of
// it shows, the middle of what shows, where the user presses it.
struct Judgement
{
    QString why;
    std::optional<QPointF> middle;
};

// A scroll bar takes a press anywhere along its track, where its handle may stand: any point along it
// will do, not only its middle.
inline Judgement judge(QQuickItem *item, const QRectF &area)
{
    Judgement judgement;
    if (!item || !shown(item))
        return judgement;
    const QRectF box = QuickWaits::sceneBox(item);
    // A pixel of rounding on each side.
    const auto holds = [](const QRectF &outer, const QRectF &inner) { return outer.adjusted(-1, -1, 1, 1).contains(inner); };
    QRectF inView = box; // what the lists and panels around it let be seen at their present scroll
    QRectF seen = box & area;
    // Where the item comes to stand once the lists inside the one judged are scrolled to it: inside
    // each of them.
    QRectF scrolledTo = box;
    const QQuickItem *cutBy = nullptr;
    for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        const QRectF aroundBox = QuickWaits::sceneBox(around);
        // Also where the list draws past its edges and an item around it does the cutting (a tab
        // bar's strip). A list that only the program scrolls cuts as it clips, below.
        const Qt::Orientations byUser = inherits(around, "QQuickFlickable") && inContentOf(around, item)
            ? userScrollDirections(around) : Qt::Orientations();
        if (byUser || (inherits(around, "QQuickFlickable") && inContentOf(around, item) && around->clip() && !scrolls(around))) {
            // Along the directions the user scrolls it, all it scrolls; across them, what it shows.
            QRectF reach = scrollableBox(around);
            if (!(byUser & Qt::Horizontal)) {
                reach.setLeft(aroundBox.left());
                reach.setRight(aroundBox.right());
            }
            if (!(byUser & Qt::Vertical)) {
                reach.setTop(aroundBox.top());
                reach.setBottom(aroundBox.bottom());
            }
            if (!holds(reach, scrolledTo)) {
                judgement.why = QStringLiteral("%1 lies past the end of what %2 scrolls").arg(placed(item, box), placed(around, reach));
                return judgement;
            }
            inView &= aroundBox;
            if (byUser) {
                const QRectF within = scrolledTo & aroundBox;
                scrolledTo = within.width() >= 1 && within.height() >= 1 ? within : aroundBox;
            }
        }
        if (!around->clip())
            continue;
        if (!cutBy && !(seen & aroundBox).contains(seen))
            cutBy = around;
        seen &= aroundBox;
    }
    if (inView.width() < 2 || inView.height() < 2)
        return judgement;
    if (!holds(seen, inView)) {
        if (!holds(area, inView))
            judgement.why = QStringLiteral("%1 lies outside %2,%3 %4 x %5")
                                .arg(placed(item, box)).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        else
            judgement.why = QStringLiteral("%1 is cut off by %2").arg(placed(item, box), describe(cutBy));
        return judgement;
    }
    const QRectF part = seen & inView;
    QList<QPointF> points{part.center()};
    if (inherits(item, "QQuickScrollBar")) {
        for (const qreal at : {0.25, 0.75, 0.1, 0.9})
            points << (part.width() > part.height() ? QPointF(part.left() + part.width() * at, part.center().y())
                                                    : QPointF(part.center().x(), part.top() + part.height() * at));
    }
    QQuickItem *firstTaker = nullptr;
    for (const QPointF &point : std::as_const(points)) {
        QQuickItem *taker = pressTargetAt(item->window()->contentItem(), point, item);
        bool reached = !taker || taker == item || item->isAncestorOf(taker);
        for (QQuickItem *over = taker; over && !reached; over = over->parentItem()) {
            reached = inherits(over, "QQuickOverlay") || (isPopupItem(over) && !over->isAncestorOf(item))
                || over->objectName() == QLatin1String("toastManager");
        }
        if (reached) {
            judgement.middle = point;
            return judgement;
        }
        if (!firstTaker)
            firstTaker = taker;
    }
    judgement.middle = points.constFirst();
    judgement.why = QStringLiteral("%1 lies under %2 at %3,%4")
                        .arg(describe(item), describe(firstTaker))
                        .arg(qRound(points.constFirst().x()))
                        .arg(qRound(points.constFirst().y()));
    return judgement;
}

} // namespace detail

/// Whether a user can move the scroll bar: it shows, is enabled and takes the pointer, has content
/// out of view to move to, and lies within reach itself, a press somewhere along it going to it.
inline bool userMoves(QQuickItem *bar)
{
    return shown(bar) && bar->isEnabled() && bar->property("interactive").toBool() && bar->property("size").toReal() < 1
        && detail::judge(bar, windowArea(bar)).why.isEmpty();
}

/// Empty where the shown item stands within a user's reach inside area (scene coordinates), enabled
/// or not (a control that waits to be enabled is judged where it stands), else why not: it lies (in
/// part) outside the area, past the end of what a list or panel around it scrolls, or cut off by what
/// holds it, or another item takes the press at its middle.
inline QString whyOutOfPlace(QQuickItem *item, const QRectF &area)
{
    return detail::judge(item, area).why;
}

/// Empty when a user can press the shown item within area (scene coordinates) now, else why not: it
/// is out of place as above, or it is disabled, itself or with what holds it.
inline QString whyOutOfReach(QQuickItem *item, const QRectF &area)
{
    if (QString why = whyOutOfPlace(item, area); !why.isEmpty())
        return why;
    if (item && shown(item) && !item->isEnabled())
        return QStringLiteral("%1 is disabled").arg(describe(item));
    return {};
}

/// As above, within the whole window.
inline QString whyOutOfReach(QQuickItem *item)
{
    if (!item || !item->window())
        return {};
    return whyOutOfReach(item, windowArea(item));
}

/// Where a user presses the item within area: the middle of what shows of it; none where nothing
/// of it shows.
inline std::optional<QPoint> pressPoint(QQuickItem *item, const QRectF &area)
{
    const std::optional<QPointF> middle = detail::judge(item, area).middle;
    if (!middle)
        return std::nullopt;
    return QPoint(int(std::floor(middle->x())), int(std::floor(middle->y())));
}

inline QString scrollTo(QQuickItem *item);

namespace detail {

inline QString scrollTo(QQuickItem *item, bool *deferred);

inline qreal along(const QPointF &point, Qt::Orientation orientation)
{
    return orientation == Qt::Vertical ? point.y() : point.x();
}

// How far the content is to move along the orientation (towards its end where positive) for the
// item to show within the view: none where it shows whole there, or covers it where it is longer.
inline qreal shortfall(const QRectF &item, const QRectF &view, Qt::Orientation orientation)
{
    const qreal start = along(item.topLeft(), orientation);
    const qreal end = along(item.bottomRight(), orientation);
    const qreal viewStart = along(view.topLeft(), orientation);
    const qreal viewEnd = along(view.bottomRight(), orientation);
    // A pixel of rounding.
    if (end - start <= viewEnd - viewStart + 1) {
        if (start < viewStart - 1)
            return start - viewStart;
        return end > viewEnd + 1 ? end - viewEnd : 0;
    }
    if (start > viewStart + 1)
        return start - viewStart;
    return end < viewEnd - 1 ? end - viewEnd : 0;
}

inline qreal position(const QQuickItem *flickable, Qt::Orientation orientation)
{
    return flickable->property(orientation == Qt::Vertical ? "contentY" : "contentX").toReal();
}

// Whether the Flickable stands at its end that way (towards its end where positive).
inline bool atEnd(const QQuickItem *flickable, Qt::Orientation orientation, int towards)
{
    const bool vertical = orientation == Qt::Vertical;
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal room = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal()
        - (vertical ? flickable->height() : flickable->width());
    const qreal now = position(flickable, orientation);
    return towards > 0 ? now >= origin + room - 0.5 : now <= origin + 0.5;
}

// What the window shows of the item: its box within the window and every clipping item around it.
inline QRectF shownPart(const QQuickItem *item)
{
    QRectF part = QuickWaits::sceneBox(item) & windowArea(item);
    for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        if (around->clip())
            part &= QuickWaits::sceneBox(around);
    }
    return part;
}

// What the Flickable shows its content in: its box less the strips its scroll bars cover.
inline QRectF viewBox(const QQuickItem *flickable)
{
    QRectF view = QuickWaits::sceneBox(flickable);
    for (const QQuickItem *bar : scrollBarsOf(flickable)) {
        if (!shown(bar))
            continue;
        const QRectF strip = QuickWaits::sceneBox(bar);
        if (bar->property("orientation").toInt() == Qt::Vertical) {
            if (strip.center().x() > view.center().x())
                view.setRight(std::min(view.right(), strip.left()));
            else
                view.setLeft(std::max(view.left(), strip.right()));
        } else if (strip.center().y() > view.center().y()) {
            view.setBottom(std::min(view.bottom(), strip.top()));
        } else {
            view.setTop(std::max(view.top(), strip.bottom()));
        }
    }
    return view;
}

// Waits until the lists the pointer moved have come to rest, their frames drawn; the limit only
// guards against a hang.
inline void waitUntilStill(const QList<QPointer<QQuickItem>> &lists)
{
    QQuickWindow *window = nullptr;
    for (const QPointer<QQuickItem> &list : lists)
        window = window ? window : (list ? list->window() : nullptr);
    if (!window)
        return;
    const QPointer<QQuickWindow> alive = window;
    QuickWaits::framesShown(window, 2);
    (void)QTest::qWaitFor(
        [&] {
            if (!alive)
                return true;
            alive->update();
            return std::none_of(lists.cbegin(), lists.cend(), [](const QPointer<QQuickItem> &list) {
                return list && (list->property("moving").toBool() || list->property("flicking").toBool());
            });
        },
        30000);
    if (alive)
        QuickWaits::framesShown(alive, 1);
}

// Whether a wheel handler of the item's own takes the turns over it and keeps them (a graph's zoom,
// a strip that slides sideways): one that hands them on where its view cannot scroll further
// (WheelPassOn) keeps none.
inline bool keepsTheWheel(const QQuickItem *item)
{
    const QObjectList children = item->children();
    return std::any_of(children.cbegin(), children.cend(), [](const QObject *child) {
        return inherits(child, "QQuickWheelHandler") && child->property("enabled").toBool()
            && typeName(child) != QLatin1String("WheelPassOn");
    });
}

// Whether a list hands the turns of the wheel it cannot use on to the view around it (WheelPassOn,
// on the list, its content or the scroll view whose content it is).
inline bool handsOnTheWheel(const QQuickItem *flickable)
{
    QList<const QQuickItem *> holders{flickable, qvariant_cast<QQuickItem *>(flickable->property("contentItem"))};
    if (QQuickItem *view = flickable->parentItem(); view && inherits(view, "QQuickScrollView"))
        holders << view;
    return std::any_of(holders.cbegin(), holders.cend(), [](const QQuickItem *holder) {
        if (!holder)
            return false;
        const QObjectList children = holder->children();
        return std::any_of(children.cbegin(), children.cend(), [](const QObject *child) {
            return typeName(child) == QLatin1String("WheelPassOn") && child->property("enabled").toBool();
        });
    });
}

// The lists inside the Flickable that scroll along the orientation and stand under the point.
inline QList<QPointer<QQuickItem>> listsUnder(QQuickItem *flickable, const QPointF &point, Qt::Orientation orientation)
{
    QList<QPointer<QQuickItem>> found;
    QList<QQuickItem *> below{qvariant_cast<QQuickItem *>(flickable->property("contentItem"))};
    while (!below.isEmpty()) {
        QQuickItem *inner = below.takeFirst();
        if (!inner || !inner->isVisible() || !QuickWaits::sceneBox(inner).contains(point))
            continue;
        if (inherits(inner, "QQuickFlickable") && (scrollDirections(inner) & orientation))
            found << inner;
        below << inner->childItems();
    }
    return found;
}

// Whether something other than the Flickable and what it holds stands over the point and takes the
// pointer there: an open popup (a menu, a card, a dialog or the dimming under a modal one), or a page
// coming in over one going: a turn of the wheel there goes to it.
inline bool coveredAt(QQuickItem *flickable, const QPointF &point)
{
    QQuickItem *taker = pressTargetAt(flickable->window()->contentItem(), point);
    return taker && taker != flickable && !flickable->isAncestorOf(taker) && !taker->isAncestorOf(flickable);
}

// Points of what the window shows of the Flickable where a user turns the wheel to scroll it along
// the orientation, the best first: those over nothing inside it that scrolls that way, then those
// over a list inside it that hands the wheel on once it stands at its end (a list does; a scroll
// view keeps every turn over it unless it hands it on, WheelPassOn). None over what keeps the
// wheel: a control that takes it, a scroll view that keeps it, a zoom; none where something else
// stands over the list (`coveredAt`). `underPopups` tells where something else stands over every
// point that would do.
inline QList<QPointF> wheelPoints(QQuickItem *flickable, Qt::Orientation orientation, QString *keptBy = nullptr,
                                  bool *underPopups = nullptr)
{
    if (underPopups)
        *underPopups = false;
    const QRectF part = shownPart(flickable);
    if (part.width() < 2 || part.height() < 2)
        return {};
    QList<QRectF> keepers;
    QList<QRectF> passers;
    // The handlers of its content item are the Flickable's own.
    auto *content = qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
    QList<QQuickItem *> below = content ? content->childItems() : QList<QQuickItem *>();
    while (!below.isEmpty()) {
        QQuickItem *inner = below.takeFirst();
        if (!inner || !inner->isVisible())
            continue;
        if (inherits(inner, "QQuickScrollView") && inner->property("wheelEnabled").toBool()) {
            auto *held = qvariant_cast<QQuickItem *>(inner->property("contentItem"));
            if (held && handsOnTheWheel(held)) {
                passers << QuickWaits::sceneBox(inner);
                continue;
            }
        }
        if (inner->property("wheelEnabled").toBool() || keepsTheWheel(inner)) {
            if (keptBy && keptBy->isEmpty() && QuickWaits::sceneBox(inner).intersects(part))
                *keptBy = describe(inner);
            keepers << QuickWaits::sceneBox(inner);
            continue;
        }
        if (inherits(inner, "QQuickFlickable") && (scrollDirections(inner) & orientation) && inner->property("interactive").toBool())
            passers << QuickWaits::sceneBox(inner);
        below << inner->childItems();
    }
    const auto over = [](const QList<QRectF> &boxes, const QPointF &point) {
        return std::any_of(boxes.cbegin(), boxes.cend(), [&point](const QRectF &box) { return box.contains(point); });
    };
    QList<QPointF> clear;
    QList<QPointF> passing;
    int covered = 0;
    for (const qreal y : {0.5, 0.3, 0.7, 0.1, 0.9}) {
        for (const qreal x : {0.5, 0.3, 0.7, 0.1, 0.9}) {
            const QPointF point(part.left() + part.width() * x, part.top() + part.height() * y);
            if (over(keepers, point))
                continue;
            if (coveredAt(flickable, point)) {
                ++covered;
                continue;
            }
            (over(passers, point) ? passing : clear) << point;
        }
    }
    if (underPopups)
        *underPopups = covered > 0 && clear.isEmpty() && passing.isEmpty();
    return clear + passing;
}

// One turn of the wheel at a point of the window along the orientation, in eighths of a degree (120
// a notch), towards the start of what scrolls where positive, as a wheel turned up.
inline void turnWheel(QQuickWindow *window, const QPointF &at, Qt::Orientation orientation, int units,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Each turn a tenth of a second after the event before, on the clock of the test library's
    // mouse events: a list takes the speed of the wheel from the times of its events, and ignores a
    // turn that comes no later than the event before.
    QTest::lastMouseTimestamp += 100;
    const QPoint angle = orientation == Qt::Vertical ? QPoint(0, units) : QPoint(units, 0);
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    wheel.setTimestamp(ulong(QTest::lastMouseTimestamp));
    QGuiApplication::sendEvent(window, &wheel);
}

// Drags the scroll bar's handle as far along it as moves the content by `pixels` (towards its end
// where positive).
inline void dragBar(QQuickItem *flickable, QQuickItem *bar, Qt::Orientation orientation, qreal pixels)
{
    QQuickWindow *window = bar->window();
    auto *handle = qvariant_cast<QQuickItem *>(bar->property("contentItem"));
    const QRectF box = handle && handle->width() >= 2 && handle->height() >= 2 ? QuickWaits::sceneBox(handle)
                                                                              : QuickWaits::sceneBox(bar);
    const bool vertical = orientation == Qt::Vertical;
    const qreal content = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal();
    const qreal track = vertical ? bar->height() : bar->width();
    qreal step = content > 0 ? pixels * track / content : 0;
    step = step < 0 ? std::min(step, qreal(-1)) : std::max(step, qreal(1));
    // Where the handle takes the press: a handle may stand partly under what lies over the bar.
    QPointF from = box.center();
    for (const qreal at : {0.5, 0.25, 0.75}) {
        const QPointF point = vertical ? QPointF(box.center().x(), box.top() + box.height() * at)
                                       : QPointF(box.left() + box.width() * at, box.center().y());
        QQuickItem *taker = pressTargetAt(window->contentItem(), point, bar);
        if (taker == bar || bar->isAncestorOf(taker)) {
            from = point;
            break;
        }
    }
    const QPointF to = from + (vertical ? QPointF(0, step) : QPointF(step, 0));
    const QPointer<QQuickWindow> alive = window;
    QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
    for (int i = 1; i <= 4 && alive; ++i)
        QTest::mouseMove(window, (from + (to - from) * i / 4).toPoint());
    if (alive)
        QTest::mouseRelease(window, Qt::LeftButton, {}, to.toPoint());
}

// Turns the wheel over the Flickable along the orientation (towards its end where `towards` is
// positive), at the first of the points that moves it: at a point over a list inside it that hands
// the wheel on, the turns move that list to its end first. Sideways the wheel is turned sideways (a
// tilting wheel, a touchpad) or up and down with Shift held. Whether the Flickable moved; the point
// that moved it comes first after.
inline bool turnWheelOver(const QPointer<QQuickItem> &flickable, QList<QPointF> &points, Qt::Orientation orientation,
                          int towards, int units)
{
    const qreal before = position(flickable, orientation);
    const auto moved = [&] { return !flickable || std::abs(position(flickable, orientation) - before) > 0.01; };
    const QList<bool> ways = orientation == Qt::Horizontal ? QList<bool>{false, true} : QList<bool>{false};
    while (!points.isEmpty()) {
        const QPointF at = points.constFirst();
        const QList<QPointer<QQuickItem>> inner = listsUnder(flickable, at, orientation);
        for (const bool shifted : ways) {
            // A list inside at its far end already hands the turns on at once.
            for (int turn = 0; turn < 40 && flickable; ++turn) {
                QList<qreal> innerBefore;
                for (const QPointer<QQuickItem> &list : inner)
                    innerBefore << (list ? position(list, orientation) : 0);
                if (shifted)
                    turnWheel(flickable->window(), at, Qt::Vertical, -towards * units, Qt::ShiftModifier);
                else
                    turnWheel(flickable->window(), at, orientation, -towards * units);
                waitUntilStill(QList<QPointer<QQuickItem>>{flickable} + inner);
                if (moved())
                    return true;
                bool innerMoved = false;
                for (qsizetype i = 0; i < inner.size(); ++i)
                    innerMoved = innerMoved || (inner.at(i) && std::abs(position(inner.at(i), orientation) - innerBefore.at(i)) > 0.01);
                if (!innerMoved)
                    break;
            }
        }
        points.removeFirst();
    }
    return moved();
}

// The scroll bar along the orientation that a user can move, if any.
inline QQuickItem *movableBar(QQuickItem *flickable, Qt::Orientation orientation)
{
    for (QQuickItem *bar : scrollBarsOf(flickable)) {
        if (bar->property("orientation").toInt() == orientation && userMoves(bar))
            return bar;
    }
    return nullptr;
}

// Moves the Flickable along the orientation as a user does until the item shows within it; empty
// once it does, else why the user cannot bring it there. `deferred` tells where something stood over
// the list and took the wheel: the list was left as it stood.
inline QString scrollAlong(QQuickItem *flickableItem, QQuickItem *target, Qt::Orientation orientation, bool *deferred)
{
    const QPointer<QQuickItem> flickable = flickableItem;
    const QPointer<QQuickItem> item = target;
    int units = 120;
    int lastTowards = 0;
    int reversals = 0;
    bool byBar = false;
    for (int turn = 0; turn < 120; ++turn) {
        if (!flickable || !item)
            return QStringLiteral("what the user scrolled to went meanwhile");
        const QRectF view = viewBox(flickable);
        const qreal wanted = shortfall(QuickWaits::sceneBox(item), view, orientation);
        if (std::abs(wanted) < 1)
            return {};
        // A list whose turns go past the item again and again shows it where its middle shows, and
        // so does a list at its end: the item shows as far as it can.
        const qreal middle = along(QuickWaits::sceneBox(item).center(), orientation);
        const bool middleShows = middle > along(view.topLeft(), orientation) && middle < along(view.bottomRight(), orientation);
        const int towards = wanted > 0 ? 1 : -1;
        if ((reversals >= 4 || atEnd(flickable, orientation, towards)) && middleShows)
            return {};
        if (lastTowards && towards != lastTowards) {
            ++reversals;
            units = std::max(15, units / 2);
        }
        lastTowards = towards;
        if (atEnd(flickable, orientation, towards))
            return QStringLiteral("%1 lies past the end of what %2 scrolls")
                .arg(placed(item, QuickWaits::sceneBox(item)), placed(flickable, scrollableBox(flickable)));
        // The pointer reaches the list where the window shows it: the lists around it first.
        // A popup over the list takes the wheel: the user closes it first, and a popup over what the
        // user means to reach does not count; what else stands over it the rule judges as it stands
        // over the item.
        bool underPopups = false;
        QList<QPointF> points = wheelPoints(flickable, orientation, nullptr, &underPopups);
        if (underPopups) {
            *deferred = true;
            return {};
        }
        if (points.isEmpty()) {
            if (const QString why = scrollTo(flickable, deferred); !why.isEmpty() || *deferred)
                return why;
            if (!flickable || !item)
                continue;
            QString keptBy;
            points = wheelPoints(flickable, orientation, &keptBy, &underPopups);
            if (underPopups) {
                *deferred = true;
                return {};
            }
            if (points.isEmpty())
                return keptBy.isEmpty()
                    ? QStringLiteral("%1 does not show in the window, and the wheel cannot scroll it to %2")
                          .arg(describe(flickable), describe(item))
                    : QStringLiteral("the wheel cannot scroll %1 to %2: where the window shows it, %3 keeps every turn")
                          .arg(describe(flickable), describe(item), keptBy);
        }
        if (!byBar && turnWheelOver(flickable, points, orientation, towards, units))
            continue;
        if (!flickable)
            continue;
        // A mouse wheel turns up and down: sideways the user drags the scroll bar where a turn does
        // not move the list.
        QQuickItem *bar = movableBar(flickable, orientation);
        if (orientation == Qt::Vertical || !bar)
            return QStringLiteral("the wheel over %1 does not scroll it towards %2")
                .arg(placed(flickable, QuickWaits::sceneBox(flickable)), describe(item));
        byBar = true;
        const qreal before = position(flickable, orientation);
        dragBar(flickable, bar, orientation, wanted);
        waitUntilStill({flickable});
        if (flickable && std::abs(position(flickable, orientation) - before) <= 0.01)
            return QStringLiteral("dragging %1 does not scroll %2 towards %3").arg(describe(bar), describe(flickable), describe(item));
    }
    return QStringLiteral("the wheel over %1 did not bring %2 into its view").arg(describe(flickable), describe(item));
}

} // namespace detail

/// One turn of the wheel at a point of the window, as a user's wheel gives it (see above).
inline void turnWheel(QQuickWindow *window, const QPointF &at, Qt::Orientation orientation, int units,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    detail::turnWheel(window, at, orientation, units, modifiers);
}

/// Whether the list stands at its end that way (towards its start where `towards` is negative).
inline bool atItsEnd(const QQuickItem *list, Qt::Orientation orientation = Qt::Vertical, int towards = 1)
{
    return detail::atEnd(list, orientation, towards);
}

namespace detail {

// As scrollTo below; `deferred` tells where something stood over a list and took the wheel, and the
// list was left as it stood.
inline QString scrollTo(QQuickItem *item, bool *deferred)
{
    if (!item)
        return QStringLiteral("no item to scroll to");
    QList<QPointer<QQuickItem>> lists;
    for (QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        if (inherits(around, "QQuickFlickable") && inContentOf(around, item))
            lists << around;
    }
    const QPointer<QQuickItem> alive = item;
    for (const QPointer<QQuickItem> &list : std::as_const(lists)) {
        if (!list || !alive)
            return QStringLiteral("what the user scrolled to went meanwhile");
        const Qt::Orientations byUser = userScrollDirections(list);
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            if (!(byUser & orientation))
                continue;
            if (const QString why = scrollAlong(list, alive, orientation, deferred); !why.isEmpty() || *deferred)
                return why;
        }
    }
    return {};
}

} // namespace detail

/// Scrolls every list and panel around the item that a user scrolls, the innermost first, with the
/// pointer as a user scrolls to what they mean to press (see above): the window's own view too,
/// where the window is smaller than the least size the pages are laid out at. Empty once the item
/// shows in each, or where something stands over a list and takes the wheel (the rule judges what
/// stands over the item), else why the user cannot bring it there.
inline QString scrollTo(QQuickItem *item)
{
    bool deferred = false;
    return detail::scrollTo(item, &deferred);
}

/// Whether the item shows within every list and panel around it that a user scrolls, or none of
/// them need scrolling for it.
inline bool scrolledTo(QQuickItem *item)
{
    for (QQuickItem *around = item ? item->parentItem() : nullptr; around; around = around->parentItem()) {
        if (!inherits(around, "QQuickFlickable") || !inContentOf(around, item))
            continue;
        const Qt::Orientations byUser = userScrollDirections(around);
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            if ((byUser & orientation)
                && std::abs(detail::shortfall(QuickWaits::sceneBox(item), detail::viewBox(around), orientation)) >= 1)
                return false;
        }
    }
    return true;
}

/// Turns the wheel over the list until it stands at its end that way (towards its start where
/// `towards` is negative), as a user who looks for its last rows; empty once it does, else why not.
inline QString scrollToEnd(QQuickItem *list, Qt::Orientation orientation = Qt::Vertical, int towards = 1)
{
    const QPointer<QQuickItem> flickable = list;
    for (int turn = 0; turn < 200; ++turn) {
        if (!flickable)
            return QStringLiteral("the list went while the user scrolled it");
        if (!(scrollDirections(flickable) & orientation) || detail::atEnd(flickable, orientation, towards))
            return {};
        bool underPopups = false;
        QList<QPointF> points = detail::wheelPoints(flickable, orientation, nullptr, &underPopups);
        if (underPopups)
            return {};
        if (points.isEmpty()) {
            bool deferred = false;
            if (const QString why = detail::scrollTo(flickable, &deferred); !why.isEmpty() || deferred)
                return why;
            QString keptBy;
            points = flickable ? detail::wheelPoints(flickable, orientation, &keptBy, &underPopups) : QList<QPointF>();
            if (underPopups)
                return {};
            if (points.isEmpty())
                return keptBy.isEmpty()
                    ? QStringLiteral("%1 does not show in the window, and the wheel cannot scroll it").arg(describe(flickable))
                    : QStringLiteral("the wheel cannot scroll %1: where the window shows it, %2 keeps every turn")
                          .arg(describe(flickable), keptBy);
        }
        if (detail::turnWheelOver(flickable, points, orientation, towards, 120) || !flickable)
            continue;
        // Sideways, where no turn moves the list, the user drags its scroll bar to the end.
        QQuickItem *bar = orientation == Qt::Horizontal ? detail::movableBar(flickable, orientation) : nullptr;
        const qreal before = detail::position(flickable, orientation);
        if (bar) {
            detail::dragBar(flickable, bar, orientation, towards * flickable->property("contentWidth").toReal());
            detail::waitUntilStill({flickable});
        }
        if (!bar || (flickable && std::abs(detail::position(flickable, orientation) - before) <= 0.01))
            return QStringLiteral("the wheel over %1 does not scroll it to its %2")
                .arg(detail::placed(flickable, QuickWaits::sceneBox(flickable)),
                     towards > 0 ? QStringLiteral("end") : QStringLiteral("start"));
    }
    return QStringLiteral("the wheel over %1 did not bring it to its end").arg(describe(flickable));
}

/// Empty where a turn of the wheel over the list moves it along the orientation (towards its end,
/// or its start where it stands at its end), as a list with more than it shows must; the list is
/// turned back after. Else why not.
inline QString movesByTheWheel(QQuickItem *list, Qt::Orientation orientation = Qt::Vertical)
{
    const QPointer<QQuickItem> flickable = list;
    if (!flickable || !(scrollDirections(flickable) & orientation))
        return {};
    const int towards = detail::atEnd(flickable, orientation, 1) ? -1 : 1;
    QString keptBy;
    bool underPopups = false;
    QList<QPointF> points = detail::wheelPoints(flickable, orientation, &keptBy, &underPopups);
    // The pointer reaches the list where the window shows it: the lists around it first.
    if (points.isEmpty() && keptBy.isEmpty() && !underPopups) {
        bool deferred = false;
        if (const QString why = detail::scrollTo(flickable, &deferred); !why.isEmpty() || deferred)
            return why;
        if (!flickable)
            return {};
        points = detail::wheelPoints(flickable, orientation, &keptBy, &underPopups);
    }
    // What stands over the list takes the wheel: not judged here.
    if (underPopups)
        return {};
    if (points.isEmpty())
        return keptBy.isEmpty() ? QStringLiteral("%1 does not show in the window").arg(describe(flickable))
                                : QStringLiteral("the wheel cannot scroll %1: where the window shows it, %2 keeps every turn")
                                      .arg(describe(flickable), keptBy);
    if (!detail::turnWheelOver(flickable, points, orientation, towards, 120))
        return QStringLiteral("the wheel over %1 does not scroll it").arg(detail::placed(flickable, QuickWaits::sceneBox(flickable)));
    if (flickable && !points.isEmpty())
        detail::turnWheelOver(flickable, points, orientation, -towards, 120);
    return {};
}

/// Clicks the item as a user does: scrolled to with the pointer, then pressed at the middle of what
/// shows of it, where it is within reach inside area (the whole window where none is given). Empty
/// once clicked, else why the user cannot.
inline QString click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, QRectF area = {})
{
    if (!item || !item->window())
        return QStringLiteral("no item to click");
    // A page that comes in is waited for, as a user waits to see it; the limit only guards against a
    // hang.
    const QPointer<QQuickItem> alive = item;
    (void)QTest::qWaitFor([&alive] { return !alive || shown(alive); }, 30000);
    if (!alive)
        return QStringLiteral("what the user meant to click went");
    if (const QString why = scrollTo(item); !why.isEmpty())
        return why;
    if (area.isNull())
        area = windowArea(item);
    if (const QString why = whyOutOfReach(item, area); !why.isEmpty())
        return why;
    const std::optional<QPoint> point = pressPoint(item, area);
    if (!point)
        return QStringLiteral("%1 does not show").arg(describe(item));
    QTest::mouseClick(item->window(), button, {}, *point);
    return {};
}

} // namespace ItemReach
