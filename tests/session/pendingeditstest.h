// Every field, editor and inline form of the sessions page in the real window, with an edit begun
// and not finished when what it edits changes under it: another interface, another session viewed,
// another active session, another page, or the program quitting. The edit is stored in the session
// or interface it was begun on, or dropped, never stored in the one on show next; the database says
// where it landed. The same holds for a file or folder chooser left open while another session comes.
// Split into programs by the kind of edit, so that each ends well within its time limit on a busy
// machine; each opens the window once, and again after a case that quits it.
#pragma once

#include "app/uistatemanager.h"
#include "tests/session/storedsessions.h"
#include "tests/support/programwindow.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <initializer_list>

// The edits, each as the user begins it on the interface "Device" of the session "Default".
enum class Field {
    LogFolder, // typed without Return; both sessions record into the default folder
    OwnLogFolder, // the same, while "Bench" records into a folder of its own
    Text, // an S7 interface's address
    Number, // a UDP interface's port
    Password, // an MQTT interface's password
    File, // an audio-file interface's file
    TypedChoice, // a serial interface's port, typed into its editable choice box
    Slider, // a simulated interface's update rate, moved with the arrow keys
    NewSignal, // the signal editor's add form, filled and not added
    EditedSignal, // the signal editor's edit form, changed and not saved
    RemoveAll, // the signal editor's question whether to remove all signals, not answered
    SignalFile, // a signal-list file chosen for an S7 interface, still being read
    SessionName, // the session's rename field, typed and not confirmed
    NewInterface, // the add-interface row, type and name chosen and not accepted
};

enum class Change { Interface, Session, ActiveSession, Page, Quit };

Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Change)

class PendingEditsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

protected:
    // The rows of a _data function: each of the fields under every change that can come under it.
    static void addLandingRows(std::initializer_list<Field> fields);
    // The body of the test of those rows.
    void checkWhereTheEditLands();
    // The user asks to remove an interface while another session is still to come.
    void checkThatALaterAnswerRemovesWhatTheQuestionNamed();
    // The user renames the session on show while another session is still to come.
    void checkThatARenameWhileAnotherSessionWaitsRenamesTheOneOnShow();
    // The rows and the body of the test of a field or chooser left open while another session comes.
    static void addOpenWhileAnotherSessionComesRows();
    void checkThatTheOpenEditKeepsItsTarget();

private:
    // A session, or an interface of it, that an edit may land on: "Default", on show and active as
    // each case begins, or "Bench".
    struct Thing
    {
        int sessionId;
        QString instanceName;
    };

    QString loadWindow();
    void prepare(Field field);
    void begin(Field field, const QString &value);
    void change(Change change);
    void setBenchActiveFromItsMenu();
    void finish(Field field, const QString &value);
    // Writes the signal-list file being read, with one signal of the given name, and waits for the
    // read to end.
    void completeSignalFile(const QString &signalName);
    void verifyLanding(Field field, Change change, const QString &value);
    // Whether the edit with this value is stored in the session or interface.
    bool holds(Field field, const Thing &thing, const QString &value) const;
    // The list and the file's path are two writes: a case is over once both have landed, so that
    // neither lands on the interfaces the next case makes anew.
    bool holdsTheWholeSignalFile(const Thing &thing, const QString &signalName) const;
    // Where an edit of the field begun on "Default" must not land.
    QList<Thing> othersThanTheOrigin(Field field) const;
    static QString describe(const Thing &thing);

    QQuickItem *sessionsMain() const;
    QQuickItem *find(const char *objectName) const;
    QQuickItem *findVisible(const QString &objectName) const;
    QQuickItem *sessionRow(const QString &name) const;
    QQuickItem *menuItem(const QString &text) const;
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    void clickToType(QQuickItem *input);
    QQuickItem *contentOf(QQuickItem *control) const;
    void typeKeys(const QString &text);
    QString scratchFolder(const QString &name) const;

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
    UiStateManager *m_uiState = nullptr;
    StoredSessions m_stored;
    int m_defaultId = 1;
    int m_benchId = -1;
    // A session without interfaces, made by the first case that needs it.
    int m_emptyId = -1;
    int m_case = 0;
    QString m_benchFolder;
    QString m_signalFile;
    // The object name looked for last, for the message when it was not found.
    mutable QString m_lookedFor;
};
