#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTimer;
struct mosquitto;

// An MQTT 3.1.1 client over libmosquitto that lives on one thread's event loop: the socket is
// watched with QSocketNotifiers (read always, write while the library has output queued) and a
// 1 s timer runs the library's housekeeping; no thread of the library is ever started. The host
// name is looked up asynchronously first, because the library resolves names blocking.
// Every outcome (connected, lost, refused, messages) is reported by a signal from the event loop,
// never from inside the call that caused it.
class MqttClient : public QObject
{
    Q_OBJECT

public:
    enum ClientState { Disconnected = 0, Connecting = 1, Connected = 2 };
    Q_ENUM(ClientState)

    // CONNACK return codes 1 to 5, then the client's own failures.
    enum ClientError {
        NoError = 0,
        InvalidProtocolVersion = 1,
        IdRejected = 2,
        ServerUnavailable = 3,
        BadUsernameOrPassword = 4,
        NotAuthorized = 5,
        TransportInvalid = 256,
        ProtocolViolation = 257,
        UnknownError = 258,
        Mqtt5SpecificError = 259,
    };
    Q_ENUM(ClientError)

    // The library refuses keep-alives below this.
    static constexpr int minimumKeepAliveS = 5;

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    void setHostname(const QString &host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }
    void setClientId(const QString &clientId) { m_clientId = clientId; }
    void setUsername(const QString &username) { m_username = username; }
    void setPassword(const QString &password) { m_password = password; }
    void setKeepAlive(quint16 seconds) { m_keepAliveS = seconds; }
    // TLS with the system's CAs and, when caFile is not empty, that PEM file as well; peers are
    // always verified, TLS 1.2 or later. Takes effect at the next connect.
    void setTls(bool enabled, const QString &caFile) { m_tls = enabled; m_caFile = caFile; }

    QString hostname() const { return m_host; }
    quint16 port() const { return m_port; }
    ClientState state() const { return m_state; }
    ClientError error() const { return m_error; }
    // The system's text of the last transport failure, empty when there is none.
    QString transportErrorString() const { return m_transportError; }

    // Starts the link; the result comes as connected, or as errorChanged and Disconnected.
    void connectToHost();
    // Ends the link politely; reports Disconnected.
    void disconnectFromHost();
    // Subscribes at qos; false when the request could not be queued.
    bool subscribe(const QString &topic, int qos);
    void unsubscribe(const QString &topic);

signals:
    void connected();
    void stateChanged(MqttClient::ClientState state);
    void errorChanged(MqttClient::ClientError error);
    void messageReceived(const QString &topic, const QByteArray &payload, bool retained);
    // The peer's certificate could not be verified; text is the library's reason.
    void tlsErrorOccurred(const QString &text);

private:
    static void onConnectCallback(mosquitto *, void *self, int rc);
    static void onDisconnectCallback(mosquitto *, void *self, int rc);
    static void onMessageCallback(mosquitto *, void *self, const struct mosquitto_message *message);
    static void onLogCallback(mosquitto *, void *self, int level, const char *text);

    void startConnect(const QString &address);
    void watchSocket();
    void unwatchSocket();
    void onReadable();
    void onWritable();
    void onHousekeeping();
    void updateWriteNotifier();
    void handleLoopResult(int rc, int savedErrno);
    void fail(ClientError error, const QString &detail);
    void setState(ClientState state);
    QString configureTls();

    mosquitto *m_handle = nullptr;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_housekeeping = nullptr;
    int m_lookupId = -1;
    QString m_host;
    quint16 m_port = 1883;
    QString m_clientId;
    QString m_username;
    QString m_password;
    quint16 m_keepAliveS = 60;
    bool m_tls = false;
    QString m_caFile;
    ClientState m_state = Disconnected;
    ClientError m_error = NoError;
    QString m_transportError;
    QString m_lastTlsError;
    bool m_closing = false;
};
