// A dashboard name typed into the tab bar of the real window and not yet accepted (a rename, a new
// dashboard) lands where it was begun, or nowhere at a quit.
#include "pendingedittest.h"

class TestDashboardPendingNames : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingNameLandsWhereItWasBegun_data() { addRows({{"rename", PendingEdit::Rename}, {"new dashboard", PendingEdit::NewDashboard}}); }
    void aPendingNameLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingNames>(argc, argv);
}

#include "tst_dashboardpendingnames.moc"
