/*
 * Runs one broker link in one of two modes: Data turns messages into batches of signal values,
 * Discovery lists the topics and JSON fields seen on the broker. Both build a client in
 * applyConfig(), subscribe in onClientConnected() and end in teardown(), which returns the mode to
 * Idle. Messages are routed by mode; data values gather in index-based buffers until
 * flushPending() sends them. Losses are collected by queueLinkLost() and judged in
 * handleLinkLost(), which retries a data link that had once been up and otherwise gives up. The
 * signal list must be set before connectClient().
 */
#include "mqttconnection.h"

#include "helpers/portrange.h"

#include "core/monotonicclock.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSslCertificate>

#include <limits>

namespace {

constexpr int ReconnectBaseMs = 1000;
constexpr int ReconnectCapMs = 30000;
// Compared with <=, so a topic seen 249 ms ago is still held back and one seen 250 ms ago passes.
constexpr int DiscoveryThrottleMs = 249;

// Milliseconds since the first call. The zero point is arbitrary, so the values serve for
// differences only.
qint64 monotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// Reads just the first character, which suits both the option text and a bare number: "1 - At
// least once" gives 1, "7" is cut to 2, and empty or non-numeric text gives 0.
quint8 qosFromText(const QString &value)
{
    const QString first = value.left(1);
    bool ok = false;
    const int qos = first.toInt(&ok, 10);
    if (!ok || qos < 0)
        return 0;
    return quint8(qMin(qos, 2));
}

} // namespace

// Delay before a reconnect: it doubles with each attempt up to the cap, then spreads from 80 % to
// just under 120 % by u, which is expected in [0, 1). Attempt 0 gives 800 to 1199 ms and attempt 3
// gives 6400 to 9599 ms. Attempt 5 would be 32000 ms, is capped to 30000 and gives 24000 to 35999
// ms.
int mqttReconnectDelayMs(int attempt, double u)
{
    // Bounds the shift, so that a long outage with a high attempt count cannot overflow it; the
    // cap is reached far earlier, at 5.
    const int shift = qBound(0, attempt, 16);
    const qint64 raw = qMin<qint64>(qint64(ReconnectBaseMs) << shift, ReconnectCapMs);
    // In whole milliseconds: raw * (0.8 + 0.4 * u) in doubles rounds up to 1.2 * raw for u close to
    // 1, one past the intended range.
    const qint64 low = raw * 4 / 5;
    const qint64 span = raw * 2 / 5;
    const qint64 delay = low + qMin<qint64>(qint64(u * double(span)), span - 1);
    return delay > 0 ? int(delay) : 1;
}

// Takes a plain int, so a code outside the enum still gets a text with its number. The result is
// empty for NoError. The detail, when there is one, is added in brackets, but just in the messages
// that have a place for it.
QString mqttClientErrorText(int code, const QString &host, quint16 port, const QString &detail)
{
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    const QString suffix = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    switch (code) {
    case MqttClient::NoError:
        return {};
    case MqttClient::InvalidProtocolVersion:
        return QStringLiteral("The broker at %1 does not accept MQTT 3.1.1").arg(where);
    case MqttClient::IdRejected:
        return QStringLiteral("The broker rejected the client ID. It may be in use by another client, or not allowed "
                              "by the broker");
    case MqttClient::ServerUnavailable:
        return QStringLiteral("The broker at %1 is unavailable").arg(where);
    case MqttClient::BadUsernameOrPassword:
        return QStringLiteral("The broker rejected the username or password");
    case MqttClient::NotAuthorized:
        return QStringLiteral("Not authorised to connect to the broker at %1").arg(where);
    case MqttClient::TransportInvalid:
        return QStringLiteral("Could not reach the broker at %1%2").arg(where, suffix);
    case MqttClient::ProtocolViolation:
        return QStringLiteral("The broker at %1 closed the connection after a protocol violation").arg(where);
    case MqttClient::Mqtt5SpecificError:
        return QStringLiteral("The broker at %1 refused the connection%2").arg(where, suffix);
    default:
        return QStringLiteral("Unknown MQTT error (code %1) with the broker at %2%3").arg(code).arg(where, suffix);
    }
}

