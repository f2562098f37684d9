#pragma once

// What a user can press in a window: the shown, enabled items that take a press (buttons, inputs,
// combo boxes, sliders, mouse areas, items with a tap or drag handler), each with the part of it that
// is not clipped away, and the popup it stands in. The walk follows the visual tree in its order, so
// that the same scene gives the same list and a seed replays the same choices. Whether a control the
// user means to press is within reach is judged by tests/support/itemreach.h.

#include "tests/support/itemreach.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QString>

#include <functional>

namespace ControlFinder {

enum class Kind { Button, TextInput, ComboBox, Slider, Other };

struct Control
{
    QPointer<QQuickItem> item;
    QRectF reachable; // in scene coordinates
    Kind kind = Kind::Other;
    QQuickItem *popupItem = nullptr; // the popup it stands in, if any
};

using ItemReach::describe;
using ItemReach::hasEnabledPointerHandler;
using ItemReach::inherits;
using ItemReach::isPopupItem;
using ItemReach::typeName;

inline QObject *popupOf(const QQuickItem *popupItem)
{
    return popupItem ? popupItem->parent() : nullptr;
}

inline Kind kindOf(const QQuickItem *item)
{
    if (inherits(item, "QQuickTextInput") || inherits(item, "QQuickTextEdit"))
        return Kind::TextInput;
    if (inherits(item, "QQuickComboBox"))
        return Kind::ComboBox;
    if (inherits(item, "QQuickSlider") || inherits(item, "QQuickRangeSlider") || inherits(item, "QQuickSpinBox")
        || inherits(item, "QQuickDial") || inherits(item, "QQuickScrollBar"))
        return Kind::Slider;
    if (inherits(item, "QQuickAbstractButton"))
        return Kind::Button;
    return Kind::Other;
}

// What takes presses only to hold them from what lies below: the overlay and its dimmers, popups'
// and panes' backgrounds, lists (flicked, not clicked).
inline bool isBackdrop(const QQuickItem *item)
{
    return inherits(item, "QQuickOverlay") || isPopupItem(item) || inherits(item, "QQuickFlickable")
        || (inherits(item, "QQuickPane") && kindOf(item) == Kind::Other)
        || (inherits(item, "QQuickControl") && !inherits(item, "QQuickAbstractButton") && kindOf(item) == Kind::Other
            && !hasEnabledPointerHandler(item));
}

inline bool takesPresses(const QQuickItem *item)
{
    if (!item->isEnabled() || isBackdrop(item))
        return false;
    // A text takes presses for its links; one without any does nothing with them.
    if (inherits(item, "QQuickText"))
        return item->property("text").toString().contains(QLatin1String("href"));
    if (kindOf(item) != Kind::Other)
        return true;
    return item->acceptedMouseButtons() != Qt::NoButton || hasEnabledPointerHandler(item);
}

/// Every control a user can reach in the window, in the order of the visual tree; `excluded` keeps
/// out what the run must not touch.
inline QList<Control> reachableControls(QQuickWindow *window, const std::function<bool(const QQuickItem *)> &excluded)
{
    QList<Control> found;
    const QRectF windowRect(0, 0, window->width(), window->height());
    std::function<void(QQuickItem *, QRectF, QQuickItem *)> walk = [&](QQuickItem *item, QRectF clip,
                                                                       QQuickItem *popupItem) {
        if (!item->isVisible() || item->opacity() < 0.01 || excluded(item))
            return;
        if (isPopupItem(item))
            popupItem = item;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const QRectF reachable = box & clip;
        if (reachable.width() >= 2 && reachable.height() >= 2 && takesPresses(item))
            found.append({item, reachable, kindOf(item), popupItem});
        if (item->clip())
            clip &= box;
        if (clip.isEmpty())
            return;
        for (QQuickItem *child : item->childItems())
            walk(child, clip, popupItem);
    };
    walk(window->contentItem(), windowRect, nullptr);
    return found;
}

/// The part of the item that the window shows: what no clipping item around it cuts away, in scene
/// coordinates.
inline QRectF shownPart(QQuickWindow *window, const QQuickItem *item)
{
    QRectF part = QuickWaits::sceneBox(item) & QRectF(0, 0, window->width(), window->height());
    for (const QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        if (around->clip())
            part &= QuickWaits::sceneBox(around);
    }
    return part;
}

enum class PopupState { Opened, Shown };

/// The popup items that stand open in the window's overlay, lowest first; `Shown` counts also those
/// still in their enter or exit transition, which take presses as the user sees them.
inline QList<QQuickItem *> openPopupItems(QQuickWindow *window, PopupState state = PopupState::Opened)
{
    const char *property = state == PopupState::Opened ? "opened" : "visible";
    QList<QQuickItem *> open;
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (isPopupItem(item)) {
            QObject *popup = popupOf(item);
            if (popup && popup->property(property).toBool())
                open.append(item);
        }
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(window->contentItem());
    std::stable_sort(open.begin(), open.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    return open;
}

} // namespace ControlFinder
