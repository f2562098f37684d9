#pragma once

// What the forms of the window name as a user sees them: the Sessions page's details the viewed
// session, its interface form the interface open in it, the dashboard page the session whose
// dashboards it shows and the dashboard on show. A page not made yet names nothing.

#include "tests/randomuser/storedcontent.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace FormScope {

enum class Form { Session, Interface, Dashboard };

inline Form formOf(StoredContent::Kind kind)
{
    switch (kind) {
    case StoredContent::Kind::SessionName:
    case StoredContent::Kind::LogFolder: return Form::Session;
    case StoredContent::Kind::InterfaceSettings:
    case StoredContent::Kind::SignalList: return Form::Interface;
    default: return Form::Dashboard;
    }
}

namespace detail {

inline QObject *object(const QObject *holder, const char *property)
{
    return holder ? holder->property(property).value<QObject *>() : nullptr;
}

} // namespace detail

inline StoredContent::Thing named(QQuickWindow *window, Form form)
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
    }
    return {};
}

} // namespace FormScope
