#pragma once

#include "core/comsignalconfig.h"
#include "core/sessiondetailsdto.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// What a change leaves in the database once it is stored. A change that waits for the database
// carries it, and so does the note of the changes that an exit could not store, so that whether
// the change reached the database after all (a write that got through as the program ended, the
// same change stored by another copy of the program) is asked before the change is noted as lost
// and again before the next start announces it. A change without a check is taken as not stored.
class StoredCheck
{
public:
    /// No check: the change is never found stored.
    StoredCheck() = default;

    /// The session's name, the configuration of each of its listed interfaces and its recording
    /// folder and signals, as updating the session stores them.
    static StoredCheck sessionSettings(const SessionDetailsDto &details);
    /// The interface's signal list, as saving it stores it (kept as a digest: a list may be long).
    static StoredCheck signalList(int sessionId, const QString &instanceName, const QList<ComSignalConfig> &signalList);
    /// A folder of recordings registered (or no longer registered).
    static StoredCheck logFolder(const QString &path, bool registered);

    bool isNull() const { return m_kind.isEmpty(); }

    /// Whether the database holds what the change leaves there. False when it does not, and when
    /// that cannot be told: no check, a kind this version does not know, a read that met a held
    /// database or failed. Reads through the default connection; GUI thread.
    bool isStored() const;

    /// The form kept in the note beside the database, and back; an unreadable form gives no check.
    QJsonObject toJson() const;
    static StoredCheck fromJson(const QJsonObject &object);

private:
    StoredCheck(const QString &kind, const QJsonObject &state);

    bool sessionSettingsStored() const;
    bool signalListStored() const;
    bool logFolderStored() const;

    QString m_kind;
    QJsonObject m_state;
};

// A change as it is named for the user, with what tells whether it was stored.
struct CheckedChange
{
    QString what;
    StoredCheck check;
};
