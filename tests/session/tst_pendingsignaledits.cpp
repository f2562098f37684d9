// The signal editor's forms on the sessions page of the real window left open (a new signal, an edited
// one, the question whether to remove all): each is finished on the interface it was opened for, or
// dropped, whatever changes under it.
#include "tests/session/pendingeditstest.h"

class TestPendingSignalEdits : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void anEditLandsOnWhatItWasBegunOn_data() { addLandingRows({Field::NewSignal, Field::EditedSignal, Field::RemoveAll}); }
    void anEditLandsOnWhatItWasBegunOn() { checkWhereTheEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingSignalEdits>(argc, argv);
}

#include "tst_pendingsignaledits.moc"
