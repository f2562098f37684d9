// A Multi Graph value set in the real window and not yet stored (a time window dragged, a Y minimum
// typed without Return) lands on the graph it was set on.
#include "pendingedittest.h"

class TestDashboardPendingGraphValues : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphValueLandsWhereItWasBegun_data() { addRows({{"graph time window", PendingEdit::TimeWindow}, {"graph Y minimum typed", PendingEdit::YMinimum}}); }
    void aPendingGraphValueLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingGraphValues>(argc, argv);
}

#include "tst_dashboardpendinggraphvalues.moc"
