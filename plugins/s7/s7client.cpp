/*
 * Reads data blocks from a PLC over one non-blocking TCP socket, with calls that block the caller
 * up to a deadline. Connecting runs through three stages in fixed order: the TCP connection, the
 * COTP connection and the S7 setup, which yields the PDU length that later sizes each read.
 * Sending and receiving try the socket first and go to a common wait when it would block; that
 * wait also watches the optional interrupt. Transport failures and malformed answers close the
 * socket, so connectTo must be called again, while a well-formed refusal of a read leaves the
 * connection open.
 */
#include "s7client.h"

#include "s7answer.h"
#include "s7errorcodes.h"

#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as waiting forever. A deadline already
// past thus becomes a single look at the descriptors.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Both ways of losing an established connection share one code, which connectTo relies on to
// recognise a PLC that hangs up during the handshake.
quint32 tcpCode(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return S7Error::TcpConnectionRefused;
    case ETIMEDOUT:
        return S7Error::TcpTimeout;
    case ECONNRESET:
    case EPIPE:
        return S7Error::TcpConnectionReset;
    default:
        return S7Error::TcpConnectionFailed;
    }
}

} // namespace

// If no eventfd can be had, the descriptor stays negative and the flag works alone: it is then
// noticed at the next pass through waitFor instead of waking a running poll.
S7Interrupt::S7Interrupt()
    : m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

S7Interrupt::~S7Interrupt()
{
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

// The flag catches a wait that has yet to start, the eventfd wakes one already in poll. waitFor
// does not drain the eventfd, so the interrupt persists until clear is called.
void S7Interrupt::raise()
{
    m_raised.store(true);
    if (m_eventFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_eventFd, &one, sizeof one);
    }
}

void S7Interrupt::clear()
{
    m_raised.store(false);
    if (m_eventFd >= 0) {
        quint64 count = 0;
        // One read resets the counter however many raises came before. The descriptor is
        // non-blocking, so clearing without a raise returns at once.
        [[maybe_unused]] const ssize_t read = ::read(m_eventFd, &count, sizeof count);
    }
}

S7Client::S7Client() = default;

S7Client::~S7Client()
{
    disconnect();
}

// May be called repeatedly. The PDU length goes with the socket because it was granted for that
// connection only.
void S7Client::disconnect()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    m_pduLength = 0;
}

// Closes the connection and hands the code through, for use in a return statement. Callers pass
// tcpCode(errno) as the argument, so errno is evaluated before close can change it.
quint32 S7Client::fail(quint32 code)
{
    disconnect();
    return code;
}

quint32 S7Client::openSocket(const QByteArray &address)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_remotePort);
    // Takes a dotted IPv4 address only; host names are not resolved. No socket exists yet, so a
    // plain return suffices.
    if (::inet_pton(AF_INET, address.constData(), &peer.sin_addr) != 1)
        return S7Error::TcpInvalidAddress;

    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return S7Error::TcpConnectionFailed;
    // Stored before connecting, since waitFor and fail both work on the member.
    m_socket = socket;
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // On a non-blocking socket, connect normally reports EINPROGRESS and finishes in the
    // background.
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS)
            return fail(tcpCode(errno));
        if (quint32 code = waitFor(POLLOUT, Clock::now() + std::chrono::milliseconds(TimeoutMs)))
            return code;
        int error = 0;
        socklen_t length = sizeof error;
        // Writable means only that the attempt has ended, not that it succeeded; SO_ERROR holds
        // the outcome.
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return fail(tcpCode(error ? error : errno));
    }
    return 0;
}

// Drops any earlier connection first. Each failing step has closed the socket by the time it
// returns, so a nonzero result leaves the client disconnected.
quint32 S7Client::connectTo(const QByteArray &address, int rack, int slot)
{
    disconnect();
    if (quint32 code = openSocket(address))
        return code;

    quint8 request[S7Answer::MaxRequestSize];
    // The slot takes the low five bits and the rack those above: rack 0, slot 2 gives 0x0102 and
    // rack 1, slot 3 gives 0x0123. A slot above 31 would spill into the rack.
    const auto remoteTsap = quint16(0x0100 + rack * 0x20 + slot);
    if (quint32 code = sendAll(request, S7Answer::buildConnectionRequest(request, 0x0100, remoteTsap)))
        return code;
    quint32 code = receiveFrame(Clock::now() + std::chrono::milliseconds(TimeoutMs));
    // A PLC may reject the TSAP by simply closing the connection, so a reset at this stage is
    // reported as a refusal.
    if (code == S7Error::TcpConnectionReset)
        return fail(S7Error::IsoConnectRefused);
    if (code != 0)
        return code;
    if ((code = S7Answer::checkConnectionConfirm(m_frame.data(), m_frame.size())))
        return fail(code);

    const quint16 reference = ++m_pduReference;
    if ((code = sendAll(request, S7Answer::buildSetupRequest(request, reference, RequestedPduLength))))
        return code;
    code = receivePdu();
    // Likewise, a hang-up here is taken as the answer to the setup request.
    if (code == S7Error::TcpConnectionReset)
        return fail(S7Error::CliNegotiatingPdu);
    if (code != 0)
        return code;
    int granted = 0;
    if ((code = S7Answer::checkSetupAnswer(m_pdu.data(), m_pdu.size(), reference, &granted)))
        return fail(code);
    // Set only after a successful check, which guarantees at least MinimumPduLength and so a read
    // size of one byte or more in dbRead.
    m_pduLength = granted;
    return 0;
}

