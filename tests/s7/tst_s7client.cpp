/*
 * Connects an S7 client, reads data blocks through it and compares return codes, bytes and link
 * state with what is expected. One test server is started once and shared by the tests that need
 * real data, while a scripted peer is built for a test or row and answers requests from a fixed
 * list, in which an empty reply closes the link. A call runs setRemotePort, connectTo, then
 * dbRead, so a script meant to reach a read begins with a connection confirm and a setup answer.
 * The two tests that block inside a read go through readAgainst, which runs the read on its own
 * thread and destroys the peer. Errors about one item leave the link open; time-outs, interrupts
 * and malformed answers close it.
 */
#include "tests/s7/s7testserver.h"
#include "tests/s7/scriptedpeer.h"
#include "tests/support/idlemachineclock.h"

#include "plugins/s7/s7answer.h"
#include "plugins/s7/s7client.h"
#include "plugins/s7/s7errorcodes.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Runs one blocking read on a thread of its own so that a client that never returns fails the test
// instead of hanging it: the peer is shut down (which ends any wait) once the read had time enough.
quint32 readAgainst(std::unique_ptr<ScriptedPeer> &peer, S7Client &client, const std::function<void()> &whileBlocked = {})
{
    // Starts at a value that no test expects, so a read that has not returned in time shows up as
    // a wrong code. It is atomic because the reader thread writes it.
    std::atomic<quint32> code{~0u};
    std::unique_ptr<QThread> reader(QThread::create([&] {
        quint8 buffer[2];
        code = client.dbRead(1, 0, 2, buffer);
    }));
    reader->start();
    // Runs on the test thread while the read is in progress. A QTRY macro that fails in here
    // returns from the callback alone, so the steps below still end and join the thread.
    if (whileBlocked)
        whileBlocked();
    // Whether the read ended by itself has to be settled before the peer goes away, because losing
    // the peer ends the read too. Four time-outs leave room for a slow machine.
    const bool ended = QTest::qWaitFor([&] { return reader->isFinished(); }, 4 * S7Client::TimeoutMs);
    // Must come before wait(): a read that is still blocked ends when its peer is gone, and wait()
    // has no limit of its own. The caller's pointer is null from here on, and raw pointers taken
    // from it dangle.
    peer.reset();
    reader->wait();
    return ended ? code.load() : ~0u;
}

} // namespace