// Tells two kinds of trouble apart by the wording of the reason, as there is no code for it.
// "certificate verify failed" leads to the advice about the CA file; "wrong version number"
// contains neither word and leads to the advice about the port.
QString mqttTlsFailureText(const QString &reason, const QString &host, quint16 port)
{
    if (reason.contains(QLatin1String("certificate"), Qt::CaseInsensitive)
        || reason.contains(QLatin1String("verify"), Qt::CaseInsensitive)) {
        return QStringLiteral("Could not verify the certificate of the broker at %1:%2 (%3). If the broker uses a "
                              "private or self-made certificate, choose its CA certificate file")
            .arg(host)
            .arg(port)
            .arg(reason);
    }
    return QStringLiteral("The broker at %1:%2 did not answer TLS (%3). Check that it accepts TLS connections on this "
                          "port, or turn TLS off")
        .arg(host)
        .arg(port)
        .arg(reason);
}

// Errors that a retry with the same settings would most likely meet again. An unreachable or
// unavailable broker and unknown errors are left out, since these may pass with time.
bool mqttIsPermanentClientError(int code)
{
    switch (code) {
    case MqttClient::InvalidProtocolVersion:
    case MqttClient::IdRejected:
    case MqttClient::BadUsernameOrPassword:
    case MqttClient::NotAuthorized:
    case MqttClient::ProtocolViolation:
    case MqttClient::Mqtt5SpecificError:
        return true;
    default:
        return false;
    }
}

// The limiter's callback reports how often a held-back message was repeated. The clock is a member
// and not a direct call, so the discovery throttle can run on another time source.
MqttConnection::MqttConnection(const QString &instanceName, QObject *parent)
    : QObject(parent)
    , m_instanceName(instanceName)
    , m_diagnosticLimiter(diagnosticWindowMs, [this](const QString &, const QString &lastMessage, quint64 count) {
        emit diagnosticOccurred(m_instanceName, DiagnosticLimiter::summaryText(lastMessage, count),
                                Enums::NotificationSeverity::Warning);
    })
{
    m_monotonicClock = monotonicMs;
    m_reconnectTimer.setSingleShot(true);
    m_flushTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &MqttConnection::onReconnectTimer);
    QObject::connect(&m_flushTimer, &QTimer::timeout, this, &MqttConnection::flushPending);
}

MqttConnection::~MqttConnection()
{
    // Pending data is dropped before teardown(), which would otherwise flush it and emit
    // dataReceived while the object is being destroyed.
    m_flushTimer.stop();
    m_livePending = false;
    m_retainedPending = false;
    m_pendingFlags.fill(false);
    teardown();
}

void MqttConnection::setSignalList(const QList<ComSignalConfig> &signalList)
{
    // The value buffers are sized and indexed by the current route table, so changing it during a
    // link would put values in the wrong places. The list waits for the next connectClient(); an
    // automatic reconnect does not pick it up.
    if (m_mode == Data) {
        m_deferredSignalList = signalList;
        return;
    }
    // A list that waited from an earlier link is now older than this one and must not replace it
    // at the next connect.
    m_deferredSignalList.reset();
    buildRouteTable(m_routes, signalList);
}

