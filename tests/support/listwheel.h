// A list in a window test scrolled as a user scrolls it: notch after notch of a mouse wheel over it,
// each given time to come to rest, while its scroll bar must stay on show, until its last (or first)
// entry shows whole in it.
#pragma once

#include "tests/support/quickwaits.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

namespace ListWheel {

// Which way the wheel turns: down towards a list's end, or up towards its start.
enum class Towards { End, Start };

// One notch of a mouse wheel down (or up), over the middle of the item. It is stamped on the clock the test's
// mouse events run on, moved on by the time that passed since the notch before, as the window system
// stamps a user's: a list takes its speed from the time between notches and drops a notch that seems
// to come no later than the event before it.
inline void turnOver(QQuickItem *item, Towards towards = Towards::End)
{
    static QElapsedTimer sinceLastNotch;
    QTest::lastMouseTimestamp += sinceLastNotch.isValid() ? int(std::max<qint64>(1, sinceLastNotch.restart())) : 1;
    if (!sinceLastNotch.isValid())
        sinceLastNotch.start();
    QQuickWindow *window = item->window();
    const QPointF point = QuickWaits::sceneBox(item).center();
    const QPoint notch(0, towards == Towards::End ? -120 : 120);
    QWheelEvent wheel(point, window->mapToGlobal(point), QPoint(), notch, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setTimestamp(ulong(QTest::lastMouseTimestamp));
    QGuiApplication::sendEvent(window, &wheel);
}

// Whether the item shows, with a size.
inline bool isShown(const QQuickItem *item)
{
    return item && item->isVisible() && item->width() > 0 && item->height() > 0;
}

// Whether a scroll bar is on show: its handle is drawn, which the style fades out on a bar left alone.
inline bool barOnShow(const QQuickItem *bar)
{
    auto *handle = bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
    return isShown(bar) && isShown(handle) && handle->opacity() > 0;
}

// Whether the item shows whole inside `within`: no item that clips, up to and with it, cuts it.
inline bool shownWholeIn(const QQuickItem *item, const QQuickItem *within)
{
    if (!isShown(item))
        return false;
    const QRectF box = QuickWaits::sceneBox(item).adjusted(0.5, 0.5, -0.5, -0.5);
    for (QQuickItem *around = item->parentItem(); around; around = around->parentItem()) {
        if ((around->clip() || around == within) && !QuickWaits::sceneBox(around).contains(box))
            return false;
        if (around == within)
            return true;
    }
    return false;
}

// Where the list stands and whether its bar is on show, for a failure message.
inline QString describe(const QQuickItem *view, const QQuickItem *bar)
{
    return QStringLiteral("the list at %1 of %2 px (from %3) in a view of %4 px, its scroll bar %5")
        .arg(view->property("contentY").toReal())
        .arg(view->property("contentHeight").toReal())
        .arg(view->property("originY").toReal())
        .arg(view->height())
        .arg(!bar ? QStringLiteral("missing") : barOnShow(bar) ? QStringLiteral("on show") : QStringLiteral("not on show"));
}

// Turns the wheel over the view, notch after notch, until its last entry (its first, towards the
// start) shows whole in it. That entry must not show at first; before every notch the bar must be on
// show, and every notch must move the list on or bring the entry in. `atRest` waits until the list has
// stopped moving (and the page around it is laid out); `entry` finds the entry anew, as a list makes
// its rows as they come into view. Returns an empty text on success, else what went wrong.
inline QString toTheEnd(QQuickItem *view, QQuickItem *bar, const std::function<QQuickItem *()> &entry,
                        const std::function<bool()> &atRest, Towards towards = Towards::End, int maxNotches = 400)
{
    if (!view)
        return QStringLiteral("no list");
    const QString which = towards == Towards::End ? QStringLiteral("last") : QStringLiteral("first");
    if (!atRest())
        return QStringLiteral("the list did not come to rest: %1").arg(describe(view, bar));
    if (shownWholeIn(entry(), view))
        return QStringLiteral("the %1 entry shows at once: %2").arg(which, describe(view, bar));
    int notches = 0;
    for (; !shownWholeIn(entry(), view) && notches < maxNotches; ++notches) {
        if (!barOnShow(bar))
            return QStringLiteral("after %1 notches: %2").arg(notches).arg(describe(view, bar));
        const qreal before = view->property("contentY").toReal();
        turnOver(view, towards);
        if (!atRest())
            return QStringLiteral("the list did not come to rest after notch %1: %2").arg(notches + 1).arg(describe(view, bar));
        const qreal after = view->property("contentY").toReal();
        const bool moved = towards == Towards::End ? after > before : after < before;
        if (!moved && !shownWholeIn(entry(), view))
            return QStringLiteral("notch %1 of the wheel did not move the list: %2").arg(notches + 1).arg(describe(view, bar));
    }
    if (!shownWholeIn(entry(), view))
        return QStringLiteral("the %1 entry is not shown whole after %2 notches: %3").arg(which).arg(notches).arg(describe(view, bar));
    return {};
}

// The list has come to rest when it does not move and stands at the same place over two polls in a
// row, each a turn of the event loop apart, and `laidOut` (where given) holds.
inline bool atRest(QQuickItem *view, int timeoutMs, const std::function<bool()> &laidOut = {})
{
    qreal last = qQNaN();
    return QTest::qWaitFor(
        [&] {
            if (laidOut && !laidOut())
                return false;
            const qreal now = view->property("contentY").toReal();
            const bool still = now == last && !view->property("moving").toBool();
            last = now;
            return still;
        },
        timeoutMs);
}

} // namespace ListWheel
