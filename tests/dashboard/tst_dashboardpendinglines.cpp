// A Multi Graph's lines switched in the real window and still waiting to be stored land on the graph
// they were switched on.
#include "pendingedittest.h"

class TestDashboardPendingLines : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphSwitchLandsWhereItWasBegun_data() { addRows({{"graph lines", PendingEdit::Lines}}); }
    void aPendingGraphSwitchLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingLines>(argc, argv);
}

#include "tst_dashboardpendinglines.moc"
