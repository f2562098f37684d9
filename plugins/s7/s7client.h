#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <vector>

// Cuts the waits of an S7Client short from another thread: while it is raised, every wait of a client
// that uses it ends at once, so the thread that drives the client comes back within moments.
class S7Interrupt
{
public:
    S7Interrupt();
    ~S7Interrupt();
    S7Interrupt(const S7Interrupt &) = delete;
    S7Interrupt &operator=(const S7Interrupt &) = delete;

    // Safe from any thread.
    void raise();
    // Lowers it again; from the thread that drives the client.
    void clear();
    bool isRaised() const { return m_raised.load(); }
    // Readable while raised; -1 when the system gave no descriptor (then only isRaised() tells).
    int descriptor() const { return m_eventFd; }

private:
    int m_eventFd = -1;
    std::atomic<bool> m_raised{false};
};

// A client for reading data blocks of an S7 PLC over ISO-on-TCP (TPKT over TCP, COTP, S7).
// Blocking and bounded: connecting and every answer time out after TimeoutMs, whatever the peer sends
// meanwhile (one answer has one deadline, however many fragments it comes in), and once the link has
// failed every call fails at once until the next connect, so its owner never waits without limit.
// A raised S7Interrupt ends any wait at once with S7Error::TcpInterrupted.
// Not thread-safe; one thread drives one client. Calls answer 0 or a code of S7Error.
class S7Client
{
public:
    S7Client();
    ~S7Client();
    S7Client(const S7Client &) = delete;
    S7Client &operator=(const S7Client &) = delete;

    // TCP port of the next connect; 102 by default.
    void setRemotePort(quint16 port) { m_remotePort = port; }
    quint16 remotePort() const { return m_remotePort; }
    // The interrupt that ends this client's waits; null for none. Must outlive the client.
    void setInterrupt(const S7Interrupt *interrupt) { m_interrupt = interrupt; }

    // Opens the link to a dotted IPv4 address: TCP, COTP connection with the TSAPs of rack and slot,
    // S7 setup communication asking for a PDU of 480 bytes. Closes a link that was open.
    quint32 connectTo(const QByteArray &address, int rack, int slot);
    // Reads size bytes of data block dbNumber from byte start into buffer, in chunks that fit the PDU.
    quint32 dbRead(int dbNumber, int start, int size, void *buffer);
    // Closes the link; harmless when it is closed.
    void disconnect();

    bool isConnected() const { return m_socket >= 0; }
    // The PDU length the PLC granted; 0 while not connected.
    int pduLength() const { return m_pduLength; }

    // A sentence for each part of the code, e.g. "TCP : Connection refused".
    static QString errorText(quint32 code);

    static constexpr int TimeoutMs = 3000;
    static constexpr int RequestedPduLength = 480;

private:
    using Deadline = std::chrono::steady_clock::time_point;

    quint32 openSocket(const QByteArray &address);
    quint32 sendAll(const quint8 *data, int size);
    // Receives one whole TPKT frame into m_frame before the deadline.
    quint32 receiveFrame(Deadline deadline);
    // Receives the S7 PDU of one or more COTP data frames into m_pdu, all before one deadline.
    quint32 receivePdu();
    quint32 receiveExactly(quint8 *data, int size, Deadline deadline);
    // Waits until the socket is ready for events; on time-out, error or interrupt the link is closed
    // and the code returned.
    quint32 waitFor(short events, Deadline deadline);
    quint32 readChunk(int dbNumber, int start, int size, quint8 *out);
    // Closes the link after a failure and passes the code on.
    quint32 fail(quint32 code);

    int m_socket = -1;
    quint16 m_remotePort = 102;
    const S7Interrupt *m_interrupt = nullptr;
    int m_pduLength = 0;
    quint16 m_pduReference = 0;
    std::vector<quint8> m_frame;
    std::vector<quint8> m_pdu;
};
