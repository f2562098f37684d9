/*
 * Crosses begun edits with the changes that can interrupt them, and plays each pair through the
 * real window. The first function fills the table; the second fetches a row by the column names
 * and types declared there, so the two must stay in step. A row runs in a fixed order: store the
 * dashboards, graph and second session, open the window, begin the edit, make the change, finish a
 * name edit if its field is still open, then read the store. The verdict comes from the store, as
 * the window may be gone by then.
 */
#include "pendingedittest.h"

// Each edit gives one row per change, except Rename, which gives four of the five. The row name
// joins both labels, as in "grid, quit" for an edit labelled "grid".
void PendingEditTest::addRows(const QList<std::pair<const char *, PendingEdit>> &edits)
{
    QTest::addColumn<PendingEdit>("edit");
    QTest::addColumn<Change>("change");

    const QList<std::pair<const char *, Change>> changes {
        {"another dashboard", Change::AnotherDashboard},
        {"another active session", Change::AnotherSession},
        {"another active session from the session list", Change::AnotherSessionFromTheList},
        {"another page", Change::AnotherPage},
        {"quit", Change::Quit},
    };
    for (const auto &[editName, edit] : edits) {
        for (const auto &[changeName, change] : changes) {
            // The tabs hide while the rename field shows: no other dashboard can be clicked.
            if (edit == PendingEdit::Rename && change == Change::AnotherDashboard)
                continue;
            QTest::addRow("%s, %s", editName, changeName) << edit << change;
        }
    }
}