// S7Client against node-snap7's S7Server and against a scripted peer for what a real server never
// sends: refusals, error headers and malformed answers.
class S7ClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Each entry is a DB number and its size in bytes: DB1 has 14, DB2 65535 and DB3 10. The
        // rows below depend on these sizes.
        QVERIFY2(m_server.start({QStringLiteral("1:14"), QStringLiteral("2:65535"), QStringLiteral("3:10")}),
                 qPrintable(m_server.error()));
    }

    void readsAreByteExact_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("size");
        QTest::newRow("14 bytes") << 1 << 0 << 14;
        QTest::newRow("inside a block") << 1 << 5 << 3;
        // A PDU of 480 bytes less 18 bytes of overhead leaves 462 data bytes, the most that one
        // request can bring.
        QTest::newRow("one PDU") << 2 << 0 << 462;
        // One byte more forces a second request, for a single byte. The start of 100 shows that
        // the second request continues at 562 and not at 462.
        QTest::newRow("one PDU and one byte") << 2 << 100 << 463;
        // Takes 142 requests: 141 of 462 bytes make 65142, and the last brings the other 393.
        QTest::newRow("65535 bytes") << 2 << 0 << 65535;
    }

    void readsAreByteExact()
    {
        QFETCH(int, db);
        QFETCH(int, start);
        QFETCH(int, size);
        S7Client client;
        client.setRemotePort(m_server.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        QCOMPARE(client.pduLength(), 480);
        // One byte longer than the read, filled with 0xEE, so that a write past the end can be
        // seen.
        std::vector<quint8> buffer(std::size_t(size) + 1, 0xEE);
        QCOMPARE(client.dbRead(db, start, size, buffer.data()), 0u);
        for (int i = 0; i < size; ++i) {
            // The expected byte follows from the DB and its absolute offset, so a chunk stored in
            // the wrong place is noticed as well as a wrong value.
            if (buffer[std::size_t(i)] != S7TestServer::expectedByte(db, start + i))
                QFAIL(qPrintable(QStringLiteral("byte %1 differs").arg(start + i)));
        }
        QCOMPARE(buffer[std::size_t(size)], quint8(0xEE)); // nothing written past the end
    }

    void anyRackAndSlotConnect()
    {
        S7Client client;
        client.setRemotePort(m_server.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 1), 0u);
        // The client is still connected from the call above, so this also covers a connect over an
        // open link.
        QCOMPARE(client.connectTo("127.0.0.1", 3, 7), 0u);
    }

    void serverRefusesBadAddresses_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("size");
        QTest::addColumn<quint32>("code");
        // DB3 ends at byte 9, so a read from byte 10 lies wholly outside it.
        QTest::newRow("past the end of DB3") << 3 << 10 << 6 << S7Error::CliAddressOutOfRange;
        QTest::newRow("unknown DB") << 99 << 0 << 2 << S7Error::CliItemNotAvailable;
    }

    void serverRefusesBadAddresses()
    {
        QFETCH(int, db);
        QFETCH(int, start);
        QFETCH(int, size);
        QFETCH(quint32, code);
        S7Client client;
        client.setRemotePort(m_server.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        quint8 buffer[16] = {};
        QCOMPARE(client.dbRead(db, start, size, buffer), code);
        QVERIFY(!S7Client::errorText(code).isEmpty());
        // An item error is an answer: the link stays usable.
        QCOMPARE(client.dbRead(1, 0, 2, buffer), 0u);
    }

    void stoppedServerGivesTcpCodes()
    {
        S7Client client;
        client.setRemotePort(m_server.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        QVERIFY2(m_server.command(QStringLiteral("stop")), qPrintable(m_server.error()));
        quint8 buffer[14];
        // Both codes are collected while the server is down and checked after it is started again.
        // A check that failed in between would leave the shared server stopped for the tests that
        // follow.
        const quint32 readCode = client.dbRead(1, 0, 14, buffer);
        const quint32 connectCode = client.connectTo("127.0.0.1", 0, 2);
        QVERIFY2(m_server.command(QStringLiteral("start")), qPrintable(m_server.error()));
        // Which TCP code comes back depends on how the loss of the link is noticed, so the check
        // is that the code is an error with no bits outside the TCP part.
        QVERIFY(readCode != 0 && (readCode & ~S7Error::TcpPartMask) == 0);
        QCOMPARE(connectCode, S7Error::TcpConnectionRefused);
        QVERIFY(!client.isConnected());
        QCOMPARE(client.dbRead(1, 0, 14, buffer), S7Error::TcpNotConnected);
        // The same client object connects again after a lost link and a refused connect; it needs
        // no replacing.
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
    }

    void connectFailuresHaveTheirPart_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<quint32>("code");
        const QByteArray cc = ScriptedPeer::connectionConfirm();
        QTest::newRow("COTP disconnect request")
            << QList<QByteArray>{QByteArray::fromHex("0300000b068000000001 00").replace(' ', "")}
            << S7Error::IsoConnectRefused;
        // The empty reply makes the peer close the link instead of answering.
        QTest::newRow("closed at the connection request") << QList<QByteArray>{QByteArray()} << S7Error::IsoConnectRefused;
        QTest::newRow("setup refused by an error header")
            << QList<QByteArray>{cc, ScriptedPeer::setupAnswer(480, 0x8104)} << S7Error::CliNegotiatingPdu;
        QTest::newRow("closed at setup") << QList<QByteArray>{cc, QByteArray()} << S7Error::CliNegotiatingPdu;
        // 18 bytes are used up by overhead, which leaves 0 data bytes per request: no read could
        // ever move forward, so the connect has to fail.
        QTest::newRow("PDU too small for data") << QList<QByteArray>{cc, ScriptedPeer::setupAnswer(18)}
                                                << S7Error::CliNegotiatingPdu;
        // F0 marks a data TPDU, which is no answer to a connection request.
        QTest::newRow("unknown COTP type") << QList<QByteArray>{QByteArray::fromHex("0300000b06f00000000100")}
                                           << S7Error::CliInvalidPlcAnswer;
        // The length field says 5, one byte more than the TPKT header itself. The reply holds the
        // 4 header bytes alone, so the length has to be judged before waiting for the rest.
        QTest::newRow("short TPKT") << QList<QByteArray>{QByteArray::fromHex("03000005")} << S7Error::CliInvalidPlcAnswer;
    }

    void connectFailuresHaveTheirPart()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(quint32, code);
        ScriptedPeer peer(replies);
        S7Client client;
        client.setRemotePort(peer.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), code);
        QVERIFY(!client.isConnected());
        QVERIFY(!S7Client::errorText(code).isEmpty());
    }

    void connectionRequestCarriesTheTsaps()
    {
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(240)});
        S7Client client;
        client.setRemotePort(peer.port());
        QCOMPARE(client.connectTo("127.0.0.1", 1, 3), 0u);
        // The client asks for 480 and the peer grants 240; the granted size is the one that
        // counts.
        QCOMPARE(client.pduLength(), 240);
        const QList<QByteArray> frames = peer.received();
        QCOMPARE(frames.size(), 2);
        // Parameter C1 is the calling TSAP, 02 its length in bytes and 0100 its value. C2 below is
        // the called TSAP, which holds rack and slot.
        QVERIFY(frames[0].contains(QByteArray::fromHex("c1020100")));
        QVERIFY(frames[0].contains(QByteArray::fromHex("c2020123"))); // 0x0100 + 1 * 0x20 + 3
        QVERIFY(frames[1].endsWith(QByteArray::fromHex("01e0"))); // asks for 480
    }

    void readAnswersAreChecked_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<quint32>("code");
        // The rows patch this answer by byte index: 5 is the COTP type, 7 the protocol id, 13-14
        // the parameter length, 15-16 the data length, 17-18 the header error and 21 the item's
        // return code. Numbers are big-endian, and the two data bytes start at 25.
        QByteArray headerError = ScriptedPeer::readAnswer("ab");
        const auto withHeaderError = [&](quint16 error) {
            QByteArray answer = headerError;
            answer[17] = char(error >> 8);
            answer[18] = char(error);
            return answer;
        };
        const auto withItemCode = [](quint8 returnCode) {
            QByteArray answer = ScriptedPeer::readAnswer("ab");
            answer[21] = char(returnCode);
            return answer;
        };
        QTest::newRow("item out of range") << withItemCode(0x05) << S7Error::CliAddressOutOfRange;
        QTest::newRow("item not available") << withItemCode(0x0A) << S7Error::CliItemNotAvailable;
        QTest::newRow("item transport size") << withItemCode(0x06) << S7Error::CliInvalidTransportSize;
        QTest::newRow("item access denied") << withItemCode(0x03) << S7Error::CliFunctionRefused;
        QTest::newRow("header 8104") << withHeaderError(0x8104) << S7Error::CliFunctionNotAvailable;
        QTest::newRow("header 8500") << withHeaderError(0x8500) << S7Error::CliSizeOverPdu;
        QTest::newRow("header D241") << withHeaderError(0xD241) << S7Error::CliNeedPassword;
        QTest::newRow("header D602") << withHeaderError(0xD602) << S7Error::CliInvalidPassword;
        QTest::newRow("header DC01") << withHeaderError(0xDC01) << S7Error::CliInvalidValue;
        QTest::newRow("header other") << withHeaderError(0x8301) << S7Error::CliFunctionRefused;
        QTest::newRow("item longer than asked") << ScriptedPeer::readAnswer("abc") << S7Error::CliInvalidPlcAnswer;
        QTest::newRow("item shorter than asked") << ScriptedPeer::readAnswer("a") << S7Error::CliInvalidPlcAnswer;
        QByteArray parameterPastEnd = ScriptedPeer::readAnswer("ab");
        // The parameter length becomes 0x40, or 64 bytes, in a frame of 27 bytes.
        parameterPastEnd[14] = char(0x40);
        QTest::newRow("parameter length past the end") << parameterPastEnd << S7Error::CliInvalidPlcAnswer;
        QByteArray dataPastEnd = ScriptedPeer::readAnswer("ab");
        dataPastEnd[15] = char(0x01); // 256 bytes more than arrived
        QTest::newRow("data length past the end") << dataPastEnd << S7Error::CliInvalidPlcAnswer;
        QByteArray itemPastData = ScriptedPeer::readAnswer("ab");
        itemPastData[15] = 0;
        itemPastData[16] = 5; // a data section of 5 bytes cannot hold a 2-byte item
        QTest::newRow("item past the data section") << itemPastData << S7Error::CliInvalidPlcAnswer;
        QByteArray notData = ScriptedPeer::readAnswer("ab");
        // E0 is the type of a connection request, which has no place in an answer to a read.
        notData[5] = char(0xE0);
        QTest::newRow("not a data TPDU") << notData << S7Error::CliInvalidPlcAnswer;
        QByteArray wrongProtocol = ScriptedPeer::readAnswer("ab");
        wrongProtocol[7] = 0x33;
        QTest::newRow("not S7") << wrongProtocol << S7Error::CliInvalidPlcAnswer;
        QTest::newRow("short TPKT") << QByteArray::fromHex("03000005") << S7Error::CliInvalidPlcAnswer;
        // A length of 3 is less than the 4-byte header, so subtracting the header from it would
        // give a negative remainder.
        QTest::newRow("TPKT shorter than its header") << QByteArray::fromHex("0300000300") << S7Error::CliInvalidPlcAnswer;
    }

    void readAnswersAreChecked()
    {
        QFETCH(QByteArray, answer);
        QFETCH(quint32, code);
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(), answer});
        S7Client client;
        client.setRemotePort(peer.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        // Known values, so that the check at the end can tell whether a refused answer was copied
        // into the caller's buffer.
        quint8 buffer[2] = {0x11, 0x22};
        QCOMPARE(client.dbRead(1, 0, 2, buffer), code);
        if (code == S7Error::CliInvalidPlcAnswer) {
            // The stream cannot be trusted any more: the link is closed and calls fail at once.
            QVERIFY(!client.isConnected());
            QCOMPARE(client.dbRead(1, 0, 2, buffer), S7Error::TcpNotConnected);
        }
        QCOMPARE(buffer[0], quint8(0x11));
    }

    void goodScriptedReadAndChunks()
    {
        // PDU 30 leaves 12 data bytes per request: 20 bytes take two requests.
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(30),
                           ScriptedPeer::readAnswer("0123456789ab"), ScriptedPeer::readAnswer("cdefghij")});
        S7Client client;
        client.setRemotePort(peer.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        QByteArray buffer(20, '\0');
        QCOMPARE(client.dbRead(7, 100, 20, buffer.data()), 0u);
        QCOMPARE(buffer, QByteArray("0123456789abcdefghij"));
        // The connection request and the setup request come first, so the reads are frames 2 and
        // 3. Their first 17 bytes are 4 of TPKT, 3 of COTP and 10 of S7 header, which mid(17)
        // skips.
        const QList<QByteArray> frames = peer.received();
        QCOMPARE(frames.size(), 4);
        // Read-var of DB7, area 0x84, 12 bytes from byte 100, then 8 from byte 112 (bit addresses).
        QCOMPARE(frames[2].mid(17), QByteArray::fromHex("0401120a1002000c000784000320"));
        // Byte 112 is bit 896, or 0x000380. The 0008 after the transport size is the byte count
        // left over from 20 - 12.
        QCOMPARE(frames[3].mid(17), QByteArray::fromHex("0401120a10020008000784000380"));
    }

    void silentPeerTimesOut()
    {
        // The script ends after the setup, so the read request gets no answer while the link stays
        // open.
        ScriptedPeer peer({ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer()});
        S7Client client;
        client.setRemotePort(peer.port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        quint8 buffer[2];
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(client.dbRead(1, 0, 2, buffer), S7Error::TcpTimeout);
        // The 50 ms of slack allow for a wait that ends slightly early.
        QVERIFY(timer.elapsed() >= S7Client::TimeoutMs - 50);
        // At once, as an idle machine counts it: a busy one may keep the test from running that long.
        MachineLoad::IdleMachineClock refused;
        QCOMPARE(client.dbRead(1, 0, 2, buffer), S7Error::TcpNotConnected);
        QVERIFY(!refused.hasCounted(S7Client::TimeoutMs));
    }

    void emptyFragmentsDoNotExtendTheDeadline()
    {
        auto peer = std::make_unique<ScriptedPeer>(QList<QByteArray>{
            ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer(), ScriptedPeer::emptyFragments()});
        S7Client client;
        client.setRemotePort(peer->port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        // Valid only while readAgainst is waiting, since that function destroys the peer before it
        // returns. The count is therefore copied out inside the callback.
        ScriptedPeer *fragments = peer.get();
        int sentWhileReading = 0;
        const quint32 code = readAgainst(peer, client, [&] {
            QTRY_VERIFY(fragments->fragmentsSent() > 1);
            sentWhileReading = fragments->fragmentsSent();
        });
        QVERIFY(sentWhileReading > 1);
        // The time-out covers the answer as a whole. If each fragment started it afresh, the read
        // would outlast readAgainst's limit and the code would be ~0u.
        QCOMPARE(code, S7Error::TcpTimeout);
        QVERIFY(!client.isConnected());
    }

    void interruptEndsABlockedCall()
    {
        auto peer = std::make_unique<ScriptedPeer>(
            QList<QByteArray>{ScriptedPeer::connectionConfirm(), ScriptedPeer::setupAnswer()});
        // Declared before the client, so it is destroyed after the client that was given its
        // address.
        S7Interrupt interrupt;
        S7Client client;
        client.setInterrupt(&interrupt);
        client.setRemotePort(peer->port());
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
        ScriptedPeer *silent = peer.get();
        const quint32 code = readAgainst(peer, client, [&] {
            QTRY_COMPARE(silent->received().size(), 3); // the read request is out: the client waits
            // Raised on the test thread while the reader thread sits in dbRead.
            interrupt.raise();
        });
        QCOMPARE(code, S7Error::TcpInterrupted);
        QVERIFY(!client.isConnected());
        // Raised, it also ends a connect at once; cleared, the client works again.
        client.setRemotePort(m_server.port());
        // The real server is reachable on this port, so only the interrupt, which stays raised
        // until cleared, can make this connect fail.
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), S7Error::TcpInterrupted);
        interrupt.clear();
        QCOMPARE(client.connectTo("127.0.0.1", 0, 2), 0u);
    }

    void badArgumentsAreRefused()
    {
        S7Client client;
        QCOMPARE(client.connectTo("not an address", 0, 2), S7Error::TcpInvalidAddress);
        quint8 buffer[2];
        QCOMPARE(client.dbRead(1, 0, 2, buffer), S7Error::TcpNotConnected);
    }

private:
    // Shared by all tests in the class: one that stops it has to start it again.
    S7TestServer m_server;
};

QTEST_GUILESS_MAIN(S7ClientTest)
#include "tst_s7client.moc"
