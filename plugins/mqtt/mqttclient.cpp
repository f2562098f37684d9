/*
 * Drives libmosquitto from the Qt event loop. connectToHost() resolves the host, startConnect()
 * builds a new library handle with its options and callbacks, and watchSocket() ties the handle's
 * socket to two notifiers and the housekeeping timer. These call the library's loop functions and
 * pass the result to handleLoopResult(), which refreshes the interest in writing or ends in
 * fail(). The library's callbacks run inside such calls and find their object through the user
 * pointer given to mosquitto_new(). m_state and m_closing decide whether a late result still
 * counts or has already been dealt with.
 */
#include "mqttclient.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace {

// The library must be initialised before a handle is made. The lambda runs when the static is
// first reached, and the language guarantees a single run even if several clients are constructed
// on different threads.
void initLibraryOnce()
{
    static const bool initialised = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)initialised;
}

} // namespace

MqttClient::MqttClient(QObject *parent)
    : QObject(parent)
    , m_housekeeping(new QTimer(this))
{
    initLibraryOnce();
    m_housekeeping->setInterval(1000);
    // The timer is set up but not started here: watchSocket() starts it and unwatchSocket() stops
    // it, so it ticks just while there is a socket to look after.
    connect(m_housekeeping, &QTimer::timeout, this, &MqttClient::onHousekeeping);
}

MqttClient::~MqttClient()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
    // The notifiers go before the handle, because destroying the handle closes the socket they
    // watch.
    unwatchSocket();
    if (m_handle) {
        mosquitto_disconnect(m_handle);
        mosquitto_destroy(m_handle);
    }
}

// Emits on a real change alone, so several paths may report Disconnected for the same loss and
// listeners still hear it once. The member is written first, so a slot that asks state() sees the
// new value.
void MqttClient::setState(ClientState state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void MqttClient::connectToHost()
{
    if (m_state != Disconnected)
        return;
    // fail() emits errorChanged just when the code differs from m_error. Without this reset, a
    // second attempt failing in the same way would change the state but report no error.
    m_error = NoError;
    m_transportError.clear();
    m_lastTlsError.clear();
    // Left set by an earlier disconnectFromHost(). If it stayed set, handleLoopResult() would take
    // a failure of the new link for the end of a requested close and report no error.
    m_closing = false;
    setState(Connecting);
    const QHostAddress literal(m_host);
    if (!literal.isNull()) {
        // Reported from the event loop, like every other outcome.
        QMetaObject::invokeMethod(this, [this] { startConnect(m_host); }, Qt::QueuedConnection);
        return;
    }
    m_lookupId = QHostInfo::lookupHost(m_host, this, [this](const QHostInfo &info) {
        // The id is spent once the result is in; -1 tells disconnectFromHost() and the destructor
        // that there is no lookup to abort.
        m_lookupId = -1;
        if (m_state != Connecting)
            return;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            fail(TransportInvalid, info.errorString());
            return;
        }
        // A certificate is checked against the name, so TLS keeps it (now answered by the resolver
        // at once); a plain link connects to the address found.
        startConnect(m_tls ? m_host : info.addresses().first().toString());
    });
}