// Creates and configures the client; returns an empty string or the text of the error. m_mode must
// be set beforehand, as it affects the client ID. Some errors come after the client has been
// created, so a caller has to run teardown() on failure.
QString MqttConnection::applyConfig(const QVariantMap &configuration)
{
    m_host = configuration.value(QStringLiteral("brokerUrl"), QStringLiteral("localhost")).toString();
    // Checked before the 16-bit port could wrap a larger number round to another port.
    const qint64 port = configuration.value(QStringLiteral("port"), 1883).toLongLong();
    // For example, 67419 cut to 16 bits would be 1883, and the link would go to a port nobody
    // entered.
    if (const QString error = portRangeError(QStringLiteral("Port"), port); !error.isEmpty())
        return error;
    m_port = quint16(port);
    QString clientId = configuration.value(QStringLiteral("clientId")).toString();
    const QString username = configuration.value(QStringLiteral("username")).toString();
    const QString password = configuration.value(QStringLiteral("password")).toString();
    const quint16 keepAlive = quint16(configuration.value(QStringLiteral("keepAlive"), 60).toInt());
    m_qos = qosFromText(configuration.value(QStringLiteral("qos"), 0).toString());
    // A broker closes an existing link when another arrives with the same client ID. The suffix
    // keeps discovery from pushing out a data link that uses the configured ID.
    if (m_mode == Discovery && !clientId.isEmpty())
        clientId += QStringLiteral("-discovery");

    m_client = new MqttClient(this);
    m_client->setHostname(m_host);
    m_client->setPort(m_port);
    if (!clientId.isEmpty())
        m_client->setClientId(clientId);
    if (!username.isEmpty())
        m_client->setUsername(username);
    if (!password.isEmpty())
        m_client->setPassword(password);
    m_client->setKeepAlive(keepAlive);
    wireClientSignals();

    m_useTls = configuration.value(QStringLiteral("tls")).toString() == QLatin1String("On");
    m_caFile.clear();
    if (!m_useTls)
        return {};
    const QString caFile = configuration.value(QStringLiteral("caFile")).toString().trimmed();
    if (!caFile.isEmpty()) {
        // Read here just to check it, so that a wrong file gives a clear message before connecting
        // and not a vague TLS failure later. FixedString takes the path literally; characters such
        // as * or [ in a file name are not wildcards.
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (certificates.isEmpty())
            return QStringLiteral("The CA certificate file '%1' could not be read, or holds no PEM certificate").arg(caFile);
        m_caFile = caFile;
    }
    m_client->setTls(true, m_caFile);
    return {};
}

// Client and connection live on the same thread, so these slots run inside the client's own emit.
// Whatever they do must leave the client alive until it returns.
void MqttConnection::wireClientSignals()
{
    QObject::connect(m_client, &MqttClient::connected, this, &MqttConnection::onClientConnected);
    QObject::connect(m_client, &MqttClient::stateChanged, this, &MqttConnection::onClientStateChanged);
    QObject::connect(m_client, &MqttClient::errorChanged, this, &MqttConnection::onErrorChanged);
    QObject::connect(m_client, &MqttClient::messageReceived, this, &MqttConnection::onSubscriptionMessageReceived);
    QObject::connect(m_client, &MqttClient::tlsErrorOccurred, this, &MqttConnection::onTlsError);
}

void MqttConnection::connectToBroker()
{
    // Text left from an earlier attempt would make handleLinkLost() treat the next loss as a TLS
    // failure and give up.
    m_sslErrorText.clear();
    m_client->connectToHost();
}

void MqttConnection::onTlsError(const QString &text)
{
    if (m_sslErrorText.isEmpty())
        m_sslErrorText = text;
}

// Sizes the buffers to the route table, so it must run after the table is built and before the
// first message. NaN stands for "no value yet".
void MqttConnection::resetBuffers()
{
    const int count = m_routes.signalCount;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m_latestValues = QList<double>(count, nan);
    m_pendingValues = QList<double>(count, nan);
    m_retainedFlags = QList<bool>(count, false);
    m_pendingFlags = QList<bool>(count, false);
    m_retainedCount = 0;
    m_livePending = false;
    m_retainedPending = false;
}

