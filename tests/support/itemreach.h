// Whether a user can reach an item of a window with the pointer: it shows whole inside a given area of
// the window (the window less its status bar, for instance), no clipping item around it cuts it, and a
// press at its centre goes to it rather than to an item stacked above it.
#pragma once

#include "tests/support/quickwaits.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <algorithm>

namespace ItemReach {

// The children of item from the top of the stack down: higher z first, and of equal z the later one.
inline QList<QQuickItem *> topFirst(const QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    std::reverse(children.begin(), children.end());
    return children;
}

// The topmost item below and including item that takes mouse presses at the scene point, as the
// window delivers a press: a clipping item holds nothing of its children outside its own box.
inline QQuickItem *pressTargetAt(QQuickItem *item, const QPointF &scenePoint)
{
    if (!item->isVisible())
        return nullptr;
    const bool inside = item->contains(item->mapFromScene(scenePoint));
    if (item->clip() && !inside)
        return nullptr;
    for (QQuickItem *child : topFirst(item)) {
        if (QQuickItem *target = pressTargetAt(child, scenePoint))
            return target;
    }
    return inside && item->acceptedMouseButtons() != Qt::NoButton ? item : nullptr;
}

// The item's object name, or its class where it has none.
inline QString nameOf(const QQuickItem *item)
{
    return item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName();
}

// Whether a popup (a menu, a combo box's list, a card, a dialog) stands open in the window.
inline bool anyPopupOpen(QQuickWindow *window)
{
    for (QQuickItem *layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *popup : layer->childItems()) {
            if (popup->isVisible() && popup->inherits("QQuickPopupItem"))
                return true;
        }
    }
    return false;
}

// Scrolls a Flickable that holds the item (as far as its bounds allow) so that the item's centre
// stands at the middle of its view; a Flickable that shows all of its content stays where it is.
inline void scrollIntoView(QQuickItem *flickable, QQuickItem *item)
{
    auto *content = qvariant_cast<QQuickItem *>(flickable->property("contentItem"));
    if (!content)
        return;
    const QPointF centre = item->mapToItem(content, QPointF(item->width() / 2, item->height() / 2));
    const auto bounded = [](qreal wanted, qreal contentLength, qreal viewLength) {
        return std::clamp(wanted, qreal(0), std::max(qreal(0), contentLength - viewLength));
    };
    flickable->setProperty("contentX", bounded(centre.x() - flickable->width() / 2,
                                               flickable->property("contentWidth").toReal(), flickable->width()));
    flickable->setProperty("contentY", bounded(centre.y() - flickable->height() / 2,
                                               flickable->property("contentHeight").toReal(), flickable->height()));
}

// Where a user presses the item: the window's view, where the window is smaller than the least size
// the pages are laid out at, is first scrolled to it, as the user would, and its centre is answered.
inline QPoint pressPoint(QQuickItem *item)
{
    QQuickWindow *window = item->window();
    if (auto *view = window ? window->findChild<QQuickItem *>(QStringLiteral("mainViewport")) : nullptr)
        scrollIntoView(view, item);
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Why the user cannot reach the item inside area (scene coordinates), or an empty text when they can.
inline QString whyOutOfReach(QQuickItem *item, const QRectF &area)
{
    const QRectF box = QuickWaits::sceneBox(item);
    const auto describe = [](const QRectF &r) {
        return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    const QString what = nameOf(item);
    // Half a pixel of rounding either way.
    if (!area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
        return QStringLiteral("%1 at %2 lies outside %3").arg(what, describe(box), describe(area));
    for (QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        const QRectF shown = QuickWaits::sceneBox(around).adjusted(-0.5, -0.5, 0.5, 0.5);
        if (around->clip() && !shown.contains(box))
            return QStringLiteral("%1 at %2 is cut by %3 at %4").arg(what, describe(box), nameOf(around), describe(shown));
    }
    QQuickItem *target = pressTargetAt(item->window()->contentItem(), box.center());
    for (QQuickItem *up = target; up; up = up->parentItem()) {
        if (up == item)
            return {};
    }
    return QStringLiteral("a press at the centre of %1 at %2 goes to %3")
        .arg(what, describe(box), target ? nameOf(target) : QStringLiteral("nothing"));
}

} // namespace ItemReach