// Returns an empty string when TLS is off or fully set up, else the text for the user. Each step
// runs only if the one before succeeded, so rc holds the first failure when it is judged at the
// end. It needs a new handle that has not begun to connect.
QString MqttClient::configureTls()
{
    if (!m_tls)
        return {};
    int rc = mosquitto_int_option(m_handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    if (rc == MOSQ_ERR_SUCCESS && !m_caFile.isEmpty())
        rc = mosquitto_tls_set(m_handle, m_caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr, nullptr);
    // The 1 asks the library to verify the peer's certificate.
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_tls_opts_set(m_handle, 1, "tlsv1.2", nullptr);
    if (rc == MOSQ_ERR_NOT_SUPPORTED)
        return QStringLiteral("TLS is not available in this build of Tandemix");
    if (rc != MOSQ_ERR_SUCCESS)
        return QString::fromUtf8(mosquitto_strerror(rc));
    return {};
}

void MqttClient::startConnect(const QString &address)
{
    // A start queued by connectToHost() can run after disconnectFromHost() has already ended the
    // attempt; it must not open a link then.
    if (m_state != Connecting)
        return;
    // Each attempt gets a new handle. The old one is released here and not in fail(), because
    // fail() can run inside one of that handle's own callbacks, where destroying it would pull it
    // from under the running library call.
    if (m_handle) {
        unwatchSocket();
        mosquitto_destroy(m_handle);
    }
    const QByteArray id = m_clientId.toUtf8();
    // A null id makes the library generate one, which it allows only with a clean session, the
    // true here. A clean session also means that the broker keeps no subscriptions between links,
    // so they must be made again after each connect.
    m_handle = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_handle) {
        fail(UnknownError, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mosquitto_int_option(m_handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_handle, &MqttClient::onConnectCallback);
    mosquitto_disconnect_callback_set(m_handle, &MqttClient::onDisconnectCallback);
    mosquitto_message_callback_set(m_handle, &MqttClient::onMessageCallback);
    mosquitto_log_callback_set(m_handle, &MqttClient::onLogCallback);
    // MQTT 3.1.1 does not allow a password without a user name, so a password alone is not sent.
    // An empty password is passed as null, meaning none.
    if (!m_username.isEmpty()) {
        mosquitto_username_pw_set(m_handle, m_username.toUtf8().constData(),
                                  m_password.isEmpty() ? nullptr : m_password.toUtf8().constData());
    }
    if (const QString tlsError = configureTls(); !tlsError.isEmpty()) {
        fail(UnknownError, tlsError);
        return;
    }
    // Raises small values to the library's minimum: 1 becomes 5, 60 stays 60, and 0 becomes 5 too,
    // so keep-alive cannot be switched off through this class.
    const int keepAlive = qMax<int>(m_keepAliveS, minimumKeepAliveS);
    // Cleared so that a non-zero value afterwards comes from this call and not from some earlier
    // one. The loop functions below do the same.
    errno = 0;
    const int rc = mosquitto_connect_async(m_handle, address.toUtf8().constData(), m_port, keepAlive);
    if (rc != MOSQ_ERR_SUCCESS) {
        handleLoopResult(rc, errno);
        return;
    }
    watchSocket();
}

// Needs a handle that has started to connect, since the socket number comes from it. Old notifiers
// are dropped first, so there is at most one pair and it belongs to the current socket. Without a
// socket nothing is watched and the timer stays stopped.
void MqttClient::watchSocket()
{
    unwatchSocket();
    const int fd = mosquitto_socket(m_handle);
    if (fd < 0)
        return;
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &MqttClient::onReadable);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &MqttClient::onWritable);
    m_housekeeping->start();
    // A new notifier starts enabled, and an idle socket is nearly always writable, so it would
    // fire without pause. This cuts it back to what the library has to send.
    updateWriteNotifier();
}

void MqttClient::unwatchSocket()
{
    // Often called from inside a notifier's own activation: disable now, delete later.
    for (QSocketNotifier *notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    // With null pointers a second call finds nothing to disable and updateWriteNotifier() does
    // nothing, so unwatching twice does no harm.
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    m_housekeeping->stop();
}

void MqttClient::updateWriteNotifier()
{
    if (m_writeNotifier && m_handle)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_handle));
}

// Callbacks for connect, message and disconnect can run inside mosquitto_loop_read(), so m_state
// may have changed by the time its result is handled. errno is passed on at once, before another
// call can overwrite it.
void MqttClient::onReadable()
{
    if (!m_handle)
        return;
    errno = 0;
    const int rc = mosquitto_loop_read(m_handle, 1);
    handleLoopResult(rc, errno);
}

void MqttClient::onWritable()
{
    if (!m_handle)
        return;
    errno = 0;
    const int rc = mosquitto_loop_write(m_handle, 1);
    handleLoopResult(rc, errno);
}

// Lets the library send keep-alive pings and notice a peer that no longer answers them. This must
// go on while the socket is silent, which is why a timer drives it and not a notifier.
void MqttClient::onHousekeeping()
{
    if (!m_handle)
        return;
    errno = 0;
    const int rc = mosquitto_loop_misc(m_handle);
    handleLoopResult(rc, errno);
}

// Common end of the loop calls and of a connect that fails at once. Disconnected is tested first
// because a callback inside the same call may already have reported the loss through fail(). Next
// comes m_closing: an error during a requested close is its expected end and sets no error code.
void MqttClient::handleLoopResult(int rc, int savedErrno)
{
    if (m_state == Disconnected)
        return;
    if (rc == MOSQ_ERR_SUCCESS) {
        updateWriteNotifier();
        return;
    }
    if (m_closing) {
        unwatchSocket();
        setState(Disconnected);
        return;
    }
    switch (rc) {
    // The library reports a system error, but errno is 0 when the peer simply closed the socket.
    // strerror(0) would then give a misleading text, so a fixed one is used.
    case MOSQ_ERR_ERRNO:
        fail(TransportInvalid, savedErrno ? QString::fromLocal8Bit(std::strerror(savedErrno))
                                          : QStringLiteral("The remote host closed the connection"));
        break;
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_KEEPALIVE:
        fail(TransportInvalid, QStringLiteral("The remote host closed the connection"));
        break;
    case MOSQ_ERR_TLS:
    // The reason is the one onLogCallback() kept from the log, as rc says only that TLS failed.
    // tlsErrorOccurred goes out before fail(), so a listener holds the text when Disconnected
    // arrives.
    case MOSQ_ERR_TLS_HANDSHAKE: {
        const QString reason = m_lastTlsError.isEmpty() ? QStringLiteral("TLS handshake failed") : m_lastTlsError;
        emit tlsErrorOccurred(reason);
        fail(TransportInvalid, reason);
        break;
    }
    case MOSQ_ERR_PROTOCOL:
        fail(ProtocolViolation, QString());
        break;
    case MOSQ_ERR_NOT_SUPPORTED:
        fail(UnknownError, QStringLiteral("TLS is not available in this build of Tandemix"));
        break;
    default:
        fail(UnknownError, QString::fromUtf8(mosquitto_strerror(rc)));
        break;
    }
}