// Splits the read into requests that fit the PDU: with 240 granted, 500 bytes are read as 222, 222
// and 56. The parts are separate jobs, so the PLC may change data between them. After an error the
// buffer can already hold the earlier parts.
quint32 S7Client::dbRead(int dbNumber, int start, int size, void *buffer)
{
    if (m_socket < 0)
        return S7Error::TcpNotConnected;
    // The sum is formed in 64 bits so that a large start cannot overflow int. The limit keeps
    // addresses within the 24-bit bit address of the request.
    if (dbNumber < 1 || dbNumber > 0xFFFF || start < 0 || size < 1 || !buffer
        || qint64(start) + size > 0x1FFFFF)
        return S7Error::CliInvalidParams;
    const int chunk = m_pduLength - S7Answer::ReadAnswerOverhead;
    auto *out = static_cast<quint8 *>(buffer);
    for (int done = 0; done < size;) {
        const int count = qMin(chunk, size - done);
        if (quint32 code = readChunk(dbNumber, start + done, count, out + done))
            return code;
        done += count;
    }
    return 0;
}

quint32 S7Client::readChunk(int dbNumber, int start, int size, quint8 *out)
{
    quint8 request[S7Answer::MaxRequestSize];
    const quint16 reference = ++m_pduReference;
    if (quint32 code = sendAll(request, S7Answer::buildReadRequest(request, reference, dbNumber, start, size)))
        return code;
    if (quint32 code = receivePdu())
        return code;
    std::size_t dataOffset = 0;
    const quint32 code = S7Answer::checkReadAnswer(m_pdu.data(), m_pdu.size(), reference, size, &dataOffset);
    if (code == S7Error::CliInvalidPlcAnswer)
        return fail(code); // the stream can no longer be trusted
    // The PLC refused the item in a well-formed answer; the stream is still in step, so the next
    // read can use the same connection.
    if (code != 0)
        return code;
    // checkReadAnswer has confirmed that exactly size bytes lie at the offset.
    std::copy_n(m_pdu.data() + dataOffset, size, out);
    return 0;
}

// One deadline covers the whole buffer, so partial sends do not extend it.
quint32 S7Client::sendAll(const quint8 *data, int size)
{
    if (m_socket < 0)
        return S7Error::TcpNotConnected;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that
        // would end the process.
        const ssize_t sent = ::send(m_socket, data, std::size_t(size), MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= int(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (quint32 code = waitFor(POLLOUT, deadline))
                return code;
            continue;
        }
        return fail(sent < 0 ? tcpCode(errno) : S7Error::TcpSendFailed);
    }
    return 0;
}

// Returns 0 when the socket has something to report, which includes errors and hang-ups; the next
// socket call then finds out which. Every other outcome closes the connection.
quint32 S7Client::waitFor(short events, Deadline deadline)
{
    const int interrupt = m_interrupt ? m_interrupt->descriptor() : -1;
    for (;;) {
        if (m_interrupt && m_interrupt->isRaised())
            return fail(S7Error::TcpInterrupted);
        pollfd descriptors[2] = {{m_socket, events, 0}, {interrupt, POLLIN, 0}};
        // Without an interrupt descriptor only the first entry is polled, and the second keeps its
        // zero revents. The remaining time is computed anew on each pass, so signals do not
        // stretch the wait.
        const int ready = ::poll(descriptors, interrupt >= 0 ? 2 : 1, remainingMs(deadline));
        // Checked before the socket, so an interrupt wins when both are ready.
        if (ready > 0 && descriptors[1].revents != 0)
            return fail(S7Error::TcpInterrupted);
        if (ready > 0)
            return 0;
        if (ready == 0)
            return fail(S7Error::TcpTimeout);
        if (errno != EINTR)
            return fail(tcpCode(errno));
    }
}

// Collects a fixed number of bytes from the stream, however TCP has cut them up. It waits only
// when nothing is buffered.
quint32 S7Client::receiveExactly(quint8 *data, int size, Deadline deadline)
{
    while (size > 0) {
        const ssize_t received = ::recv(m_socket, data, std::size_t(size), 0);
        if (received > 0) {
            data += received;
            size -= int(received);
            continue;
        }
        // Zero is an orderly close by the peer; in the middle of an answer that counts as a lost
        // connection.
        if (received == 0)
            return fail(S7Error::TcpConnectionReset);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (quint32 code = waitFor(POLLIN, deadline))
                return code;
            continue;
        }
        return fail(tcpCode(errno));
    }
    return 0;
}