// An edit begun on the Default session's "Dashboard 1" is stored there, whatever dashboard, session
// or page shows when it is finished or falls due, and whether the program quits meanwhile; a name
// field left open at a quit stores nothing. What the database holds afterwards says where it landed.
void PendingEditTest::checkWhereThePendingEditLands()
{
    QFETCH(PendingEdit, edit);
    QFETCH(Change, change);

    DashboardManager &store = DashboardManager::instance();
    Backend *backend = Backend::instance();
    const int board = storeFirstDashboard();
    const int pumps = store.createDashboard(1, QStringLiteral("Pumps"));
    const int graphId = store.addWidget(board, QStringLiteral("multiGraph"), 0, 0, 14, 8, QStringLiteral("multiGraph"));
    QVERIFY(board > 0 && pumps > 0 && graphId > 0);
    // "Auto Y" off, so that the Y range shows.
    store.setWidgetConfig(graphId, {{QStringLiteral("panes"), QVariantList {QVariantMap {{"autoY", false}, {"yMin", -15}, {"yMax", 20}}}}});
    // The new session's id arrives only as the signal's first argument here, so the spy must be
    // listening before the session is created.
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Bench")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int bench = created.constFirst().constFirst().toInt();
    // A failed check returns from the function early, and the guard still removes the session.
    // Guards run in reverse order of declaration, so the one declared later makes session 1 active
    // again before this one deletes Bench.
    const auto dropBench = qScopeGuard([backend, bench] { backend->deleteSession(bench); });
    const int benchBoard = store.createDashboard(bench, QStringLiteral("Bench board"));
    QVERIFY(benchBoard > 0);
    // Switching to Bench is later recognised by this dashboard becoming the current one.
    store.setActiveDashboard(bench, benchBoard);
    const auto namesOf = [&store](int sessionId) {
        QStringList names;
        for (const QVariant &dashboard : store.loadDashboardsForSession(sessionId))
            names << dashboard.toMap().value(QStringLiteral("name")).toString();
        return names;
    };

    CHECKED(openWindow());
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    QCOMPARE(uiState->activeSessionId(), 1);
    // A quit leaves the active session as it was.
    const auto backToDefault = qScopeGuard([uiState = QPointer<UiStateManager>(uiState)] {
        // The pointer turns null if the object is destroyed during a quit, and then there is
        // nothing to set back.
        if (uiState)
            uiState->setActiveSessionId(1);
    });
    QQuickItem *graph = nullptr;
    QTRY_VERIFY((graph = contentOf(frameOfType(QStringLiteral("multiGraph")))) != nullptr);
    // What the change is made with stands still before the edit begins: a write the graph keeps
    // waiting for half a second is still waiting when the change comes.
    QQuickItem *pumpsTab = find(QStringLiteral("dashboardTab_1"));
    QVERIFY(pumpsTab);
    TM_WAIT_AT_REST(pumpsTab);

    const QString typed = QStringLiteral("Alpha");
    // Stays unset for the two name edits. Each graph edit assigns it, and even false counts as
    // set, so its being null tells the two kinds apart below.
    QVariant expected;
    // The point is in the control's own coordinates. A failed check in here leaves only the
    // lambda, so each call goes through CHECKED.
    const auto clickControl = [&](QQuickItem *control, QPointF at) {
        QVERIFY(control && control->isVisible());
        TM_WAIT_AT_REST(control);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, control->mapToScene(at).toPoint());
    };
    switch (edit) {
    case PendingEdit::Rename:
    case PendingEdit::NewDashboard: {
        const bool rename = edit == PendingEdit::Rename;
        QQuickItem *opener = find(QLatin1String(rename ? "renameBtn" : "addBtn"));
        CHECKED(clickControl(opener, QPointF(opener->width() / 2, opener->height() / 2)));
        QQuickItem *field = find(QLatin1String(rename ? "renameField" : "addNameField"));
        QTRY_VERIFY2(field->hasActiveFocus(), "the name field has no focus");
        // Selects whatever the field holds, so that the typed name replaces it instead of being
        // added to it.
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(typed);
        break;
    }
    case PendingEdit::Grid:
    case PendingEdit::Lines: {
        QQuickItem *button = ItemSearch::named(graph, QLatin1String(edit == PendingEdit::Grid ? "gridButton" : "styleButton"));
        CHECKED(clickControl(button, QPointF(button->width() / 2, button->height() / 2)));
        expected = false;
        break;
    }
    case PendingEdit::TimeWindow: {
        QQuickItem *slider = ItemSearch::named(graph, QStringLiteral("timeRangeSlider"));
        CHECKED(clickControl(slider, QPointF(slider->width() * 0.8, slider->height() / 2)));
        // The value is read back from the slider rather than worked out from the click position.
        // It must differ from 60 by more than 5: 63 would fail, 80 would pass.
        const double value = slider->property("value").toDouble();
        QVERIFY2(std::abs(value - 60) > 5, qPrintable(QString::number(value)));
        // Rounds to the nearest whole number, halves upwards: 96.4 gives 96 and 96.5 gives 97.
        expected = int(std::floor(value + 0.5));
        break;
    }
    case PendingEdit::YMinimum: {
        QQuickItem *spinBox = ItemSearch::named(graph, QStringLiteral("yMinSpinBox"));
        CHECKED(clickControl(spinBox, QPointF(spinBox->width() / 3, spinBox->height() / 2)));
        QTRY_VERIFY2(spinBox->hasActiveFocus(), "the Y minimum has no focus");
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        // No Return follows, so the bound stays unfinished. 50 differs from the stored -15 and
        // lies above the stored maximum of 20; it is expected in the store just as typed.
        typeKeys(QStringLiteral("50"));
        expected = 50;
        break;
    }
    }
    const bool graphEdit = !expected.isNull();
    // Reads the store afresh at each call, so it can be polled. The default branch serves the Y
    // minimum, which is kept in the first pane's map and not at the top level.
    const auto storedGraphValue = [&] {
        const QVariantMap config = store.widgetConfig(graphId);
        switch (edit) {
        case PendingEdit::Grid:
            return config.value(QStringLiteral("gridVisible"));
        case PendingEdit::Lines:
            return config.value(QStringLiteral("showAsLines"));
        case PendingEdit::TimeWindow:
            return config.value(QStringLiteral("timeRangeS"));
        default:
            return config.value(QStringLiteral("panes")).toList().value(0).toMap().value(QStringLiteral("yMin"));
        }
    };
    // Were the value stored already, the change would no longer meet a pending edit and the row
    // would prove nothing.
    if (graphEdit)
        QVERIFY2(storedGraphValue() != expected, "the setting was stored at once");

    switch (change) {
    case Change::AnotherDashboard:
        QTest::mouseClick(m_window, Qt::LeftButton, {}, pumpsTab->mapToScene(QPointF(30, pumpsTab->height() / 2)).toPoint());
        QTRY_COMPARE(currentDashboardId(), pumps);
        break;
    case Change::AnotherSession:
        // What the session list's "Set as Active Session" sets, sooner than a hand could.
        uiState->setActiveSessionId(bench);
        QTRY_COMPARE(currentDashboardId(), benchBoard);
        break;
    case Change::AnotherSessionFromTheList:
        CHECKED(setActiveFromTheSessionList(bench));
        QTRY_COMPARE(currentDashboardId(), benchBoard);
        break;
    case Change::AnotherPage:
        // Leaves the page and comes back, so that an open name field can be looked for and
        // finished below.
        CHECKED(goToPage("navSessions"));
        CHECKED(goToPage("navDashboard"));
        break;
    case Change::Quit:
        CHECKED(quitAsTheUserDoes());
        break;
    }

    // Graph edits get no further input: their value has to reach the store without help. After a
    // quit no field is left to finish.
    if (!graphEdit && change != Change::Quit) {
        // The name field is still open with what was typed; its check mark finishes the edit.
        const bool rename = edit == PendingEdit::Rename;
        QQuickItem *field = find(QLatin1String(rename ? "renameField" : "addNameField"));
        QVERIFY2(field && field->isVisible(), "the name field closed");
        QCOMPARE(field->property("text").toString(), typed);
        QQuickItem *accept = find(QLatin1String(rename ? "renameAcceptBtn" : "addAcceptBtn"));
        CHECKED(clickControl(accept, QPointF(accept->width() / 2, accept->height() / 2)));
        QTRY_VERIFY(!field->isVisible());
    }

    const QStringList defaultNames {QStringLiteral("Dashboard 1"), QStringLiteral("Pumps")};
    const QStringList benchNames {QStringLiteral("Bench board")};
    switch (edit) {
    case PendingEdit::Rename:
        // A rename keeps its place in the list, giving Alpha, Pumps; a new dashboard comes last,
        // giving Dashboard 1, Pumps, Alpha.
        QTRY_COMPARE(namesOf(1), change == Change::Quit ? defaultNames : QStringList({typed, QStringLiteral("Pumps")}));
        break;
    case PendingEdit::NewDashboard:
        QTRY_COMPARE(namesOf(1), change == Change::Quit ? defaultNames : defaultNames + QStringList {typed});
        break;
    default:
        QTRY_COMPARE(storedGraphValue().toInt(), expected.toInt());
        // A graph edit must leave the dashboard names alone.
        QCOMPARE(namesOf(1), defaultNames);
        break;
    }
    // Checked for every row: a name stored in the session that had become active, instead of the
    // one where the edit began, would show up here.
    QCOMPARE(namesOf(bench), benchNames);
    // The tabs still show the session on show, whichever session the edit was stored in.
    if (change == Change::AnotherSession || change == Change::AnotherSessionFromTheList)
        QTRY_COMPARE(tabTexts(), benchNames);
}