void MqttConnection::connectClient(const QVariantMap &configuration)
{
    // teardown() sets the mode to Idle, and the signal list that waited for the old link can then
    // be applied below.
    if (m_client) {
        qWarning().noquote() << "MqttConnection::connectClient() - client already active for" << m_instanceName
                             << ", tearing down first";
        teardown();
    }
    if (m_deferredSignalList) {
        buildRouteTable(m_routes, *m_deferredSignalList);
        m_deferredSignalList.reset();
    }
    // A signal whose route could not be built is reported and left out; the others still connect.
    for (const QString &error : std::as_const(m_routes.errors)) {
        emit diagnosticOccurred(m_instanceName, error + QStringLiteral("; the signal will not update"),
                                Enums::NotificationSeverity::Warning);
    }
    // Nothing has been created yet, so there is nothing to tear down; the mode is still Idle.
    if (m_routes.routes.isEmpty()) {
        emit errorOccurred(m_instanceName, QStringLiteral("No signals configured — discover and add signals before connecting"));
        emit comStateChanged(m_instanceName, Enums::ComState::ConnectError);
        return;
    }
    m_mode = Data;
    // Until the broker has accepted this link once, a failure is final and is not retried.
    m_linkEstablished = false;
    m_reconnectAttempt = 0;
    resetBuffers();
    if (const QString error = applyConfig(configuration); !error.isEmpty()) {
        teardown();
        emit errorOccurred(m_instanceName, error);
        emit comStateChanged(m_instanceName, Enums::ComState::ConnectError);
        return;
    }
    // Just a hint: the link is still attempted, as a broker may offer TLS on this port.
    if (m_useTls && m_port == 1883) {
        emit diagnosticOccurred(m_instanceName,
                                QStringLiteral("TLS is on but the port is 1883. TLS brokers usually listen on 8883"),
                                Enums::NotificationSeverity::Info);
    }
    // Reported before the attempt starts, so that it comes ahead of any outcome.
    emit comStateChanged(m_instanceName, Enums::ComState::Connecting);
    connectToBroker();
}

void MqttConnection::startDiscovery(const QVariantMap &configuration)
{
    if (m_client) {
        qWarning().noquote() << "MqttConnection::startDiscovery() - client already active for" << m_instanceName
                             << ", tearing down first";
        teardown();
    }
    // Set before applyConfig(), which adds the discovery suffix to the client ID in this mode.
    // Failures here are reported as a diagnostic and discoveryEnded, without touching the
    // connection state.
    m_mode = Discovery;
    if (const QString error = applyConfig(configuration); !error.isEmpty()) {
        teardown();
        emit diagnosticOccurred(m_instanceName, error, Enums::NotificationSeverity::Warning);
        emit discoveryEnded(m_instanceName);
        return;
    }
    connectToBroker();
}

// Does not emit discoveryEnded, since the caller asked for the end. A data link is left alone.
void MqttConnection::stopDiscovery()
{
    if (m_mode == Discovery)
        teardown();
}

void MqttConnection::onClientConnected()
{
    if (m_mode == Discovery) {
        // "#" matches topics at each level, except those starting with $, which MQTT keeps out of
        // such wildcards. QoS 0 is enough for a look at what is there.
        if (!m_client->subscribe(QStringLiteral("#"), 0)) {
            emit diagnosticOccurred(m_instanceName, QStringLiteral("Failed to subscribe to wildcard topic"),
                                    Enums::NotificationSeverity::Warning);
            teardown();
            emit discoveryEnded(m_instanceName);
            return;
        }
        m_subscriptions = {QStringLiteral("#")};
        return;
    }
    if (m_mode != Data)
        return;
    // Runs after each reconnect as well, because the client uses clean sessions and the broker has
    // forgotten the topics. Just the accepted ones are noted, for teardown() to unsubscribe; a
    // refused topic gives a warning and the rest go on.
    m_subscriptions.clear();
    for (auto it = m_routes.routes.constBegin(); it != m_routes.routes.constEnd(); ++it) {
        if (m_client->subscribe(it.key(), m_qos)) {
            m_subscriptions.append(it.key());
        } else {
            emit diagnosticOccurred(m_instanceName, QStringLiteral("Failed to subscribe to topic '%1'").arg(it.key()),
                                    Enums::NotificationSeverity::Warning);
        }
    }
    // From here on a loss leads to retries, and the back-off starts again at about one second.
    m_linkEstablished = true;
    m_reconnectAttempt = 0;
    // Connected follows the first message (the plug-in object sets it): until then nothing has
    // shown that the topics deliver, also after a reconnect.
    emit comStateChanged(m_instanceName, Enums::ComState::WaitingForData);
}

