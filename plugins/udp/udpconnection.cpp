/*
 * Owns one Linux UDP socket and turns what arrives on it into reports sent as signals. A connect
 * call checks the configuration, closes the previous socket, opens and binds a new one, and arms a
 * read notifier. From then on each notifier turn reads datagrams in batches, passes them one by
 * one through raw display, sender filter, length check and decoder, and finally compares the
 * socket's drop counter with its last value. m_socket is the shared state that ties this together:
 * -1 means unbound, and the read loops test it again because a slot reached by a signal may close
 * the socket in between.
 */
#include "udpconnection.h"

#include "udpschemadataparser.h"

#include "core/monotonicclock.h"
#include "plugins/common/portrange.h"

#include <QDateTime>
#include <QDebug>
#include <QSocketNotifier>

#include <array>
#include <exception>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/sock_diag.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ListedSignals = 5;
// Larger than any UDP payload (at most 65507 bytes over IPv4), so no datagram is cut short. With
// 32 slots the batch buffer comes to 2 MiB.
constexpr qsizetype LargestDatagram = 65536;
// Datagrams read by one system call, and system calls of one turn of the event loop.
constexpr int BatchSlots = 32;
// Caps a turn at 8 × 32 = 256 datagrams.
constexpr int BatchRoundsPerTurn = 8;

// How many datagrams the system has dropped for the socket since it was opened (the counter that
// SO_RXQ_OVFL reports with each datagram); false when it cannot be read.
bool readSocketDrops(qintptr descriptor, quint32 *drops)
{
    quint32 memoryInfo[SK_MEMINFO_VARS] = {};
    socklen_t length = sizeof memoryInfo;
    // The kernel writes back how many bytes it filled in. The drop counter has index 8, so at
    // least 36 bytes must have come back before it can be trusted to be there.
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_MEMINFO, memoryInfo, &length) != 0
        || length < socklen_t((SK_MEMINFO_DROPS + 1) * sizeof(quint32)))
        return false;
    *drops = memoryInfo[SK_MEMINFO_DROPS];
    return true;
}

} // namespace

UdpConnection::UdpConnection(const QString &instanceName, QObject *parent)
    : QObject(parent)
    , m_decoder(new UdpSchemaDataParser(this))
    , m_instanceName(instanceName)
    , m_diagnosticLimiter(diagnosticWindowMs, [this](const QString &, const QString &lastMessage, quint64 count) {
        // The name is read when the summary is sent, not when the limiter is built, so it is the
        // one set by the latest connect.
        emit diagnosticOccurred(m_instanceName, DiagnosticLimiter::summaryText(lastMessage, count),
                                Enums::NotificationSeverity::Warning);
    })
{
}

