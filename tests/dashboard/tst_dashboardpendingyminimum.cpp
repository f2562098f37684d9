// A Multi Graph's Y minimum typed in the real window without Return lands on the graph it was typed
// on.
#include "pendingedittest.h"

class TestDashboardPendingYMinimum : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphValueLandsWhereItWasBegun_data() { addRows({{"graph Y minimum typed", PendingEdit::YMinimum}}); }
    void aPendingGraphValueLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingYMinimum>(argc, argv);
}

#include "tst_dashboardpendingyminimum.moc"
