#pragma once

// The program's dashboard page showing a widget of every kind, each bound to a signal, as the window
// tests and the idle-window benchmark need it.

#include "models/dashboardmanager.h"
#include "tests/support/programwindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace BoundBoard {

// The main view of the program's window once the start is over; null before.
inline QQuickItem *mainView(QQuickWindow *window)
{
    auto *loader = window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// Shows the dashboard of the active session of the program's window with a widget of every kind
// added (out of edit mode), each bound to signalName of interfaceName, and waits until every frame
// shows its signal. Empty when it did; otherwise what did not come.
inline QString show(const ProgramWindow &program, const QString &interfaceName, const QString &signalName)
{
    QQuickWindow *window = program.window();
    // The main view makes its pages between the window's frames, some frames after it stands: on a
    // busy machine the dashboard page comes well after the view.
    if (const QString pages = program.waitForPages(); !pages.isEmpty())
        return pages;
    QQuickItem *view = mainView(window);
    if (!view || !QMetaObject::invokeMethod(view, "navigateToPage", Q_ARG(QVariant, 2)))
        return QStringLiteral("no main view to show the dashboard in");
    const auto layoutStoreOf = [window]() -> QObject * {
        auto *dashboard = window->findChild<QQuickItem *>(QStringLiteral("dashboardView"));
        auto *page = dashboard ? dashboard->parentItem() : nullptr;
        auto *store = page ? page->property("store").value<QObject *>() : nullptr;
        return store ? store->property("layoutStore").value<QObject *>() : nullptr;
    };
    // The time limits only guard against a hang: the window makes the dashboard's frames between
    // its frames, which a machine busy with other work draws slowly.
    if (!QTest::qWaitFor([&] { return layoutStoreOf() != nullptr; }, 60000))
        return QStringLiteral("no dashboard page");
    QObject *layoutStore = layoutStoreOf();
    if (!QTest::qWaitFor([&] { return layoutStore->property("currentDashboardId").toInt() > 0; }, 60000))
        return QStringLiteral("the active session's dashboard did not load");

    const QStringList singleSignalTypes{"gauge", "metric", "textDisplay", "singleGraph", "boolean", "vertTape"};
    const QStringList types = singleSignalTypes + QStringList{"multiGraph", "boolGrid"};
    QSignalSpy added(&DashboardManager::instance(), &DashboardManager::widgetAdded);
    for (int i = 0; i < types.size(); ++i) {
        QMetaObject::invokeMethod(layoutStore, "addWidget", Q_ARG(QVariant, types.at(i)), Q_ARG(QVariant, (i % 4) * 3),
                                  Q_ARG(QVariant, (i / 4) * 3), Q_ARG(QVariant, 3), Q_ARG(QVariant, 3));
        if (added.count() != i + 1)
            return QStringLiteral("no %1 widget was added").arg(types.at(i));
        DashboardManager::instance().bindSignal(added.last().first().toInt(), interfaceName, signalName,
                                                singleSignalTypes.contains(types.at(i)), 0);
    }
    layoutStore->setProperty("editMode", false);
    const auto showsItsSignal = [window](const QList<QVariant> &widget) {
        auto *frame = window->findChild<QQuickItem *>(QStringLiteral("widgetFrame_%1").arg(widget.first().toInt()));
        return frame && frame->property("_currentBindings").toList().size() == 1;
    };
    if (!QTest::qWaitFor([&] { return std::all_of(added.cbegin(), added.cend(), showsItsSignal); }, 60000))
        return QStringLiteral("not every widget came with its signal");
    return QString();
}

} // namespace BoundBoard