void MqttConnection::onClientStateChanged(MqttClient::ClientState state)
{
    if (state == MqttClient::Disconnected)
        queueLinkLost();
}

void MqttConnection::onErrorChanged(MqttClient::ClientError error)
{
    if (error == MqttClient::NoError)
        return;
    // Kept for handleLinkLost(), which runs later from the event loop.
    m_lastError = error;
    queueLinkLost();
}

// One failure can arrive twice, as errorChanged and as Disconnected; the flag merges them into one
// handling. It is put off to the event loop because both arrive from inside the client, which
// should finish its own work before it is torn down or restarted.
void MqttConnection::queueLinkLost()
{
    if (m_linkLostPending)
        return;
    m_linkLostPending = true;
    QTimer::singleShot(0, this, &MqttConnection::handleLinkLost);
}

void MqttConnection::handleLinkLost()
{
    // teardown() clears the flag, so a shot that was queued before it finds nothing to do.
    if (!m_linkLostPending)
        return;
    int code = m_lastError;
    m_linkLostPending = false;
    m_lastError = 0;
    // The client may be gone or already connecting again by now, and then the old loss no longer
    // matters.
    if (!m_client || m_client->state() != MqttClient::Disconnected)
        return;
    // Only the state change was seen, so the client is asked for its last error.
    if (code == 0)
        code = m_client->error();
    const QString detail = m_client->transportErrorString();
    QString message;
    // The TLS reason wins over the code, which would say no more than that the transport failed.
    if (!m_sslErrorText.isEmpty()) {
        message = mqttTlsFailureText(m_sslErrorText, m_host, m_port);
    } else if (code != 0) {
        message = mqttClientErrorText(code, m_host, m_port, detail);
    } else {
        message = QStringLiteral("Lost connection to the broker at %1:%2").arg(m_host).arg(m_port);
    }

    // Discovery is not retried. The message was put together before teardown(), which lets go of
    // the client it came from.
    if (m_mode == Discovery) {
        emit diagnosticOccurred(m_instanceName, message, Enums::NotificationSeverity::Warning);
        teardown();
        emit discoveryEnded(m_instanceName);
        return;
    }
    if (m_mode != Data)
        return;
    // Gives up on a TLS failure, on an error that would repeat, or if the link never came up. A
    // mistyped host therefore ends at once with ConnectError, while the same unreachable host
    // after a working link is tried again.
    if (!m_sslErrorText.isEmpty() || mqttIsPermanentClientError(code) || !m_linkEstablished) {
        teardown();
        emit errorOccurred(m_instanceName, message);
        emit comStateChanged(m_instanceName, Enums::ComState::ConnectError);
        return;
    }
    // Values that came in before the loss go out ahead of the Reconnecting report.
    flushPending();
    m_subscriptions.clear();
    const quint64 draw = QRandomGenerator::global()->generate64();
    // The top 53 bits of the draw fit a double exactly. Scaled by 2 to the power of -53 they give
    // a value from 0 to just below 1, as mqttReconnectDelayMs() expects. The random share keeps
    // many clients from returning at the same moment after a broker restart.
    const double u = double(draw >> 11) * 0x1.0p-53;
    const int delay = mqttReconnectDelayMs(m_reconnectAttempt, u);
    // Attempt 0 means that a working link was lost; later rounds are failed retries, so the error
    // text says more.
    const QString lossText = m_reconnectAttempt == 0
        ? QStringLiteral("Lost connection to the broker at %1:%2%3")
              .arg(m_host)
              .arg(m_port)
              .arg(detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail))
        : message;
    qWarning().noquote() << "MqttConnection -" << m_instanceName << ":" << lossText << "- reconnecting in" << delay
                         << "ms (attempt" << m_reconnectAttempt + 1 << ")";
    emit comStateChanged(m_instanceName, Enums::ComState::Reconnecting);
    m_reconnectTimer.start(delay);
}

