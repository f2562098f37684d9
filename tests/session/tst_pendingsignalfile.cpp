// A signal-list file chosen on the sessions page of the real window and still being read: its list
// lands on the interface it was chosen for, whatever changes under it, or nowhere at a quit.
#include "tests/session/pendingeditstest.h"

class TestPendingSignalFile : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void anEditLandsOnWhatItWasBegunOn_data() { addLandingRows({Field::SignalFile}); }
    void anEditLandsOnWhatItWasBegunOn() { checkWhereTheEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingSignalFile>(argc, argv);
}

#include "tst_pendingsignalfile.moc"
