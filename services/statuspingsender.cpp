/*
 * Sends pings to the configured targets, taking URLs and headers from the secrets store and the
 * program's state from a source object's properties. Normal pings are asynchronous and report
 * through a callback, whereas shutdown pings block in a local event loop until they are answered
 * or a time limit passes. The sender owns the network object; after stop() it sends nothing more,
 * so shutdown pings have to come before it.
 */
#include "services/statuspingsender.h"

#include "services/networkinterface.h"
#include "services/statustargetsecrets.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSysInfo>
#include <QTimer>

namespace Status {

StatusPingSender::StatusPingSender(NetworkInterface *network, const StatusTargetSecrets *secrets, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_secrets(secrets)
    , m_completionContext(new QObject(this))
{
    // The reported uptime counts from the construction of this object.
    m_uptimeClock.start();
}

StatusPingSender::~StatusPingSender()
{
    stop();
}

void StatusPingSender::setStateSource(QObject *source)
{
    m_stateSource = source;
}

void StatusPingSender::stop()
{
    // The context goes first, which disconnects the pending completions: deleting the network may
    // end its replies, and no callback may run then. Both pointers are cleared, so a second call,
    // as from the destructor, does nothing.
    delete m_completionContext;
    m_completionContext = nullptr;
    delete m_network;
    m_network = nullptr;
}

PingFacts StatusPingSender::currentFacts() const
{
    PingFacts facts;
    facts.appVersion = QCoreApplication::applicationVersion();
    facts.host = QSysInfo::machineHostName();
    facts.uptimeMs = m_uptimeClock.elapsed();
    facts.now = QDateTime::currentDateTime();
    // Without a source the ping reports no recording, no busy interface and 0 bytes.
    if (m_stateSource) {
        facts.recording = m_stateSource->property("loggingEnabled").toBool();
        facts.comBusy = m_stateSource->property("anyComInterfaceIsBusy").toBool();
        facts.logBytes = totalLogBytes(m_stateSource->property("fileLogStats").toMap());
    }
    return facts;
}

std::optional<PingResult> StatusPingSender::send(const StatusTarget &target, PingEvent event, const QString &message,
                                                 Completion done)
{
    const QUrl url = pingUrl(m_secrets->url(target.id), target.preset, event);
    // A failure known at once is the return value, and the callback is not called. An empty return
    // value means the callback will get the result, unless stop() comes first.
    if (!url.isValid() || url.host().isEmpty())
        return PingResult{false, tr("Invalid URL")};
    const QVariantMap headers = m_secrets->effectiveHeaders(target);
    const QString contentType = contentTypeFor(target.preset, headers);
    const QNetworkRequest request = buildPingRequest(url, contentType, headers, false);
    const QByteArray body = renderBody(target.bodyTemplate, contentType, templateVariables(event, message, currentFacts()));

    QNetworkReply *reply = nullptr;
    QNetworkAccessManager::Operation sent = QNetworkAccessManager::PostOperation;
    if (m_network && m_completionContext) {
        const QString method = target.method.toUpper();
        if (method == QLatin1String("GET")) {
            sent = QNetworkAccessManager::GetOperation;
            reply = m_network->get(request);
        } else if (method == QLatin1String("PUT")) {
            sent = QNetworkAccessManager::PutOperation;
            reply = m_network->put(request, body);
        } else {
            // Any method other than GET and PUT is sent as POST, matching the initial value of
            // "sent".
            reply = m_network->post(request, body);
        }
    }
    if (!reply)
        return PingResult{false, tr("Request could not be created")};
    // The operation sent is kept with the callback because a redirect can change the one the reply
    // reports.
    connect(reply, &QNetworkReply::finished, m_completionContext, [reply, sent, done = std::move(done)] {
        reply->deleteLater();
        done(classifyReply(reply, sent));
    });
    return std::nullopt;
}

void StatusPingSender::sendShutdownPings(const QList<StatusTarget> &targets)
{
    if (!m_network)
        return;
    QEventLoop loop;
    int waiting = 0;
    const QString message = tr("exited cleanly");
    // Read once, so all targets report the same time and uptime.
    const PingFacts facts = currentFacts();
    for (const StatusTarget &target : targets) {
        if (!target.isActive())
            continue;
        const QUrl url = pingUrl(m_secrets->url(target.id), target.preset, PingEvent::ShuttingDown);
        if (!url.isValid())
            continue;
        const QVariantMap headers = m_secrets->effectiveHeaders(target);
        const QString contentType = contentTypeFor(target.preset, headers);
        const QByteArray body = renderBody(target.bodyTemplate, contentType,
                                           templateVariables(PingEvent::ShuttingDown, message, facts));
        QNetworkReply *reply = m_network->post(buildPingRequest(url, contentType, headers, true), body);
        if (!reply)
            continue;
        ++waiting;
        // The loop is the context of the connection: a reply that finishes after this function has
        // returned no longer reaches the handler, which refers to local variables.
        connect(reply, &QNetworkReply::finished, &loop, [reply, &waiting, &loop] {
            reply->deleteLater();
            if (--waiting == 0)
                loop.quit();
        });
    }
    if (waiting == 0)
        return;
    // Limits the whole wait, however many replies are outstanding; if the last one comes sooner,
    // the timer's call goes with the loop.
    QTimer::singleShot(ShutdownWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Status
