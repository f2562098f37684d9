#pragma once

#include "storage/storedcheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

// The user's changes that meet a database another program holds. Instead of being lost they wait
// here, in the order they were made, and are written as soon as the database answers again (the
// lock watch hands them over before views read again). While any wait, later changes queue behind
// them, so that none overtakes an earlier one. GUI thread, process-wide like the connection it
// writes through.
class WriteQueue : public QObject
{
    Q_OBJECT

public:
    // Stores one change; true when it was stored. A change that writes more than one statement does
    // so in one transaction: one refused by the lock must leave nothing behind, as it runs again.
    using Write = std::function<bool()>;

    static WriteQueue *instance();

    // Stores the change now, or keeps it for later when the database is held (now, or for a change
    // still waiting). True when it was stored now. what names the change for the user; a change
    // kept for later is dropped when its owner (the object whose state write uses) is destroyed.
    // check, where the change has one, tells later whether it reached the database after all.
    bool write(QObject *owner, const QString &what, Write write, const StoredCheck &check = {});

    // Who made a change that writeNow stores, and so whether its refusal is reported.
    enum class Maker {
        User,
        // The program, of itself (a session's first dashboard, an interface's default signals), and
        // it makes the change again when it next needs it. Its refusal is not reported: the user did
        // not make it, and a database that cannot be written was told of at the start.
        Program,
    };

    // For a change whose result is needed at once, such as a new row's id: never kept for later.
    // Waiting changes are written first; false (and writeFailed for a change of the user's) when
    // they cannot be or the change fails.
    bool writeNow(const QString &what, const Write &write, Maker maker = Maker::User);

    // Writes the waiting changes in order, each waiting at most waitMs for a held database (a
    // negative value: the connection's usual slice). False while some still wait.
    bool writeWaiting(int waitMs = -1);

    int waitingCount() const { return int(m_waiting.size()); }
    // What the waiting changes are, for the user, oldest first.
    QStringList waitingDescriptions() const;
    // The waiting changes with their checks, oldest first.
    QList<CheckedChange> waiting() const;

signals:
    // The changes that wait became more or fewer.
    void waitingChanged();
    // A change had to wait for the database, none waiting before it.
    void waitingForDatabase(const QString &what);
    // No change waits any more; count of them were stored (those refused were reported).
    void waitingWritten(int count);
    // A change could not be stored for another reason than a held database; it is not tried again.
    // Refusals that follow it are not reported again until a change is stored.
    void writeFailed(const QString &what);

private:
    explicit WriteQueue(QObject *parent = nullptr);

    struct Change
    {
        QPointer<QObject> owner;
        QString what;
        Write write;
        StoredCheck check;
    };

    void keep(Change change);
    void noteOutcome(const QString &what, bool stored);

    QList<Change> m_waiting;
    int m_storedAfterWaiting = 0;
    bool m_refusalReported = false;
    bool m_writingWaiting = false;
};