void UdpConnection::connect(const UdpConfigData &configData)
{
    // A connect that arrives between cleanup and the deferred deletion must not open a socket
    // again.
    if (!m_usable)
        return;
    m_instanceName = configData.instanceName;
    // Must come before reportUndecodableSignals, which reads the list this call builds.
    m_decoder->setConfig(configData);
    m_diagnosticLimiter.clear();
    reportUndecodableSignals();

    // A filter that is no address must not turn into "accept everyone", a listen address that is no
    // address must not turn into "every interface", and a port must not wrap round to another.
    const QString filterText = configData.senderFilter.trimmed();
    // A null filter accepts every sender. The refusals below therefore unbind before they return:
    // the old socket would otherwise keep receiving with its filter gone.
    m_senderFilter = QHostAddress();
    if (!filterText.isEmpty()) {
        const QHostAddress filter(filterText);
        // Text such as "abc" gives a null address; "::1" parses but is refused as IPv6.
        if (filter.isNull() || filter.protocol() != QAbstractSocket::IPv4Protocol) {
            unbind();
            refuse(QStringLiteral("Sender filter '%1' is not a valid IPv4 address").arg(filterText));
            return;
        }
        m_senderFilter = filter;
    }

    const QString listenText = configData.listenAddress.trimmed();
    const QHostAddress listenAddress = listenText.isEmpty() || listenText == QLatin1String("All interfaces")
        ? QHostAddress(QHostAddress::Any)
        : QHostAddress(listenText);
    if (listenAddress.isNull()) {
        unbind();
        refuse(QStringLiteral("Listen On '%1' is not an IP address").arg(listenText));
        return;
    }
    if (const QString error = portRangeError(QStringLiteral("UDP Port"), configData.port); !error.isEmpty()) {
        unbind();
        refuse(error);
        return;
    }

    // The old socket goes first. When the port stays the same, it would otherwise make the new
    // bind fail with "already in use".
    unbind();
    // The range check above makes this narrowing lossless.
    const quint16 port = quint16(configData.port);
    if (const QString failure = bindSocket(listenAddress, port); !failure.isEmpty()) {
        qWarning().noquote() << "void UdpConnection::connect(const UdpConfigData&)" << failure;
        refuse(failure);
        return;
    }
    // The new socket counts from 0. An old value of 500 left here would make the first look
    // compute 0 - 500, which wraps to 4294966796 lost datagrams.
    m_systemDrops = 0;
    qInfo().noquote() << "UdpConnection::connect() -" << m_instanceName << "listens on port" << port
                      << "with a receive buffer of" << m_grantedReceiveBuffer << "bytes";
    emit comStateChanged(m_instanceName, Enums::ComState::WaitingForData);
}

QString UdpConnection::bindSocket(const QHostAddress &listenAddress, quint16 port)
{
    // Any address listens on IPv6 and IPv4 alike where the system has IPv6.
    const bool any = listenAddress == QHostAddress(QHostAddress::Any) || listenAddress == QHostAddress(QHostAddress::AnyIPv6);
    const bool ipv4 = listenAddress.protocol() == QAbstractSocket::IPv4Protocol;
    // Zeroed storage large enough for either family; only the branch that gets a descriptor fills
    // it in.
    sockaddr_storage address{};
    socklen_t addressLength = 0;
    int descriptor = -1;
    if (!ipv4) {
        descriptor = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor >= 0) {
            // With 0 the IPv6 socket also receives IPv4 datagrams, whose senders then appear as
            // mapped addresses such as ::ffff:10.0.0.5. A specific IPv6 address keeps to IPv6.
            const int v6Only = any ? 0 : 1;
            ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &v6Only, sizeof v6Only);
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            const Q_IPV6ADDR bytes = any ? QHostAddress(QHostAddress::AnyIPv6).toIPv6Address() : listenAddress.toIPv6Address();
            std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
            // A scope is an interface name or its index.
            const QString scope = listenAddress.scopeId();
            bool numeric = false;
            const uint index = scope.toUInt(&numeric);
            // Link-local addresses need the interface, as in fe80::1%eth0. An unknown name yields
            // index 0, which means no scope.
            in6->sin6_scope_id = numeric ? index : (scope.isEmpty() ? 0 : ::if_nametoindex(scope.toLocal8Bit().constData()));
            addressLength = sizeof(sockaddr_in6);
        } else if (!any) {
            return QStringLiteral("cannot bind %1:%2 — %3")
                .arg(listenAddress.toString())
                .arg(port)
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // Reached for an IPv4 address, or for any address on a system that refuses an IPv6 socket. A
    // specific IPv6 address has already returned, since IPv4 cannot stand in for it.
    if (descriptor < 0) {
        descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        auto *in4 = reinterpret_cast<sockaddr_in *>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        in4->sin_addr.s_addr = htonl(any ? INADDR_ANY : listenAddress.toIPv4Address());
        addressLength = sizeof(sockaddr_in);
    }
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), addressLength) != 0) {
        // Saved at once because close may overwrite errno before the message is built.
        const int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        if (error == EADDRINUSE)
            return QStringLiteral("port %1 is already in use by another application or interface").arg(port);
        return QStringLiteral("cannot bind %1:%2 — %3")
            .arg(listenAddress.toString())
            .arg(port)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    const int wanted = receiveBufferBytes;
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
    // Read back because the result differs from the request: Linux caps the value and then doubles
    // it for its own bookkeeping. With a cap of 212992 this reads 425984.
    int granted = 0;
    socklen_t grantedLength = sizeof granted;
    m_grantedReceiveBuffer = ::getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &granted, &grantedLength) == 0 ? granted : 0;
    // Ownership passes to the object here; the failure path above closes the descriptor itself and
    // leaves m_socket at -1.
    m_socket = descriptor;
    m_readNotifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    // Qualified because this class's own connect hides the one of QObject.
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, &UdpConnection::onReadyRead);
    return {};
}

