/*
 * Holds the targets' credentials in memory and mirrors them to the keyring. Lookups are answered
 * from memory, which an edit changes first; the keyring call follows. read() marks both entries of
 * a target as out, and edits made until then are noted per target. Each completion clears its
 * mark, merges what was stored around the noted edits and, for headers, carries out the write that
 * had to wait. The completion context doubles as the stopped flag, which reads and writes test
 * before they start.
 */
#include "services/statustargetsecrets.h"

#include "com/secretstore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace Status {

namespace {

QString urlKey(const QString &id)
{
    // The key is built from the id, so renaming a target leaves the stored value in place and only
    // the label changes.
    return QStringLiteral("status_target_url_") + id;
}

QString headersKey(const QString &id)
{
    return QStringLiteral("status_target_headers_") + id;
}

// What a keyring manager shows for the target's two entries.
QString urlLabel(const QString &name)
{
    return SecretStore::entryLabel(QStringLiteral("status target %1").arg(name));
}

QString headersLabel(const QString &name)
{
    return SecretStore::entryLabel(QStringLiteral("status target %1 (headers)").arg(name));
}

} // namespace

StatusTargetSecrets::StatusTargetSecrets(SecretStore *keyring, StatusTargetModel *targets, QObject *parent)
    : QObject(parent)
    , m_keyring(keyring)
    , m_targets(targets)
    , m_completionContext(new QObject(this))
{
}

void StatusTargetSecrets::stop()
{
    // Deleting a null pointer does nothing, so stop() may be called twice.
    delete m_completionContext;
    m_completionContext = nullptr;
}

QString StatusTargetSecrets::url(const QString &id) const
{
    return m_urls.value(id);
}

QVariantMap StatusTargetSecrets::effectiveHeaders(const StatusTarget &target) const
{
    const QVariantMap values = m_headerValues.value(target.id);
    QVariantMap headers;
    // The target's own header names decide what goes in: a held value whose name is not listed is
    // left out, and a listed name without a value gets an empty text.
    for (auto it = target.headers.constBegin(); it != target.headers.constEnd(); ++it)
        headers.insert(it.key(), values.value(it.key(), QString()).toString());
    return headers;
}

QString StatusTargetSecrets::targetName(const QString &id) const
{
    const StatusTarget *target = m_targets->find(id);
    // A target that is gone from the model is named by its id.
    return target ? target->name : id;
}

// --- Start-up reads ----------------------------------------------------------------------------

void StatusTargetSecrets::adoptHeaderValueFromSettings(const QString &id, const QString &key, const QString &value)
{
    m_headerValues[id].insert(key, value);
    // Marked as an edit even when no read is out yet. Nothing is stored here: the write waits for
    // onHeadersRead(), so a read() of this id has to follow.
    m_headersSetDuringRead[id].insert(key);
    m_headerWritesWaitingForRead.insert(id);
}

void StatusTargetSecrets::read(const QString &id)
{
    if (!m_completionContext)
        return;
    // Both marks are set before either read starts, so isReading() stays true until the second one
    // ends, even if the first completes at once. readFinished() comes twice, and only isReading()
    // tells whether both are in.
    m_urlReadsOut.insert(id);
    m_headerReadsOut.insert(id);
    m_keyring->read(urlKey(id), m_completionContext, [this, id](const SecretStore::ReadResult &result) {
        onUrlRead(id, result.value, result.error);
    });
    m_keyring->read(headersKey(id), m_completionContext, [this, id](const SecretStore::ReadResult &result) {
        onHeadersRead(id, result.value, result.error);
    });
}

bool StatusTargetSecrets::isReading(const QString &id) const
{
    return m_urlReadsOut.contains(id) || m_headerReadsOut.contains(id);
}

void StatusTargetSecrets::onUrlRead(const QString &id, const std::optional<QString> &value, const QString &error)
{
    m_urlReadsOut.remove(id);
    // Neither a value nor an error means that nothing was stored: both branches are passed over
    // and only readFinished() is sent.
    if (value && !m_urlsSetDuringRead.contains(id)) {
        m_urls.insert(id, *value);
        emit urlRead(id);
    } else if (!value && !error.isEmpty()) {
        reportReadError(id, QStringLiteral("URL"), QStringLiteral("URL"), error);
    }
    // Cleared whatever the result, so that an old edit cannot block a later read.
    m_urlsSetDuringRead.remove(id);
    emit readFinished(id);
}

