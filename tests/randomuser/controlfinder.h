#pragma once

// What a user can reach in a window: the shown, enabled items that take a press (buttons, inputs,
// combo boxes, sliders, mouse areas, items with a tap or drag handler), each with the part of it that
// is not clipped away, and the popup it stands in. The walk follows the visual tree in its order, so
// that the same scene gives the same list and a seed replays the same choices.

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

inline bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

/// "TmButton" for "TmButton_QMLTYPE_42", the C++ class name for the rest.
inline QString typeName(const QObject *object)
{
    static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    return QString::fromLatin1(object->metaObject()->className()).remove(qmlSuffix);
}

/// A short name for a report: type, object name and text where there are.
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
    // Where it stands: the nearest named item around it.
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

/// A popup's own item: it stands in the overlay and its QObject parent is the popup.
inline bool isPopupItem(const QQuickItem *item)
{
    return inherits(item, "QQuickPopupItem");
}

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

inline bool hasEnabledPointerHandler(const QQuickItem *item)
{
    for (const QObject *child : item->children()) {
        if ((inherits(child, "QQuickTapHandler") || inherits(child, "QQuickDragHandler"))
            && child->property("enabled").toBool())
            return true;
    }
    return false;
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

namespace detail {

inline QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline bool shown(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 0.01)
            return false;
    }
    return true;
}

// The item that a press at this point of the scene goes to, below `item`: the topmost one that takes
// presses there (the control meant counts also where it takes them by a pointer handler), as the window finds it (children above their parent, later siblings and higher z
// above earlier ones; nothing outside an item that clips).
inline QQuickItem *pressTakerAt(QQuickItem *item, const QPointF &scenePoint, const QQuickItem *control)
{
    if (!item->isVisible() || !item->isEnabled() || item->opacity() < 0.01)
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = QRectF(0, 0, item->width(), item->height()).contains(local);
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem *taker = pressTakerAt(*child, scenePoint, control))
            return taker;
    }
    if (!inside || (inherits(item, "QQuickText") && !item->property("text").toString().contains(QLatin1String("href"))))
        return nullptr;
    // A pointer handler alone lets the press go on to what lies below until it takes it over: only
    // the control's own count. The press is one of a button the control takes (a right click for
    // a context menu's area).
    const Qt::MouseButtons buttons = control->acceptedMouseButtons() ? control->acceptedMouseButtons() : Qt::LeftButton;
    return (item->acceptedMouseButtons() & buttons) || (item == control && hasEnabledPointerHandler(item)) ? item : nullptr;
}

} // namespace detail

// Whether a Flickable has more content than room, so that the user can scroll it.
inline bool scrolls(const QQuickItem *flickable)
{
    return flickable->property("contentWidth").toReal() > flickable->width() + 1
        || flickable->property("contentHeight").toReal() > flickable->height() + 1;
}

/// Empty when a user can press the control where it shows, else why not: it lies (in part) outside
/// the window or is cut off by what holds it, or another item takes the press at its middle. A part
/// scrolled out of a list or a scrolling panel is not counted (the user scrolls to it); an open
/// popup or a toast over it is not either (the user closes it or waits for it to go).
inline QString outOfReach(QQuickWindow *window, QQuickItem *control)
{
    if (!control || !detail::shown(control))
        return {};
    const QRectF box = detail::sceneBox(control);
    QRectF scrolledTo = box; // what the lists and panels around it let be seen
    QRectF seen = box & QRectF(0, 0, window->width(), window->height());
    const QQuickItem *cutBy = nullptr;
    for (const QQuickItem *around = control->parentItem(); around; around = around->parentItem()) {
        const QRectF aroundBox = detail::sceneBox(around);
        // A part scrolled out of a list that scrolls is reached by scrolling it, also where the list
        // draws past its edges and an item around it does the cutting (a tab bar's strip).
        if (inherits(around, "QQuickFlickable") && (around->clip() || scrolls(around)))
            scrolledTo &= aroundBox;
        if (!around->clip())
            continue;
        if (!cutBy && !(seen & aroundBox).contains(seen))
            cutBy = around;
        seen &= aroundBox;
    }
    if (scrolledTo.width() < 2 || scrolledTo.height() < 2)
        return {};
    // A pixel of rounding on each side.
    if (!seen.adjusted(-1, -1, 1, 1).contains(scrolledTo)) {
        const QString where = QStringLiteral("%1 at %2,%3 %4 x %5")
                                  .arg(describe(control)).arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
        if (!QRectF(-1, -1, window->width() + 2, window->height() + 2).contains(scrolledTo))
            return QStringLiteral("%1 lies outside the window of %2 x %3").arg(where).arg(window->width()).arg(window->height());
        return QStringLiteral("%1 is cut off by %2").arg(where, describe(cutBy));
    }
    const QPointF middle = seen.center();
    QQuickItem *taker = detail::pressTakerAt(window->contentItem(), middle, control);
    if (!taker || taker == control || control->isAncestorOf(taker))
        return {};
    // A popup or a toast stands over the window for a while: the user closes it or waits.
    for (QQuickItem *item = taker; item; item = item->parentItem()) {
        if (inherits(item, "QQuickOverlay") || (isPopupItem(item) && !item->isAncestorOf(control))
            || item->objectName() == QLatin1String("toastManager"))
            return {};
    }
    return QStringLiteral("%1 lies under %2 at %3,%4")
        .arg(describe(control), describe(taker)).arg(qRound(middle.x())).arg(qRound(middle.y()));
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
