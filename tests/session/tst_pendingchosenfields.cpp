// A file path, a port typed into its choice box and a slider moved by keys on the sessions page of the
// real window, the edit not yet finished: each lands on the interface it was made for, whatever
// changes under it.
#include "tests/session/pendingeditstest.h"

class TestPendingChosenFields : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void anEditLandsOnWhatItWasBegunOn_data() { addLandingRows({Field::File, Field::TypedChoice, Field::Slider}); }
    void anEditLandsOnWhatItWasBegunOn() { checkWhereTheEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingChosenFields>(argc, argv);
}

#include "tst_pendingchosenfields.moc"