void StatusTargetSecrets::onHeadersRead(const QString &id, const std::optional<QString> &value, const QString &error)
{
    m_headerReadsOut.remove(id);
    const StatusTarget *target = m_targets->find(id);
    // The target may have been removed while the read was out; its stored values are then ignored.
    if (value && target) {
        // Text that is not a JSON object gives an empty map, so the held values stay as they are.
        const QVariantMap stored = QJsonDocument::fromJson(value->toUtf8()).object().toVariantMap();
        const QSet<QString> keep = m_headersSetDuringRead.value(id);
        QVariantMap &values = m_headerValues[id];
        for (auto it = target->headers.constBegin(); it != target->headers.constEnd(); ++it) {
            // With headers A and B both stored and B edited during the read, A takes its stored
            // value and B keeps the edit.
            if (!keep.contains(it.key()) && stored.contains(it.key()))
                values.insert(it.key(), stored.value(it.key()).toString());
        }
    } else if (!value && !error.isEmpty()) {
        reportReadError(id, QStringLiteral("headers"), QStringLiteral("header values"), error);
    }
    m_headersSetDuringRead.remove(id);
    // Runs after the merge, so after a successful read the write holds the stored values as well
    // as the edits. Removing the id from the set also tells whether a write was waiting.
    if (m_headerWritesWaitingForRead.remove(id) && m_targets->find(id))
        writeHeadersNow(id);
    emit readFinished(id);
}

void StatusTargetSecrets::reportReadError(const QString &id, const QString &entry, const QString &values,
                                          const QString &error)
{
    const QString name = targetName(id);
    qWarning().noquote() << "StatusReporter: could not read the stored" << entry << "for" << name << ":" << error;
    emit failed(tr("Could not read the stored %1 for \"%2\"").arg(entry, name),
                tr("%1. Re-enter the %2 in Settings → Notifications.").arg(error, values));
}

// --- Edits -------------------------------------------------------------------------------------

void StatusTargetSecrets::setUrl(const QString &id, const QString &url)
{
    // Held before the keyring is asked, so url() gives the new text at once and keeps it even if
    // the write fails.
    m_urls.insert(id, url);
    if (m_urlReadsOut.contains(id))
        m_urlsSetDuringRead.insert(id);
    // A removal takes no completion, so it needs no context and comes before the check for one.
    if (url.isEmpty()) {
        m_keyring->remove(urlKey(id));
        return;
    }
    if (!m_completionContext)
        return;
    m_keyring->write(urlKey(id), url, urlLabel(targetName(id)), m_completionContext, [this, id](const QString &error) {
        if (error.isEmpty())
            return;
        qWarning().noquote() << "StatusReporter: failed to store URL for" << id << ":" << error;
        emit failed(tr("Could not save the ping URL securely"), error);
    });
}

void StatusTargetSecrets::setHeader(const QString &id, const QString &key, const QString &value)
{
    m_headerValues[id].insert(key, value);
    storeHeaderEdit(id, key);
}

void StatusTargetSecrets::removeHeader(const QString &id, const QString &key)
{
    m_headerValues[id].remove(key);
    // The removed name is noted like an edited one, which keeps a read still out from bringing its
    // value back.
    storeHeaderEdit(id, key);
}

void StatusTargetSecrets::relabel(const QString &id, const QString &name)
{
    m_keyring->relabel(urlKey(id), urlLabel(name));
    m_keyring->relabel(headersKey(id), headersLabel(name));
}

void StatusTargetSecrets::remove(const QString &id)
{
    m_urls.remove(id);
    m_headerValues.remove(id);
    // Without this, a read still out could end in a write for a target the user has deleted.
    m_headerWritesWaitingForRead.remove(id);
    m_keyring->remove(urlKey(id));
    m_keyring->remove(headersKey(id));
}

void StatusTargetSecrets::storeHeaderEdit(const QString &id, const QString &key)
{
    // While the start-up read is out, the edit wins over what the read brings, and writing now would
    // drop the values the read has yet to bring.
    if (m_headerReadsOut.contains(id)) {
        m_headersSetDuringRead[id].insert(key);
        m_headerWritesWaitingForRead.insert(id);
        return;
    }
    writeHeadersNow(id);
}

void StatusTargetSecrets::writeHeadersNow(const QString &id)
{
    if (!m_completionContext)
        return;
    const QVariantMap values = m_headerValues.value(id);
    QVariantMap nonEmpty;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Empty values are not stored; effectiveHeaders() gives an empty text for a name without a
        // value anyway.
        if (!it.value().toString().isEmpty())
            nonEmpty.insert(it.key(), it.value());
    }
    // With no value left the entry is removed, rather than kept with an empty object in it.
    if (nonEmpty.isEmpty()) {
        m_keyring->remove(headersKey(id));
        return;
    }
    // All header values of a target share one entry, so each write replaces the whole set and has
    // to carry every value.
    const QString text = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(nonEmpty)).toJson(QJsonDocument::Compact));
    m_keyring->write(headersKey(id), text, headersLabel(targetName(id)), m_completionContext,
                     [this, id](const QString &error) {
                         if (error.isEmpty())
                             return;
                         qWarning().noquote() << "StatusReporter: failed to store the headers for" << id << ":" << error;
                         emit failed(tr("Could not save the ping headers securely"), error);
                     });
}

} // namespace Status
