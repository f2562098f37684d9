#pragma once

#include "udpconfigdata.h"

#include "core/databatch.h"
#include "core/diagnosticlimiter.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QSocketNotifier;
class UdpSchemaDataParser;
struct sockaddr;

// One UDP instance on the plug-in's manager thread: binds a socket, shows every datagram in the raw
// console, filters by sender, checks the length and turns each accepted datagram into one batch of
// one sample. Drops are counted one by one; their warnings are folded per kind every 5000 ms. The
// datagrams that the system itself drops because they came faster than they were read (a full
// receive buffer) are counted too, from the socket's own drop counter after every read.
// A configuration with a port outside 1 to 65535, or a listen address or sender filter that is no
// address, is refused before anything is bound.
//
// The connection owns its socket descriptor and the read notifier on it: the notifier stays armed for as
// long as the socket is bound and reports the socket while anything can be read from it, and every
// turn reads until the system has nothing more or the turn's share is read. So no timing of arrivals
// and turns can leave datagrams unread.
class UdpConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int diagnosticWindowMs = 5000;
    // Receive buffer asked of the system (capped by net.core.rmem_max).
    static constexpr int receiveBufferBytes = 4 * 1024 * 1024;

    explicit UdpConnection(const QString &instanceName, QObject *parent = nullptr);
    ~UdpConnection() override;

    // Receive buffer size the system granted at the last bind; 0 before.
    int grantedReceiveBuffer() const { return m_grantedReceiveBuffer; }

signals:
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    void errorOccurred(const QString &instanceName, const QString &message);
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    void frameDropped(const QString &instanceName, const QString &reason);
    // count datagrams never reached the socket's reader: the system dropped them.
    void framesLost(const QString &instanceName, quint64 count, const QString &reason);
    void diagnosticOccurred(const QString &instanceName, const QString &message,
                            Enums::NotificationSeverity severity);

public slots:
    // (Re)binds with the configuration; reports WaitingForData, or an error and ConnectError.
    void connect(const UdpConfigData &configData);
    // Reports DisConnected and closes the socket.
    void disconnect();
    // Closes and releases the socket; run before the connection is released.
    void cleanup();

private slots:
    void onReadyRead();

private:
    // Reads what is pending, a bounded number of datagrams per turn.
    void readPending();
    // Shows, filters, checks and decodes one datagram.
    void acceptDatagram(const char *data, qint64 length, const sockaddr *senderAddress);
    // Opens and binds the socket; an empty text when it is bound, else why not.
    QString bindSocket(const QHostAddress &listenAddress, quint16 port);
    void reportUndecodableSignals();
    void reportDrop(const QString &key, const QString &message);
    void countSystemDrops();
    void unbind();
    void refuse(const QString &message);

    int m_socket = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    // False once cleanup has run: nothing is bound any more.
    bool m_usable = true;
    UdpSchemaDataParser *m_decoder = nullptr;
    QString m_instanceName;
    QHostAddress m_senderFilter;
    DiagnosticLimiter m_diagnosticLimiter;
    // One slot of the largest datagram per datagram of a batch read.
    QByteArray m_batchBuffer;
    int m_grantedReceiveBuffer = 0;
    // The socket's drop counter at the last look; a new socket starts at 0.
    quint32 m_systemDrops = 0;
};
