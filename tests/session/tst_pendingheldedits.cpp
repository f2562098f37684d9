// Another session asked for on the sessions page of the real window while another program holds the
// database, and an edit begun meanwhile on the session still on show (a question, a field, a chooser):
// once the other session comes, the edit still lands on what it was begun on.
#include "tests/session/pendingeditstest.h"

class TestPendingHeldEdits : public PendingEditsTest
{
    Q_OBJECT

private slots:
    void aRemovalAnsweredLaterRemovesWhatItNamed() { checkThatALaterAnswerRemovesWhatTheQuestionNamed(); }
    void aRenameWhileAnotherSessionWaitsRenamesTheOneOnShow() { checkThatARenameWhileAnotherSessionWaitsRenamesTheOneOnShow(); }
    void anEditOpenWhileAnotherSessionComesKeepsItsTarget_data() { addOpenWhileAnotherSessionComesRows(); }
    void anEditOpenWhileAnotherSessionComesKeepsItsTarget() { checkThatTheOpenEditKeepsItsTarget(); }
};

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestPendingHeldEdits>(argc, argv);
}

#include "tst_pendingheldedits.moc"
