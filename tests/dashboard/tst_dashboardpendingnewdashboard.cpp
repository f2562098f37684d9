// A new dashboard's name typed into the tab bar of the real window and not yet accepted adds it to the
// session it was typed in, or nothing at a quit.
#include "pendingedittest.h"

class TestDashboardPendingNewDashboard : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingNameLandsWhereItWasBegun_data() { addRows({{"new dashboard", PendingEdit::NewDashboard}}); }
    void aPendingNameLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingNewDashboard>(argc, argv);
}

#include "tst_dashboardpendingnewdashboard.moc"
