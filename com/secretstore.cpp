/*
 * Secrets are read, written and deleted through QtKeychain jobs, and the Secret Service is asked
 * directly over D-Bus for what the jobs do not offer: telling a locked entry from a missing one,
 * and setting its label. A read that finds nothing goes on to an attribute search before its
 * callback runs; a successful write goes on to the same search to label the items found. Writes
 * and removals are also listed as in flight until answered, which is what finishChanges waits on.
 */
#include "com/secretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDebug>

#include <functional>

namespace {

// The plain-text fallback would put secrets into a settings file: it stays off, whatever the build default.
template<typename Job>
Job *startJob(const QString &key)
{
    auto *job = new Job(SecretStore::serviceName());
    // The job deletes itself once it has finished, so its pointer must not be kept beyond the
    // handlers of its finished signal.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString errorText(const QKeychain::Job *job)
{
    const QString text = job->errorString();
    // A back end may fail without a text. The number keeps the result non-empty, which matters
    // because callers take an empty error for success or for a missing entry.
    return text.isEmpty() ? QStringLiteral("unknown keyring error (%1)").arg(int(job->error())) : text;
}

using StringMap = QMap<QString, QString>;

using ItemPaths = QList<QDBusObjectPath>;
// Whether the Secret Service answered, and the entry's items in unlocked and in locked collections.
using SearchCallback = std::function<void(bool answered, const ItemPaths &unlocked, const ItemPaths &locked)>;

const QString SecretsService = QStringLiteral("org.freedesktop.secrets");

// Looks the entry up in the Secret Service by the attributes under which QtKeychain files it.
void searchItems(const QString &key, QObject *receiver, SearchCallback callback)
{
    // The string map must be known to the D-Bus type system before it can be sent as an argument;
    // the static does this once, on the first search.
    static const QMetaType registered = qDBusRegisterMetaType<StringMap>();
    Q_UNUSED(registered);

    QDBusMessage search = QDBusMessage::createMethodCall(SecretsService, QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    // Both attributes must match those of the stored entry: the key as user and the service name
    // as server. If either differs, the search finds nothing.
    search << QVariant::fromValue(StringMap{{QStringLiteral("user"), key},
                                            {QStringLiteral("server"), SecretStore::serviceName()}});
    // The receiver is both parent of the watcher and context of the connection, so when it dies
    // first the callback is never called.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(search), receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                     [callback = std::move(callback)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<ItemPaths, ItemPaths> reply = *finished;
                         // An error reply, such as when no Secret Service runs on the session bus,
                         // arrives here as well, so the callback still runs, with answered false
                         // and both lists empty.
                         if (!reply.isValid()) {
                             callback(false, {}, {});
                             return;
                         }
                         callback(true, reply.argumentAt<0>(), reply.argumentAt<1>());
                     });
}

// A locked keyring answers a lookup as if the entry did not exist. Asks the Secret Service whether the
// entry is held in a locked collection, so that the caller can say so instead of "missing".
void reportMissingOrLocked(const QString &key, QObject *receiver, SecretStore::ReadCallback callback)
{
    searchItems(key, receiver,
                [callback = std::move(callback)](bool, const ItemPaths &, const ItemPaths &locked) {
                    SecretStore::ReadResult result;
                    // Any other back end, or no answer: the entry is simply missing.
                    if (!locked.isEmpty())
                        result.error = QStringLiteral("The keyring is locked");
                    // Value and error both empty is how the caller recognises a missing entry.
                    if (callback)
                        callback(result);
                });
}

// QtKeychain labels every entry with the service name alone; the label a keyring manager shows is
// set on the Secret Service items afterwards. Other back ends keep their own labels.
void applyLabel(const QString &key, const QString &label, QObject *receiver)
{
    // Only items in unlocked collections are labelled. When the service did not answer, the list
    // is empty and nothing happens.
    searchItems(key, receiver, [key, label](bool, const ItemPaths &unlocked, const ItemPaths &) {
        for (const QDBusObjectPath &item : unlocked) {
            QDBusMessage set = QDBusMessage::createMethodCall(SecretsService, item.path(),
                                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Set"));
            // Set takes the interface, the property name and the value as a variant; the
            // QDBusVariant wrapper makes the label travel as a variant rather than as a plain
            // string.
            set << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Label")
                << QVariant::fromValue(QDBusVariant(label));
            // Has no parent and serves as its own context, so the outcome is still logged when the
            // receiver is gone by then; it frees itself in the handler.
            auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(set));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                             [key](QDBusPendingCallWatcher *finished) {
                                 finished->deleteLater();
                                 if (finished->isError())
                                     qWarning() << "SecretStore - could not label" << key << ":"
                                                << finished->error().message();
                             });
        }
    });
}

} // namespace

