// A text, a number and a password typed into an interface's fields on the sessions page of the real
// window and not yet finished: each lands on the interface it was typed for, whatever changes under it.
#include "tests/session/pendingeditstest.h"

class TestPendingTypedFields : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void anEditLandsOnWhatItWasBegunOn_data() { addLandingRows({Field::Text, Field::Number, Field::Password}); }
    void anEditLandsOnWhatItWasBegunOn() { checkWhereTheEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingTypedFields>(argc, argv);
}

#include "tst_pendingtypedfields.moc"
