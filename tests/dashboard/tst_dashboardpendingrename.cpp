// A dashboard's new name typed into the tab bar of the real window and not yet accepted lands on the
// dashboard it was typed for, or nowhere at a quit.
#include "pendingedittest.h"

class TestDashboardPendingRename : public PendingEditTest
{
    Q_OBJECT

private slots:
    void aPendingNameLandsWhereItWasBegun_data() { addRows({{"rename", PendingEdit::Rename}}); }
    void aPendingNameLandsWhereItWasBegun() { checkWhereThePendingEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardPendingRename>(argc, argv);
}

#include "tst_dashboardpendingrename.moc"
