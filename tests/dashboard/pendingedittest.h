// The dashboard page's edits that are begun and not yet finished when the dashboard, the active
// session or the page changes, or the program quits: where each lands. Split into programs by the
// kind of edit, each of which runs every change.
#pragma once

#include "dashboardwindowtest.h"

#include <utility>

// An edit the user has begun on the Default session's first dashboard and not yet finished: a name
// typed into the tab bar without Return, a Multi Graph setting still waiting to be stored, or a
// bound typed into its Y range without Return.
enum class PendingEdit { Rename, NewDashboard, Grid, Lines, TimeWindow, YMinimum };

// What changes under the pending edit.
enum class Change { AnotherDashboard, AnotherSession, AnotherSessionFromTheList, AnotherPage, Quit };

class PendingEditTest : public DashboardWindowTest
{
    Q_OBJECT

protected:
    // The rows of a _data function: each of the edits under every change that can come under it.
    static void addRows(const QList<std::pair<const char *, PendingEdit>> &edits);
    // The body of the test of those rows.
    void checkWhereThePendingEditLands();
};