quint32 S7Client::receiveFrame(Deadline deadline)
{
    if (m_socket < 0)
        return S7Error::TcpNotConnected;
    quint8 header[S7Answer::TpktHeaderSize];
    if (quint32 code = receiveExactly(header, S7Answer::TpktHeaderSize, deadline))
        return code;
    const int length = S7Answer::tpktLength(header);
    if (length < 0)
        return fail(S7Error::CliInvalidPlcAnswer);
    // The header is kept in front because the frame checks compare its length with the size of the
    // whole frame. The length is at least 6, so the remainder read below is never negative.
    m_frame.resize(std::size_t(length));
    std::copy_n(header, S7Answer::TpktHeaderSize, m_frame.data());
    return receiveExactly(m_frame.data() + S7Answer::TpktHeaderSize, length - S7Answer::TpktHeaderSize, deadline);
}

quint32 S7Client::receivePdu()
{
    // Fragments do not extend the time: a peer that keeps sending empty ones must not hold the
    // caller longer than one answer may take.
    const Deadline deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
    m_pdu.clear();
    for (;;) {
        if (quint32 code = receiveFrame(deadline))
            return code;
        std::size_t offset = 0;
        bool last = false;
        if (quint32 code = S7Answer::locateData(m_frame.data(), m_frame.size(), &offset, &last))
            return fail(code);
        m_pdu.insert(m_pdu.end(), m_frame.begin() + std::ptrdiff_t(offset), m_frame.end());
        if (last)
            return 0;
        // Stops a peer that never marks a fragment as the last from growing the buffer without
        // end.
        if (m_pdu.size() > std::size_t(S7Answer::MaxTpktSize))
            return fail(S7Error::CliInvalidPlcAnswer);
    }
}

// A code is made of three masked fields, for TCP, ISO and client, and each nonzero field adds one
// text. Values without a case of their own still yield a text, so a nonzero field is not passed
// over.
QString S7Client::errorText(quint32 code)
{
    if (code == 0)
        return QStringLiteral("OK");
    QStringList parts;
    switch (code & S7Error::TcpPartMask) {
    case 0:
        break;
    case S7Error::TcpConnectionRefused:
        parts << QStringLiteral("TCP : Connection refused");
        break;
    case S7Error::TcpTimeout:
        parts << QStringLiteral("TCP : Connection timed out");
        break;
    case S7Error::TcpConnectionReset:
        parts << QStringLiteral("TCP : Connection reset by the peer");
        break;
    case S7Error::TcpInvalidAddress:
        parts << QStringLiteral("TCP : Invalid IPv4 address");
        break;
    case S7Error::TcpNotConnected:
        parts << QStringLiteral("TCP : Not connected");
        break;
    case S7Error::TcpSendFailed:
        parts << QStringLiteral("TCP : Data send error");
        break;
    case S7Error::TcpReceiveFailed:
        parts << QStringLiteral("TCP : Data receive error");
        break;
    case S7Error::TcpInterrupted:
        parts << QStringLiteral("TCP : Interrupted");
        break;
    default:
        parts << QStringLiteral("TCP : Connection failed");
        break;
    }
    switch (code & S7Error::IsoPartMask) {
    case 0:
        break;
    case S7Error::IsoConnectRefused:
        parts << QStringLiteral("ISO : Connection refused by the PLC");
        break;
    default:
        parts << QStringLiteral("ISO : Unknown error");
        break;
    }
    switch (code & S7Error::CliPartMask) {
    case 0:
        break;
    case S7Error::CliNegotiatingPdu:
        parts << QStringLiteral("CPU : Error in PDU negotiation");
        break;
    case S7Error::CliInvalidParams:
        parts << QStringLiteral("CLI : Invalid parameters");
        break;
    case S7Error::CliSizeOverPdu:
        parts << QStringLiteral("CPU : Data size exceeds the PDU");
        break;
    case S7Error::CliInvalidPlcAnswer:
        parts << QStringLiteral("CLI : Invalid answer from the PLC");
        break;
    case S7Error::CliAddressOutOfRange:
        parts << QStringLiteral("CPU : Address out of range");
        break;
    case S7Error::CliInvalidTransportSize:
        parts << QStringLiteral("CPU : Invalid transport size");
        break;
    case S7Error::CliItemNotAvailable:
        parts << QStringLiteral("CPU : Item not available");
        break;
    case S7Error::CliInvalidValue:
        parts << QStringLiteral("CPU : Invalid value supplied");
        break;
    case S7Error::CliFunctionNotAvailable:
        parts << QStringLiteral("CPU : Function not available");
        break;
    case S7Error::CliNeedPassword:
        parts << QStringLiteral("CPU : Function needs a password");
        break;
    case S7Error::CliInvalidPassword:
        parts << QStringLiteral("CPU : Invalid password");
        break;
    case S7Error::CliFunctionRefused:
        parts << QStringLiteral("CPU : Function refused by the CPU");
        break;
    default:
        parts << QStringLiteral("CLI : Unknown error (0x%1)").arg(code & S7Error::CliPartMask, 8, 16, QLatin1Char('0'));
        break;
    }
    return parts.join(QStringLiteral(", "));
}
