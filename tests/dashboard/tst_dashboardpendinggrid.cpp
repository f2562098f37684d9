// A Multi Graph's grid switched in the real window and still waiting to be stored lands on the graph
// it was switched on.
#include "pendingedittest.h"

class TestDashboardPendingGrid : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphSwitchLandsWhereItWasBegun_data() { addRows({{"graph grid", PendingEdit::Grid}}); }
    void aPendingGraphSwitchLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingGrid>(argc, argv);
}

#include "tst_dashboardpendinggrid.moc"
