#pragma once

#include "services/statustarget.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

class SecretStore;

namespace Status {

// The credentials of the status targets: each target's URL and header values, held in memory and
// in the keyring (entries "status_target_url_<id>" and "status_target_headers_<id>"), never in the
// settings file, a log line or an event. At start-up each target's two entries are read once; what
// the user sets while a read is out wins over what the read brings, and header values are written
// only once their read is in, so that a write never drops values still to come.
class StatusTargetSecrets : public QObject
{
    Q_OBJECT

public:
    /// The keyring must outlive this object; the targets give the names of the keyring entries and
    /// the header names of each target.
    StatusTargetSecrets(SecretStore *keyring, StatusTargetModel *targets, QObject *parent = nullptr);

    /// Ends every keyring completion: nothing is reported and nothing is read or written afterwards.
    void stop();
    bool isStopped() const { return m_completionContext == nullptr; }

    /// The URL held for the target; empty when none is known.
    QString url(const QString &id) const;
    /// The target's headers with the values held for them (empty where none is known).
    QVariantMap effectiveHeaders(const StatusTarget &target) const;

    /// Takes a header value that an older settings file still holds: it counts as set by the user
    /// and goes to the keyring once the target's read is in.
    void adoptHeaderValueFromSettings(const QString &id, const QString &key, const QString &value);
    /// Starts reading the target's two keyring entries; each read reports readFinished() once.
    /// Reads nothing when stopped.
    void read(const QString &id);
    /// Whether a read of the target's URL or headers is still out.
    bool isReading(const QString &id) const;

    /// Holds and stores a trimmed URL; an empty one removes the keyring entry.
    void setUrl(const QString &id, const QString &url);
    /// Holds and stores one header value.
    void setHeader(const QString &id, const QString &key, const QString &value);
    /// Drops one header value and stores the rest.
    void removeHeader(const QString &id, const QString &key);
    /// Gives the target's keyring entries the labels of its new name.
    void relabel(const QString &id, const QString &name);
    /// Forgets the target's URL and header values and removes its keyring entries.
    void remove(const QString &id);

signals:
    /// A stored URL was read and is now the one held.
    void urlRead(const QString &id);
    /// One of the target's two start-up reads ended, with a value, an error or nothing stored.
    void readFinished(const QString &id);
    /// The keyring refused a read or a write; for the event log.
    void failed(const QString &message, const QString &detail);

private:
    void onUrlRead(const QString &id, const std::optional<QString> &value, const QString &error);
    void onHeadersRead(const QString &id, const std::optional<QString> &value, const QString &error);
    // A read the keyring refused: "could not read the stored <entry>", asking to re-enter the <values>.
    void reportReadError(const QString &id, const QString &entry, const QString &values, const QString &error);
    void storeHeaderEdit(const QString &id, const QString &key);
    void writeHeadersNow(const QString &id);
    QString targetName(const QString &id) const;

    SecretStore *m_keyring;
    StatusTargetModel *m_targets;
    // Context of every keyring completion: deleted by stop(), so nothing arrives later.
    QObject *m_completionContext;

    QHash<QString, QString> m_urls;
    QHash<QString, QVariantMap> m_headerValues;
    // Set by the user while the start-up read of the same target was out: the late read keeps them.
    QSet<QString> m_urlsSetDuringRead;
    QHash<QString, QSet<QString>> m_headersSetDuringRead;
    QSet<QString> m_urlReadsOut;
    QSet<QString> m_headerReadsOut;
    QSet<QString> m_headerWritesWaitingForRead;
};

} // namespace Status