void MqttConnection::onReconnectTimer()
{
    if (!m_client || m_mode != Data)
        return;
    // Raised before the attempt, so if that fails too the next wait is longer: about 1, 2, 4, 8
    // and 16 s, then 30 s. A successful connect sets it back to 0.
    ++m_reconnectAttempt;
    connectToBroker();
}

// Ends the link in either mode without reporting a state; callers do that. It can be called with
// no client, and then still stops the timers and returns to Idle.
void MqttConnection::teardown()
{
    flushPending();
    m_reconnectTimer.stop();
    m_linkLostPending = false;
    m_lastError = 0;
    if (!m_client) {
        m_mode = Idle;
        return;
    }
    // Cut first, so that the Disconnected caused by the lines below does not come back as a lost
    // link.
    QObject::disconnect(m_client, nullptr, this, nullptr);
    for (const QString &topic : std::as_const(m_subscriptions))
        m_client->unsubscribe(topic);
    m_subscriptions.clear();
    if (m_client->state() != MqttClient::Disconnected)
        m_client->disconnectFromHost();
    // Deleted later, because teardown() can be called from a slot of this very client, such as
    // onClientConnected() after a refused subscription.
    m_client->deleteLater();
    m_client = nullptr;
    m_mode = Idle;
    m_diagnosticLimiter.clear();
    m_discoveryLastSeen.clear();
}

void MqttConnection::disconnectClient()
{
    if (!m_client || m_mode != Data)
        return;
    // Sends the last values while the link still counts as connected, before DisConnecting is
    // reported.
    flushPending();
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnecting);
    teardown();
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
}

void MqttConnection::onSubscriptionMessageReceived(const QString &topic, const QByteArray &payload, bool retained)
{
    if (m_mode == Discovery)
        handleDiscoveryMessage(topic, payload, retained);
    else if (m_mode == Data)
        handleDataMessage(topic, payload, retained);
}

// Gathers values from several messages into one sample until the flush timer fires. Live values go
// to the pending sample and to the latest values; retained ones go to the latest values alone,
// because they may be old and must not appear as a new measurement.
void MqttConnection::handleDataMessage(const QString &topic, const QByteArray &payload, bool retained)
{
    const MqttExtractResult result = extractSignalValues(m_routes, topic, payload);
    for (const MqttDiagnostic &diagnostic : result.diagnostics) {
        // The same problem can occur in each message of a fast topic; the limiter passes some on
        // and sums up the rest.
        if (m_diagnosticLimiter.allow(diagnostic.key, diagnostic.message))
            emit diagnosticOccurred(m_instanceName, diagnostic.message, Enums::NotificationSeverity::Warning);
    }
    if (result.values.isEmpty())
        return;
    // A sample holds one value per signal. If signal 0 gets 1 and then 2 before the timer fires,
    // the 1 is flushed first, so neither is lost. Messages for different signals can share a
    // sample.
    if (!retained && m_livePending) {
        for (const MqttSignalValue &value : result.values) {
            if (value.signalIndex < m_pendingFlags.size() && m_pendingFlags.at(value.signalIndex)) {
                flushPending();
                break;
            }
        }
    }
    for (const MqttSignalValue &value : result.values) {
        const int i = value.signalIndex;
        if (i >= m_latestValues.size())
            continue;
        m_latestValues[i] = value.value;
        if (retained) {
            // m_retainedCount equals the number of set flags, which mark signals whose latest
            // value is a retained one. Changing it just when a flag flips keeps the two in step
            // when the same topic repeats.
            if (!m_retainedFlags.at(i)) {
                m_retainedFlags[i] = true;
                ++m_retainedCount;
            }
        } else {
            m_pendingValues[i] = value.value;
            m_pendingFlags[i] = true;
            if (m_retainedFlags.at(i)) {
                m_retainedFlags[i] = false;
                --m_retainedCount;
            }
        }
    }
    emit rawDataReceived(m_instanceName, RawFrame{payload, QDateTime::currentMSecsSinceEpoch()});
    if (retained) {
        m_retainedPending = true;
    } else {
        m_livePending = true;
        // The sample carries the time of its last live message.
        m_pendingTimestampUs = MonotonicClock::instance().nowUs();
    }
    // A running timer is not restarted. Otherwise a steady stream of messages would push the flush
    // back again and again.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(flushIntervalMs);
}

