#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QTimer>

// The two ends of the local socket between the copy that holds a data folder and a later start on
// it: the later start asks for the copy's window, the copy brings it forward and says so.
//
// The socket lies in the user's runtime folder, which only the user may enter, and each end serves
// or believes only a process of the same user (the kernel tells the peer's user): another user of
// the machine can neither keep the copy from listening nor answer in its place. Every question and
// answer is one short line, and neither end keeps a peer longer than a few seconds.
namespace RunningCopyChannel {

/// How long a later start waits for the whole answer, and a holding copy for a whole question.
inline constexpr int AnswerWaitMs = 5000;

} // namespace RunningCopyChannel

// The holding copy's end: listens for later starts and asks for its window on their behalf.
// It keeps a few connections at a time (a new one pushes out the oldest), drops one that has not
// asked within its time or whose line grows too long, so that what a peer sends or leaves open
// costs this copy no more than a few descriptors and bytes.
class ShowWindowListener : public QObject
{
    Q_OBJECT

public:
    /// Drops a connection that has not asked within questionWaitMs.
    explicit ShowWindowListener(QObject *parent = nullptr, int questionWaitMs = RunningCopyChannel::AnswerWaitMs);
    ~ShowWindowListener() override;

    /// Listens on the socket at serverPath; says in the log why it cannot.
    bool listen(const QString &serverPath);

signals:
    /// A later start of the same user asked for this copy's window.
    void showWindowRequested();

private:
    void acceptPending();
    void serve(QLocalSocket *connection);
    void readQuestion(QLocalSocket *connection);
    void drop(QLocalSocket *connection);

    QLocalServer m_server;
    QList<QLocalSocket *> m_connections; // oldest first
    int m_questionWaitMs;
    bool m_toldOfAnotherUser = false;
};

// A later start's question to the holding copy. The answer has one deadline as a whole, however
// the peer sends it, and is awaited on the event loop, so that the start still ends on a signal.
class ShowWindowRequest : public QObject
{
    Q_OBJECT

public:
    explicit ShowWindowRequest(const QString &serverPath, QObject *parent = nullptr);

    /// Asks; answered() follows once, from the event loop, within waitMs.
    void send(int waitMs);

signals:
    /// Whether the holding copy said that it brought its window forward.
    void answered(bool broughtForward);

private:
    void ask();
    void readAnswer();
    void finish(bool broughtForward);

    QString m_serverPath;
    QLocalSocket m_socket;
    QTimer m_deadline;
    bool m_finished = false;
};
