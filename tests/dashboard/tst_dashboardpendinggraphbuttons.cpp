// A Multi Graph setting switched in the real window (grid, lines) and still waiting to be stored
// lands on the graph it was switched on.
#include "pendingedittest.h"

class TestDashboardPendingGraphButtons : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphSwitchLandsWhereItWasBegun_data() { addRows({{"graph grid", PendingEdit::Grid}, {"graph lines", PendingEdit::Lines}}); }
    void aPendingGraphSwitchLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingGraphButtons>(argc, argv);
}

#include "tst_dashboardpendinggraphbuttons.moc"
