#pragma once

// What the forms of the window name as a user sees them: the Sessions page's details the viewed
// session, its interface form the interface open in it, the dashboard page the session whose
// dashboards it shows and the dashboard on show, and its toolbar the background while the page shows.
// A page not made yet names nothing. The settings area names the view on show, and on the
// notifications view the status target whose editor the user works in: the one pressed in last, or
// after a key the one that has the keyboard (a switch or an icon button takes no keyboard focus, so
// a press names the target it went to whatever field of another target keeps the keyboard).

#include "tests/randomuser/controlfinder.h"
#include "tests/randomuser/storedcontent.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace FormScope {

enum class Form { Session, Interface, Dashboard, Settings, Background };

/// The user's last input in a window: a press where, or a key.
struct Input
{
    QPointer<QQuickWindow> window;
    QString pressedTarget; // the status target whose editor or popup the press went to
    bool byKey = false;
};

inline Form formOf(StoredContent::Kind kind)
{
    switch (kind) {
    case StoredContent::Kind::SessionName:
    case StoredContent::Kind::LogFolder: return Form::Session;
    case StoredContent::Kind::InterfaceSettings:
    case StoredContent::Kind::SignalList: return Form::Interface;
    case StoredContent::Kind::Setting:
    case StoredContent::Kind::StatusTarget: return Form::Settings;
    case StoredContent::Kind::Background: return Form::Background;
    default: return Form::Dashboard;
    }
}

namespace detail {

inline QObject *object(const QObject *holder, const char *property)
{
    return holder ? holder->property(property).value<QObject *>() : nullptr;
}

// The status target of the editor that holds this item, if it is in one; for an item of a popup,
// that of the control the popup belongs to.
inline QString targetOf(const QQuickItem *item)
{
    while (item) {
        const QVariant id = item->property("targetIdValue");
        if (id.isValid())
            return id.toString();
        QObject *popup = ControlFinder::isPopupItem(item) ? ControlFinder::popupOf(item) : nullptr;
        item = popup ? popup->property("parent").value<QQuickItem *>() : item->parentItem();
    }
    return {};
}

// The view of the settings area that shows, or that a dialog of it still stands open for (a colour
// picked for a slot of the Dashboard view and accepted after the page went).
inline QQuickItem *settingsPageOnShow(QQuickWindow *window)
{
    auto *area = window->findChild<QQuickItem *>(QStringLiteral("settingsPage"));
    auto *loader = area ? area->findChild<QQuickItem *>(QStringLiteral("pageLoader")) : nullptr;
    auto *page = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
    if (!page)
        return nullptr;
    if (loader->isVisible())
        return page;
    // A popup stands in the window's overlay: it is the page's where the page made it (a dialog) or
    // where the control it opened for is (a combo box's list). It counts from the press that opens
    // it to the end of its closing: a list opened as the page fades out takes a choice while it
    // still grows in.
    const QList<QObject *> parts = page->findChildren<QObject *>();
    if (std::any_of(parts.cbegin(), parts.cend(),
                    [](const QObject *part) { return part->inherits("QQuickPopup") && part->property("visible").toBool(); }))
        return page;
    for (QQuickItem *item : ControlFinder::openPopupItems(window, ControlFinder::PopupState::Shown)) {
        while (item && !page->isAncestorOf(item)) {
            QObject *popup = ControlFinder::isPopupItem(item) ? ControlFinder::popupOf(item) : nullptr;
            item = popup ? popup->property("parent").value<QQuickItem *>() : item->parentItem();
        }
        if (item)
            return page;
    }
    return nullptr;
}

inline StoredContent::Thing settingsNamed(QQuickWindow *window, const Input &input)
{
    auto *area = window->findChild<QQuickItem *>(QStringLiteral("settingsPage"));
    QObject *shell = area ? area->findChild<QObject *>(QStringLiteral("shellStore")) : nullptr;
    if (!shell || !settingsPageOnShow(window))
        return {};
    const QString view = object(shell, "state")->property("selectedPageId").toString();
    const QString target = input.byKey ? targetOf(window->activeFocusItem()) : input.window == window ? input.pressedTarget : QString();
    return target.isEmpty() ? StoredContent::settingsView(view) : StoredContent::statusTarget(target);
}

} // namespace detail

inline StoredContent::Thing named(QQuickWindow *window, Form form, const Input &input = {})
{
    if (!window)
        return {};
    switch (form) {
    case Form::Session: {
        QObject *state = detail::object(window->findChild<QQuickItem *>(QStringLiteral("sessionDetailsView")), "viewState");
        const int sessionId = state ? state->property("viewedSessionId").toInt() : -1;
        return sessionId > 0 ? StoredContent::session(sessionId) : StoredContent::Thing();
    }
    case Form::Interface: {
        QObject *state = detail::object(window->findChild<QQuickItem *>(QStringLiteral("comConfigPanel")), "viewState");
        if (!state)
            return {};
        const QString name = state->property("currentInstanceName").toString();
        if (!name.isEmpty())
            return StoredContent::interface(state->property("configSessionId").toInt(), name);
        // A session without interfaces: an interface added to it is of the session named.
        const int sessionId = state->property("viewedSessionId").toInt();
        return sessionId > 0 ? StoredContent::session(sessionId) : StoredContent::Thing();
    }
    case Form::Dashboard: {
        auto *view = window->findChild<QQuickItem *>(QStringLiteral("dashboardView"));
        QObject *layout = detail::object(view, "layoutState");
        QObject *store = detail::object(detail::object(view ? view->parentItem() : nullptr, "store"), "layoutStore");
        const int sessionId = store ? store->property("currentSessionId").toInt() : -1;
        if (!layout || sessionId <= 0)
            return {};
        const int dashboardId = layout->property("currentDashboardId").toInt();
        return dashboardId > 0 ? StoredContent::dashboard(sessionId, dashboardId) : StoredContent::session(sessionId);
    }
    case Form::Settings: return detail::settingsNamed(window, input);
    case Form::Background: {
        auto *view = window->findChild<QQuickItem *>(QStringLiteral("dashboardView"));
        return view && view->isVisible() ? StoredContent::background() : StoredContent::Thing();
    }
    }
    return {};
}

/// The status target a press at this point of the window goes to: in a popup open there, that of
/// the control it belongs to; else that of the editor under it on the settings page on show.
inline QString targetPressedAt(QQuickWindow *window, const QPointF &point)
{
    QList<QQuickItem *> popups = ControlFinder::openPopupItems(window, ControlFinder::PopupState::Shown);
    for (auto popup = popups.crbegin(); popup != popups.crend(); ++popup) {
        if ((*popup)->contains((*popup)->mapFromScene(point)))
            return detail::targetOf(*popup);
    }
    QQuickItem *page = detail::settingsPageOnShow(window);
    if (!page)
        return {};
    for (QQuickItem *editor : page->findChildren<QQuickItem *>()) {
        if (editor->property("targetIdValue").isValid() && editor->isVisible() && editor->contains(editor->mapFromScene(point)))
            return editor->property("targetIdValue").toString();
    }
    return {};
}

} // namespace FormScope
