// A Multi Graph's time window dragged in the real window and not yet stored lands on the graph it was
// set on.
#include "pendingedittest.h"

class TestDashboardPendingTimeWindow : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingGraphValueLandsWhereItWasBegun_data() { addRows({{"graph time window", PendingEdit::TimeWindow}}); }
    void aPendingGraphValueLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingTimeWindow>(argc, argv);
}

#include "tst_dashboardpendingtimewindow.moc"
