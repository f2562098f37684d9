// Whether a user can reach an item of a window with the pointer, by one rule for the window tests
// and the random user: the item shows whole inside the area the user sees (the window, or a part of
// it such as the window less its status bar), no clipping item around it cuts it, and a press at its
// middle goes to it rather than to an item stacked above it. A part scrolled out of a list or a
// scrolling panel counts as reached, since the user scrolls to it; a part past the end of what such
// a list or panel scrolls does not. An open popup or a toast over the item does not count either:
// the user closes it or waits for it to go.
#pragma once

#include "tests/support/quickwaits.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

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

/// Whether a user can scroll the Flickable: it has more content than room, and takes drags and the
/// wheel or shows a scroll bar to drag. One that only the program moves holds its content as any
/// item that clips does: what lies past its edges is out of the user's reach.
inline bool userScrolls(const QQuickItem *flickable)
{
    if (!scrolls(flickable))
        return false;
    if (flickable->property("interactive").toBool())
        return true;
    const QList<QQuickItem *> children = flickable->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [](const QQuickItem *child) { return inherits(child, "QQuickScrollBar") && child->isVisible(); });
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

/// Scrolls a Flickable that holds the item (as far as its bounds allow) so that the item's centre
/// stands at the middle of its view, in the directions it scrolls; one that shows all of its
/// content stays where it is.
inline void scrollIntoView(QQuickItem *flickable, QQuickItem *item)
{
    auto *content = qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
    if (!content)
        return;
    const QPointF centre = item->mapToItem(content, QPointF(item->width() / 2, item->height() / 2));
    const auto bounded = [](qreal wanted, qreal origin, qreal contentLength, qreal viewLength) {
        return std::clamp(wanted, origin, origin + std::max(qreal(0), contentLength - viewLength));
    };
    const Qt::Orientations directions = scrollDirections(flickable);
    if (directions & Qt::Horizontal)
        flickable->setProperty("contentX", bounded(centre.x() - flickable->width() / 2, flickable->property("originX").toReal(),
                                                   flickable->property("contentWidth").toReal(), flickable->width()));
    if (directions & Qt::Vertical)
        flickable->setProperty("contentY", bounded(centre.y() - flickable->height() / 2, flickable->property("originY").toReal(),
                                                   flickable->property("contentHeight").toReal(), flickable->height()));
}

/// Scrolls every list and panel around the item that scrolls, the innermost first, as a user
/// scrolls to what they mean to press: the window's own view too, where the window is smaller than
/// the least size the pages are laid out at.
inline void bringIntoView(QQuickItem *item)
{
    for (QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        if (inherits(around, "QQuickFlickable") && userScrolls(around))
            scrollIntoView(around, item);
    }
}

/// Where a user presses the item: the window's view, where the window is smaller than the least size
/// the pages are laid out at, is first scrolled to it, as the user would, and its centre is answered.
/// The lists around it stay as they are, and so do the rows they show.
inline QPoint pressPoint(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    if (auto *view = window ? window->findChild<QQuickItem *>(QStringLiteral("mainViewport")) : nullptr)
        scrollIntoView(view, item);
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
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

} // namespace detail

/// Empty when a user can press the shown item within area (scene coordinates), else why not: it lies
/// (in part) outside the area, past the end of what a list or panel around it scrolls, or cut off by
/// what holds it, or another item takes the press at its middle.
inline QString whyOutOfReach(QQuickItem *item, const QRectF &area)
{
    if (!item || !shown(item))
        return {};
    const QRectF box = QuickWaits::sceneBox(item);
    // A pixel of rounding on each side.
    const auto holds = [](const QRectF &outer, const QRectF &inner) { return outer.adjusted(-1, -1, 1, 1).contains(inner); };
    QRectF inView = box; // what the lists and panels around it let be seen at their present scroll
    QRectF seen = box & area;
    const QQuickItem *cutBy = nullptr;
    for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        const QRectF aroundBox = QuickWaits::sceneBox(around);
        // Also where the list draws past its edges and an item around it does the cutting (a tab
        // bar's strip). A list that only the program scrolls cuts as it clips, below.
        if (inherits(around, "QQuickFlickable") && (userScrolls(around) || (around->clip() && !scrolls(around)))) {
            const QRectF scrollable = scrollableBox(around);
            if (!holds(scrollable, box))
                return QStringLiteral("%1 lies past the end of what %2 scrolls")
                    .arg(detail::placed(item, box), detail::placed(around, scrollable));
            inView &= aroundBox;
        }
        if (!around->clip())
            continue;
        if (!cutBy && !(seen & aroundBox).contains(seen))
            cutBy = around;
        seen &= aroundBox;
    }
    if (inView.width() < 2 || inView.height() < 2)
        return {};
    if (!holds(seen, inView)) {
        if (!holds(area, inView))
            return QStringLiteral("%1 lies outside %2,%3 %4 x %5")
                .arg(detail::placed(item, box)).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        return QStringLiteral("%1 is cut off by %2").arg(detail::placed(item, box), describe(cutBy));
    }
    const QPointF middle = (seen & inView).center();
    QQuickItem *taker = pressTargetAt(item->window()->contentItem(), middle, item);
    if (!taker || taker == item || item->isAncestorOf(taker))
        return {};
    for (QQuickItem *over = taker; over; over = over->parentItem()) {
        if (inherits(over, "QQuickOverlay") || (isPopupItem(over) && !over->isAncestorOf(item))
            || over->objectName() == QLatin1String("toastManager"))
            return {};
    }
    return QStringLiteral("%1 lies under %2 at %3,%4")
        .arg(describe(item), describe(taker)).arg(qRound(middle.x())).arg(qRound(middle.y()));
}

/// As above, within the whole window.
inline QString whyOutOfReach(QQuickItem *item)
{
    if (!item || !item->window())
        return {};
    return whyOutOfReach(item, QRectF(0, 0, item->window()->width(), item->window()->height()));
}

} // namespace ItemReach