// Callers have no socket bound by the time they get here, so ConnectError is never reported while
// datagrams can still arrive.
void UdpConnection::refuse(const QString &message)
{
    emit errorOccurred(m_instanceName, message);
    emit comStateChanged(m_instanceName, Enums::ComState::ConnectError);
}

UdpConnection::~UdpConnection()
{
    unbind();
}

void UdpConnection::unbind()
{
    // Unbinding may come from a report of the notifier's own turn.
    if (m_readNotifier) {
        // Disabled before the descriptor is closed, as the system may give the same number to
        // another file. Deletion is deferred because destroying the notifier inside its own signal
        // would pull the sender away from under the emission.
        m_readNotifier->setEnabled(false);
        m_readNotifier->deleteLater();
    }
    m_readNotifier = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

void UdpConnection::disconnect()
{
    // Reported even when nothing was bound, and before the socket is closed.
    emit comStateChanged(m_instanceName, Enums::ComState::DisConnected);
    unbind();
}

void UdpConnection::cleanup()
{
    unbind();
    m_usable = false;
}

void UdpConnection::reportUndecodableSignals()
{
    const QStringList texts = m_decoder->undecodableSignals();
    if (texts.isEmpty())
        return;
    // With 7 such signals the text gives five reasons and then "…and 2 more", while the count in
    // front still says 7.
    QStringList listed = texts.mid(0, ListedSignals);
    if (texts.size() > ListedSignals)
        listed.append(QStringLiteral("…and %1 more").arg(texts.size() - ListedSignals));
    emit diagnosticOccurred(m_instanceName,
                            QStringLiteral("%1 signal(s) cannot be decoded: %2")
                                .arg(texts.size())
                                .arg(listed.join(QStringLiteral("; "))),
                            Enums::NotificationSeverity::Warning);
}

void UdpConnection::onReadyRead()
{
    // Reading may end with the socket closed by a receiver; the drop count then returns at its own
    // check.
    readPending();
    countSystemDrops();
}

void UdpConnection::readPending()
{
    if (m_socket < 0)
        return;
    // Allocated at the first read and kept for later turns.
    if (m_batchBuffer.size() != BatchSlots * LargestDatagram) {
        // Only the bytes the datagrams fill are ever touched.
        m_batchBuffer = QByteArray(BatchSlots * LargestDatagram, Qt::Uninitialized);
    }
    std::array<mmsghdr, BatchSlots> headers{};
    std::array<iovec, BatchSlots> vectors{};
    std::array<sockaddr_storage, BatchSlots> senders{};
    for (int i = 0; i < BatchSlots; ++i) {
        vectors[i] = {m_batchBuffer.data() + qsizetype(i) * LargestDatagram, size_t(LargestDatagram)};
        headers[i].msg_hdr.msg_iov = &vectors[i];
        headers[i].msg_hdr.msg_iovlen = 1;
    }
    // A bounded number per turn: under a flood the event loop still turns and requests to this thread
    // are served. What is left keeps the descriptor readable, so the notifier reports it again at the
    // next turn.
    for (int round = 0; round < BatchRoundsPerTurn && m_socket >= 0; ++round) {
        for (int i = 0; i < BatchSlots; ++i) {
            // The kernel replaces the name length with the size of the address it stored, so it
            // has to be set back to full capacity before each call.
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        }
        // Returns the number of slots filled, or -1 when the queue is empty or the call fails;
        // either way the turn ends without blocking.
        const int received = ::recvmmsg(m_socket, headers.data(), BatchSlots, MSG_DONTWAIT, nullptr);
        if (received <= 0)
            break;
        // If a receiver unbinds the connection, the rest of the batch is discarded rather than
        // reported after the disconnect.
        for (int i = 0; i < received && m_socket >= 0; ++i) {
            acceptDatagram(static_cast<const char *>(vectors[i].iov_base), qint64(headers[i].msg_len),
                           reinterpret_cast<const sockaddr *>(&senders[i]));
        }
    }
}

void UdpConnection::acceptDatagram(const char *data, qint64 length, const sockaddr *senderAddress)
{
    // The raw frame takes its own copy of the bytes.
    const QByteArray datagram(data, length);
    // Sent before any check, so filtered and short datagrams show up in the raw view too.
    emit rawDataReceived(m_instanceName, RawFrame{datagram, QDateTime::currentMSecsSinceEpoch()});

    // The address is only needed to filter.
    const QHostAddress sender = m_senderFilter.isNull() ? QHostAddress() : QHostAddress(senderAddress);
    if (!m_senderFilter.isNull() && !sender.isEqual(m_senderFilter, QHostAddress::ConvertV4MappedToIPv4)) {
        reportDrop(QStringLiteral("sender-filter"),
                   QStringLiteral("ignoring datagrams from %1 — the filter accepts only %2")
                       .arg(sender.toString(), m_senderFilter.toString()));
        return;
    }
    // Only a lower bound: longer datagrams pass and their extra bytes are not decoded.
    if (length < m_decoder->minimumDatagramSize()) {
        reportDrop(QStringLiteral("short-datagram"),
                   QStringLiteral("datagram too short: %1 bytes, schema needs %2")
                       .arg(length)
                       .arg(m_decoder->minimumDatagramSize()));
        return;
    }
    try {
        DataBatch batch;
        batch.instanceName = m_instanceName;
        batch.samples.append(DataSample{MonotonicClock::instance().nowUs(), m_decoder->decode(datagram)});
        emit dataReceived(m_instanceName, batch);
    } catch (const std::exception &) {
        // A datagram that cannot be turned into a batch is dropped.
    }
}

void UdpConnection::countSystemDrops()
{
    quint32 drops = 0;
    if (m_socket < 0 || !readSocketDrops(m_socket, &drops) || drops == m_systemDrops)
        return;
    // The counter is 32 bits wide and may wrap round: the difference is taken in the same width.
    const quint32 lost = drops - m_systemDrops;
    // The unsigned difference survives a wrap: from 4294967290 to 4 it gives 10.
    m_systemDrops = drops;
    const QString message = QStringLiteral("datagrams arrive faster than they are read: the system's receive "
                                           "buffer (%1 bytes) overflowed and dropped %2 since connecting")
                                .arg(m_grantedReceiveBuffer)
                                .arg(drops);
    // The count holds only the new losses, while the message gives the total since connecting. The
    // limiter holds back the diagnostic alone, so sums over this signal stay complete.
    emit framesLost(m_instanceName, lost, message);
    if (m_diagnosticLimiter.allow(QStringLiteral("receive-buffer"), message))
        emit diagnosticOccurred(m_instanceName, message, Enums::NotificationSeverity::Warning);
}

// The key, not the text, decides what is folded together: datagrams from many unwanted senders
// share one key, and short datagrams are limited separately.
void UdpConnection::reportDrop(const QString &key, const QString &message)
{
    emit frameDropped(m_instanceName, message);
    if (m_diagnosticLimiter.allow(key, message))
        emit diagnosticOccurred(m_instanceName, message, Enums::NotificationSeverity::Warning);
}