SecretStore::SecretStore(QObject *parent)
    : QObject(parent)
{
}

SecretStore::~SecretStore() = default;

SecretStore &SecretStore::instance()
{
    static SecretStore store;
    return store;
}

QString SecretStore::serviceName()
{
    // The jobs file entries under this name and the label search looks for it, so entries stored
    // under one name are not found after it is changed.
    return QStringLiteral("Tandemix");
}

void SecretStore::read(const QString &key, QObject *context, ReadCallback callback)
{
    auto *job = startJob<QKeychain::ReadPasswordJob>(key);
    // Also passed on to the search after EntryNotFound, so one object's lifetime covers both
    // stages of the read.
    QObject *receiver = context ? context : this;
    connect(job, &QKeychain::Job::finished, receiver,
            [key, receiver, callback = std::move(callback)](QKeychain::Job *finished) {
                // Handled apart from the other errors because the answer is not final yet: the
                // callback runs later, from the search, and must not be called here too.
                if (finished->error() == QKeychain::EntryNotFound) {
                    reportMissingOrLocked(key, receiver, callback);
                    return;
                }
                ReadResult result;
                if (finished->error() == QKeychain::NoError)
                    result.value = static_cast<QKeychain::ReadPasswordJob *>(finished)->textData();
                else
                    result.error = errorText(finished);
                if (callback)
                    callback(result);
            });
    job->start();
}

void SecretStore::trackChange(QKeychain::Job *job, const QString &key)
{
    // One entry per change, not per key: two writes of the same key add it twice, and each answer
    // takes one away, so the key stays listed until both are answered.
    m_changesInFlight.append(key);
    // Connected first, so the change counts as answered before anyone is told of the answer.
    connect(job, &QKeychain::Job::finished, this, [this, key] { m_changesInFlight.removeOne(key); });
}

QStringList SecretStore::finishChanges(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Each round handles events for up to about 50 ms before the deadline is checked again, so the
    // wait can overrun slightly. A timeout of 0 runs no round and returns the list as it stands.
    // Other events are handled too, so slots may run and begin further changes, which are then
    // waited for as well.
    while (!m_changesInFlight.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return m_changesInFlight;
}

QString SecretStore::entryLabel(const QString &what)
{
    return serviceName() + QStringLiteral(": ") + what;
}

void SecretStore::write(const QString &key, const QString &value, const QString &label, QObject *context,
                        WriteCallback callback)
{
    auto *job = startJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    // Must precede the connection below: slots run in the order in which they were connected, so a
    // callback that looks at the changes in flight no longer finds this one.
    trackChange(job, key);
    // The label and the log line hang on this connection too, so they need a context that lives
    // until the answer. The tracking is bound to the store and ends either way.
    connect(job, &QKeychain::Job::finished, context ? context : this,
            [this, key, label, callback = std::move(callback)](QKeychain::Job *finished) {
                QString error;
                if (finished->error() != QKeychain::NoError) {
                    error = errorText(finished);
                    qWarning() << "SecretStore - could not store" << key << ":" << error;
                } else {
                    // Possible only after the write succeeded, since the search has to find the
                    // stored item. The callback does not wait for the label, and a failure to set
                    // it is only logged.
                    applyLabel(key, label, this);
                }
                if (callback)
                    callback(error);
            });
    job->start();
}

void SecretStore::relabel(const QString &key, const QString &label)
{
    // Nothing is created: for a key without an unlocked item the search yields no target and the
    // call has no effect.
    applyLabel(key, label, this);
}

void SecretStore::remove(const QString &key)
{
    auto *job = startJob<QKeychain::DeletePasswordJob>(key);
    trackChange(job, key);
    connect(job, &QKeychain::Job::finished, this, [key](QKeychain::Job *finished) {
        // A missing entry is already the state that was asked for, so it passes silently.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            qWarning() << "SecretStore - could not remove" << key << ":" << errorText(finished);
    });
    job->start();
}
