// What the sessions page of the real window edits of a session itself, left unfinished (the log folder,
// the session's name, a new interface): it lands on the session it was begun on, or nowhere.
#include "tests/session/pendingeditstest.h"

class TestPendingSessionEdits : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void anEditLandsOnWhatItWasBegunOn_data()
    {
        addLandingRows({Field::LogFolder, Field::OwnLogFolder, Field::SessionName, Field::NewInterface});
    }
    void anEditLandsOnWhatItWasBegunOn() { checkWhereTheEditLands(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingSessionEdits>(argc, argv);
}

#include "tst_pendingsessionedits.moc"
