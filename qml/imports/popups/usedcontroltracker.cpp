#include "usedcontroltracker.h"

#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The item behind a grabber: the item itself, or the item a pointer handler sits in.
QQuickItem *itemOf(QObject *grabber)
{
    if (auto *item = qobject_cast<QQuickItem *>(grabber))
        return item;
    return grabber ? grabber->property("parent").value<QQuickItem *>() : nullptr;
}

} // namespace

UsedControlTracker::UsedControlTracker(QObject *parent)
    : QObject(parent)
{
}

QQuickWindow *UsedControlTracker::window() const
{
    return m_window;
}

void UsedControlTracker::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

QRectF UsedControlTracker::usedRect() const
{
    return m_usedRect;
}

bool UsedControlTracker::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd: {
        // Seen before the release is delivered: the control that took the press still holds the
        // point, and the action the release sets off (a refusal, a toast) comes after this.
        const auto *pointerEvent = static_cast<QPointerEvent *>(event);
        if (pointerEvent->points().isEmpty())
            break;
        const QEventPoint &point = pointerEvent->points().constFirst();
        QQuickItem *item = itemOf(pointerEvent->exclusiveGrabber(point));
        if (!item && !pointerEvent->passiveGrabbers(point).isEmpty())
            item = itemOf(pointerEvent->passiveGrabbers(point).constFirst());
        if (item)
            remember(item);
        else
            rememberRect(QRectF(point.scenePosition(), QSizeF(1, 1)));
        break;
    }
    case QEvent::KeyPress:
        if (!m_window)
            break;
        // A key that reaches no control (a shortcut of the window) used none: the toast it sets off
        // stands where toasts stand.
        if (const QQuickItem *focused = m_window->activeFocusItem(); focused && !isWindowContent(focused))
            remember(focused);
        else
            rememberRect(QRectF());
        break;
    default:
        break;
    }
    return false;
}

// The window's own content is no control: it holds the keyboard focus while no control does (in an
// ApplicationWindow its content item, a focus scope under the window's root item), and a toast
// cannot keep clear of what fills the window.
bool UsedControlTracker::isWindowContent(const QQuickItem *item) const
{
    return item == m_window->contentItem() || item == m_window->property("contentItem").value<QQuickItem *>();
}

void UsedControlTracker::remember(const QQuickItem *item)
{
    if (item && !isWindowContent(item))
        rememberRect(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
}

void UsedControlTracker::rememberRect(const QRectF &rect)
{
    if (rect == m_usedRect)
        return;
    m_usedRect = rect;
    emit usedRectChanged();
}
