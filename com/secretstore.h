#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

// Asynchronous access to the desktop keyring for the application's secrets.
// Every operation starts one keyring job and returns at once; completions arrive from the event loop.
// The methods are virtual so that tests can put an in-memory store in place of the keyring.
class SecretStore : public QObject
{
    Q_OBJECT

public:
    // Outcome of a read: a value (entry found), nothing (no such entry), or an error text (keyring failed).
    struct ReadResult
    {
        std::optional<QString> value;
        QString error;
    };
    using ReadCallback = std::function<void(const ReadResult &result)>;
    // Receives the keyring's error text, empty on success.
    using WriteCallback = std::function<void(const QString &error)>;

    explicit SecretStore(QObject *parent = nullptr);
    ~SecretStore() override;

    // The process-wide keyring-backed store.
    static SecretStore &instance();

    // The keyring service under which every entry of the application lives.
    static QString serviceName();

    // Reads the entry; the callback runs on the context's thread and is dropped when the context dies first.
    virtual void read(const QString &key, QObject *context, ReadCallback callback);

    // Writes the entry; failures are logged and handed to the callback when one is given.
    // The completion is bound to the context, or to the store itself when the context is null.
    // The label is what a keyring manager shows for the entry: it names what the entry holds, in the
    // form "Tandemix: <what>" (see entryLabel()).
    virtual void write(const QString &key, const QString &value, const QString &label, QObject *context,
                       WriteCallback callback);

    // Gives an existing entry a new label (its holder was renamed); the value stays untouched.
    virtual void relabel(const QString &key, const QString &label);

    // Deletes the entry; a missing entry is not an error, any other failure is logged.
    virtual void remove(const QString &key);

    // "Tandemix: " followed by what the entry holds, such as "status target Uptime".
    static QString entryLabel(const QString &what);

    // Runs the event loop until the keyring has answered every write and removal begun so far, at
    // most timeoutMs: a keyring job is carried out only while the loop runs, so a change made as the
    // program ends (a field left at the quit) is lost unless someone waits for it. The keys of the
    // changes still unanswered; empty when all were answered.
    QStringList finishChanges(int timeoutMs);

private:
    // Counts the job's change as in flight until the keyring answers it.
    void trackChange(QKeychain::Job *job, const QString &key);

    // The keys of the writes and removals begun and not yet answered, one entry per change.
    QStringList m_changesInFlight;
};
