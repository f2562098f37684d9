#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

// A TCP peer on 127.0.0.1 that answers each whole TPKT frame it receives with the next scripted
// reply, on a thread of its own, so that a blocking client can talk to it from the test thread.
// An empty reply closes the connection; emptyFragments() starts a stream of empty data fragments
// that never ends the answer; once the script is used up the peer stays silent. S7 answers get the
// PDU reference of the request they answer.
class ScriptedPeer : public QObject
{
public:
    explicit ScriptedPeer(const QList<QByteArray> &replies)
        : m_replies(replies)
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~ScriptedPeer() override
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; m_server = nullptr; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    // How many empty fragments the peer has sent.
    int fragmentsSent() const { return m_fragmentsSent.load(); }

    // Every frame received, in order.
    QList<QByteArray> received() const
    {
        QMutexLocker locker(&m_mutex);
        return m_received;
    }

    // A TPKT frame with a COTP data header around an S7 PDU.
    static QByteArray dataFrame(const QByteArray &pdu)
    {
        QByteArray frame = QByteArray::fromHex("0300000002f080") + pdu;
        frame[2] = char(frame.size() >> 8);
        frame[3] = char(frame.size());
        return frame;
    }
    // In place of an answer: a COTP data fragment without payload and without the end mark, sent
    // again every 50 ms while the connection lasts, so that the answer is always about to go on.
    static QByteArray emptyFragments() { return QByteArrayLiteral("empty fragments"); }
    static QByteArray connectionConfirm() { return QByteArray::fromHex("0300001611d00001000100c0010ac1020100c2020102"); }
    static QByteArray setupAnswer(int pdu = 480, quint16 error = 0)
    {
        QByteArray answer = QByteArray::fromHex("320300000000000800000000f0000001000101e0");
        answer[10] = char(error >> 8);
        answer[11] = char(error);
        answer[18] = char(pdu >> 8);
        answer[19] = char(pdu);
        return dataFrame(answer);
    }
    // A read answer with data as an item of transport size "byte" (length in bits).
    static QByteArray readAnswer(const QByteArray &data)
    {
        QByteArray pdu = QByteArray::fromHex("3203000000000002000000000401ff040000");
        const int bits = int(data.size()) * 8;
        pdu[16] = char(bits >> 8);
        pdu[17] = char(bits);
        const int dataLength = 4 + int(data.size());
        pdu[8] = char(dataLength >> 8);
        pdu[9] = char(dataLength);
        return dataFrame(pdu + data);
    }

private:
    void listen()
    {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    void serve(QTcpSocket *socket)
    {
        m_pending += socket->readAll();
        while (m_pending.size() >= 4) {
            const int length = (quint8(m_pending[2]) << 8) | quint8(m_pending[3]);
            if (length < 4 || m_pending.size() < length)
                return;
            const QByteArray frame = m_pending.left(length);
            m_pending.remove(0, length);
            {
                QMutexLocker locker(&m_mutex);
                m_received.append(frame);
            }
            if (m_replies.isEmpty())
                continue;
            QByteArray reply = m_replies.takeFirst();
            if (reply.isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            if (reply == emptyFragments()) {
                auto *timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, socket, [this, socket] {
                    socket->write(QByteArray::fromHex("0300000702f000"));
                    ++m_fragmentsSent;
                });
                timer->start(50);
                continue;
            }
            if (reply.size() >= 13 && quint8(reply[7]) == 0x32 && frame.size() >= 13) {
                reply[11] = frame[11];
                reply[12] = frame[12];
            }
            socket->write(reply);
        }
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    QList<QByteArray> m_replies;
    QByteArray m_pending;
    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
    std::atomic<int> m_fragmentsSent{0};
};