// The order matters to listeners: the detail is stored before errorChanged, so a slot can read
// transportErrorString(), and Disconnected comes last. The handle stays alive until the next
// startConnect() or the destructor.
void MqttClient::fail(ClientError error, const QString &detail)
{
    unwatchSocket();
    m_transportError = detail;
    if (m_error != error) {
        m_error = error;
        emit errorChanged(error);
    }
    setState(Disconnected);
}

void MqttClient::disconnectFromHost()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // Set before mosquitto_disconnect(), since the library may run the disconnect callback from
    // within these calls; it then returns without reporting a failure.
    m_closing = true;
    if (m_handle && m_state != Disconnected) {
        mosquitto_disconnect(m_handle);
        // Gives the DISCONNECT packet a chance to leave now, because the notifiers that would
        // otherwise send it are removed next.
        mosquitto_loop_write(m_handle, 1);
    }
    unwatchSocket();
    setState(Disconnected);
}

// True means that the library took the request, not that the broker granted it.
bool MqttClient::subscribe(const QString &topic, int qos)
{
    if (!m_handle || m_state != Connected)
        return false;
    const int rc = mosquitto_subscribe(m_handle, nullptr, topic.toUtf8().constData(), qos);
    // The request may still be queued in the library. Without this the write notifier could stay
    // off until the next read or timer tick.
    updateWriteNotifier();
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttClient::unsubscribe(const QString &topic)
{
    if (!m_handle || m_state != Connected)
        return;
    mosquitto_unsubscribe(m_handle, nullptr, topic.toUtf8().constData());
    updateWriteNotifier();
}

// The state changes before connected() is emitted, because a slot on that signal calls
// subscribe(), which refuses unless the state is Connected. A refusal code maps directly to
// ClientError: 5 becomes NotAuthorized, while 6 falls outside the range and becomes UnknownError.
void MqttClient::onConnectCallback(mosquitto *, void *self, int rc)
{
    auto *client = static_cast<MqttClient *>(self);
    if (rc == 0) {
        client->setState(Connected);
        emit client->connected();
        return;
    }
    // The broker refused the CONNECT: 1 to 5 are the CONNACK codes of MQTT 3.1.1.
    client->fail(rc >= 1 && rc <= 5 ? ClientError(rc) : UnknownError, QString());
}

void MqttClient::onDisconnectCallback(mosquitto *, void *self, int rc)
{
    // Copied first, before anything else in this function can change it.
    const int savedErrno = errno;
    auto *client = static_cast<MqttClient *>(self);
    if (client->m_state == Disconnected || client->m_closing)
        return;
    // The code says a clean end, but m_closing is not set, so this side did not ask for it; it is
    // treated as a lost link.
    if (rc == MOSQ_ERR_SUCCESS) {
        client->fail(TransportInvalid, QStringLiteral("The remote host closed the connection"));
        return;
    }
    client->handleLoopResult(rc, savedErrno);
}

void MqttClient::onMessageCallback(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *client = static_cast<MqttClient *>(self);
    // The library frees the message after the callback, so topic and payload are copied. The
    // explicit length keeps zero bytes inside a binary payload.
    emit client->messageReceived(QString::fromUtf8(message->topic),
                                 QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                                 message->retain);
}

void MqttClient::onLogCallback(mosquitto *, void *self, int level, const char *text)
{
    if (!(level & MOSQ_LOG_ERR) || !text)
        return;
    // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed": the reason is
    // what follows the last colon.
    const QString line = QString::fromUtf8(text);
    if (!line.startsWith(QLatin1String("OpenSSL Error")))
        return;
    auto *client = static_cast<MqttClient *>(self);
    // Keeps the first reason of an attempt; connectToHost() clears it for the next one.
    if (client->m_lastTlsError.isEmpty())
        client->m_lastTlsError = line.mid(line.lastIndexOf(QLatin1Char(':')) + 1).trimmed();
}