// m_pendingValues is not reset after a flush, so a sample repeats the last live value of signals
// without a new message, and holds NaN for those that had no live value yet.
void MqttConnection::flushPending()
{
    m_flushTimer.stop();
    if (!m_livePending && !m_retainedPending)
        return;
    DataBatch batch;
    batch.instanceName = m_instanceName;
    if (m_livePending)
        batch.samples.append(DataSample{m_pendingTimestampUs, m_pendingValues});
    // Signals known just from a retained message are NaN in the sample, so the latest values go
    // along for as long as there are such signals.
    if (m_retainedPending || m_retainedCount > 0)
        batch.latestValues = m_latestValues;
    // Cleared before the emit, so a slot that leads back here finds nothing pending and the batch
    // is not sent twice.
    m_livePending = false;
    m_retainedPending = false;
    m_pendingFlags.fill(false);
    emit dataReceived(m_instanceName, batch);
}

void MqttConnection::handleDiscoveryMessage(const QString &topic, const QByteArray &payload, bool retained)
{
    // The throttle runs on a monotonic clock: a wall-clock step back must not mute seen topics.
    const qint64 nowMonotonic = m_monotonicClock();
    const auto seen = m_discoveryLastSeen.constFind(topic);
    if (seen != m_discoveryLastSeen.constEnd() && nowMonotonic - *seen <= DiscoveryThrottleMs)
        return;
    // Noted just for messages that pass, so a fast topic is still shown about four times a second
    // and not muted for good.
    m_discoveryLastSeen.insert(topic, nowMonotonic);
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();

    // A JSON payload gives one item for each leaf, up to the limit. Payloads that do not parse or
    // have no leaves fall through and are listed as a single item for the whole topic.
    if (looksLikeJson(payload)) {
        if (const auto document = parseJsonPayload(payload)) {
            const QList<JsonLeaf> leaves = collectJsonLeaves(*document, discoveryLeafLimit);
            if (!leaves.isEmpty()) {
                for (const JsonLeaf &leaf : leaves)
                    emitDiscoveredItem(topic, leaf.path, leaf.text, retained, nowMs);
                return;
            }
        }
    }
    emitDiscoveredItem(topic, QString(), QString::fromUtf8(payload), retained, nowMs);
}

void MqttConnection::emitDiscoveredItem(const QString &topic, const QString &path, const QString &previewText,
                                        bool retained, qint64 nowMs)
{
    DiscoveredItem item;
    if (path.isEmpty()) {
        item.key = topic;
        item.label = topic;
    } else {
        // The line break keeps keys distinct where labels are not: topic "a.b" without a path and
        // topic "a" with path "b" are both labelled "a.b", but their keys differ.
        item.key = topic + QLatin1Char('\n') + path;
        // An array path joins directly, a named one with a dot: "pump" with "[0]" reads "pump[0]",
        // with "temp" it reads "pump.temp".
        item.label = path.startsWith(QLatin1Char('[')) ? topic + path : topic + QLatin1Char('.') + path;
    }
    item.preview = previewText;
    item.lastSeenMs = nowMs;
    item.mqtt = DiscoveredMqttPart{topic, retained, path};
    emit discoveryItemFound(m_instanceName, item);
}
