#pragma once

#include "services/statusping.h"
#include "services/statustarget.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class NetworkInterface;

namespace Status {

class StatusTargetSecrets;

// Sends the pings of the status targets through the network seam: composes each request and body
// from the target, its URL and header values and the state of the running program, and reads the
// reply into a result. Redirects stay on the target's own origin (buildPingRequest).
class StatusPingSender : public QObject
{
    Q_OBJECT

public:
    /// How long shutdown pings may take together.
    static constexpr int ShutdownWaitMs = 3000;

    using Completion = std::function<void(const PingResult &result)>;

    /// Takes ownership of the network access; the secrets must outlive the sender.
    StatusPingSender(NetworkInterface *network, const StatusTargetSecrets *secrets, QObject *parent = nullptr);
    ~StatusPingSender() override;

    /// The object whose properties "loggingEnabled", "anyComInterfaceIsBusy" and "fileLogStats"
    /// the ping bodies report.
    void setStateSource(QObject *source);
    /// Ends network access: no request goes out and no reply is reported afterwards.
    void stop();
    bool isStopped() const { return m_network == nullptr; }

    /// Sends the target's ping for event. Gives the result of a ping that could not go out
    /// ("Invalid URL", "Request could not be created") at once; otherwise nothing, and done gets
    /// the result when the reply is in.
    std::optional<PingResult> send(const StatusTarget &target, PingEvent event, const QString &message, Completion done);
    /// Posts the shutdown ping of every active target and waits until all replies are in, at most
    /// ShutdownWaitMs.
    void sendShutdownPings(const QList<StatusTarget> &targets);

private:
    PingFacts currentFacts() const;

    NetworkInterface *m_network;
    const StatusTargetSecrets *m_secrets;
    // Context of every reply completion: deleted by stop(), so nothing arrives later.
    QObject *m_completionContext;
    QPointer<QObject> m_stateSource;
    QElapsedTimer m_uptimeClock;
};

} // namespace Status
