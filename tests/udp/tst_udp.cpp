/*
 * Tests the reception of UDP datagrams at several levels: the decoder alone, the plug-in loaded
 * from comudp.so, the same plug-in under the communication manager with a recording, and the
 * connection manager on a thread of its own. Most plug-in tests take the same path: create an
 * instance, give it signals, connect, wait for WaitingForData, then send real datagrams over
 * loopback and compare samples, states, statistics and warnings. Results cross threads, so they
 * are polled with QTRY macros and a test must wait for the state before it sends. Thread counts
 * taken from /proc show that each plug-in object ends its threads.
 */
#include "udpconnectionmanager.h"
#include "udpschemadataparser.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/pluginrecorder.h"
#include "tests/support/recordingconfig.h"
#include "tests/support/testsignals.h"
#include "tests/support/threadcount.h"

#include "com/commanager.h"
#include "core/complugininterface.h"
#include "core/metatypes.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"

#include <QtTest>
#include <QUdpSocket>

#include <QScopeGuard>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <climits>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <memory>

using TestSignals::udpSignal;

namespace {

const QString Instance = QStringLiteral("Rig");

// The system's count of datagrams dropped for the IPv4 UDP socket bound to the port (/proc/net/udp).
quint64 systemDrops(quint16 port)
{
    // Lists IPv4 sockets only, so a caller has to bind the socket it asks about to an IPv4
    // address; a dual-stack socket stands in another table and would give 0 here.
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // The table writes a local address as hexadecimal address, colon and a port of four upper-case
    // hexadecimal digits: port 5000 is looked for as ":1388" and port 80 as ":0050". The colon and
    // the padding keep a short port from matching the tail of a longer one.
    const QByteArray localPort = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine(); // column titles
    while (!table.atEnd()) {
        // The table pads its columns with runs of blanks; simplified() makes each run one blank,
        // so that split() gives one entry per column. The drop count is the last column.
        const QList<QByteArray> columns = table.readLine().simplified().split(' ');
        if (columns.size() > 1 && columns.at(1).endsWith(localPort))
            return columns.last().toULongLong();
    }
    // No socket on the port gives the same 0 as a socket without drops, so a caller must know that
    // the socket is still open.
    return 0;
}

// Port 0 lets the system choose. The probe closes on return, which lets the code under test bind
// the port; the number is found free but not reserved, so it is meant for use straight away.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A UdpConnectionManager on a thread of its own with one instance on 127.0.0.1, fed counters by a
// sender here. It holds its thread (in the report of the datagram holdAt, or in a call queued between
// turns) until told to go on, so that a test can send while it is held.
class ManagerOnThread
{
public:
    // The manager is made without a parent, since an object with a parent cannot be moved to
    // another thread. Once moved, it is reached from the test through invokeMethod(), which runs
    // the call on its own thread.
    ManagerOnThread()
        : manager(new UdpConnectionManager)
    {
        manager->moveToThread(&thread);
        // The manager is deleted on its own thread as that thread finishes, so nobody else deletes
        // it and the pointer must not be used after stop().
        QObject::connect(&thread, &QThread::finished, manager, &QObject::deleteLater);
        thread.start();
        // The direct connection runs this function on the thread that emits the signal. That is
        // what makes the acquire() below hold the manager in the middle of its report.
        QObject::connect(
            manager, &UdpConnectionManager::dataProcessed, manager,
            [this](const QString &, const DataBatch &batch) {
                for (const DataSample &sample : batch.samples) {
                    const auto value = quint32(sample.values.value(0));
                    {
                        // Locked for the append alone and released before the hold, so that the
                        // mutex is never kept while the thread stands still.
                        QMutexLocker locker(&m_mutex);
                        m_seen << value;
                    }
                    if (value == holdAt) {
                        // Tell the test first, then wait: once waitUntilHeld() returns true, this
                        // thread does nothing more until the test releases resume.
                        m_held.release();
                        resume.acquire();
                    }
                }
            },
            Qt::DirectConnection);
    }

    // Whatever failed, the thread is let go and stopped before the fixture goes.
    ~ManagerOnThread() { stop(); }

    // Adds and connects the one instance, a UInt32 counter at offset 0. The blocking calls return
    // after the manager's thread has run them, so the results are set when they are read; called
    // from the manager's own thread they would deadlock.
    bool bind()
    {
        m_config.instanceName = Instance;
        m_config.listenAddress = QStringLiteral("127.0.0.1");
        m_config.port = freePort();
        m_config.comSignals = {udpSignal("n", DataType::UInt32, 0)};
        bool added = false;
        bool bound = false;
        QMetaObject::invokeMethod(manager, "addConnection", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, added),
                                  Q_ARG(UdpConfigData, m_config));
        QMetaObject::invokeMethod(manager, "connect", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, bound),
                                  Q_ARG(UdpConfigData, m_config));
        return added && bound;
    }

    // The descriptor of the instance's socket, found by its port; -1 when there is none.
    int socketDescriptor() const
    {
        // The entries are links to open files, and those of sockets point to no path in the file
        // system; without QDir::System they would be left out of the list.
        const QStringList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
        for (const QString &entry : descriptors) {
            // Set afresh for each descriptor because getsockname() overwrites both. For a
            // descriptor that is no socket the call fails and the loop moves on.
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            const int descriptor = entry.toInt();
            if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) == 0 && address.ss_family == AF_INET
                && ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port) == m_config.port)
                return descriptor;
        }
        return -1;
    }

    // Sends the next size counters; with hold, the thread holds in the report of the last of them.
    quint32 sendBurst(int size, bool hold = true)
    {
        // Set before the first datagram leaves, since the manager may read it at once. With m_next
        // at 5 and a size of 3 the counters 5, 6 and 7 are sent, the hold is at 7, and 7 is
        // returned. Without hold the old value stays; it does no harm, as counters do not repeat.
        if (hold)
            holdAt = m_next + quint32(size) - 1;
        for (int i = 0; i < size; ++i, ++m_next) {
            // The byte order is fixed here so that the bytes on the wire do not depend on the
            // machine that runs the test.
            const quint32 value = qToLittleEndian(m_next);
            m_sender.writeDatagram(reinterpret_cast<const char *>(&value), sizeof value, QHostAddress::LocalHost,
                                   quint16(m_config.port));
        }
        return m_next - 1;
    }

    // A datagram sent was taken away before the manager read it.
    void forgetOne() { m_taken << m_next - 1; }
    // Lets a test prove that it really emptied the socket at least once.
    qsizetype takenCount() const { return m_taken.size(); }

    // Each hold releases one permit and each successful wait takes it, so waits and holds pair up
    // one to one. After true, the caller owes one resume.release(); false means that the counter
    // in holdAt was not reported within five seconds.
    bool waitUntilHeld() { return m_held.tryAcquire(1, 5000); }

    // Queues a hold to the thread: it says when it holds, and holds until the second is released.
    std::pair<std::shared_ptr<QSemaphore>, std::shared_ptr<QSemaphore>> holdBetweenTurns()
    {
        // Shared by the queued function and the caller, so the semaphores live until the later of
        // the two is done, even when a failed check makes the test return early.
        auto held = std::make_shared<QSemaphore>();
        auto goOn = std::make_shared<QSemaphore>();
        // The wait has a limit because stop() releases resume and not this semaphore: a test that
        // fails before it releases goOn would otherwise leave the thread, and with it the blocking
        // call in stop(), waiting for good.
        QMetaObject::invokeMethod(
            manager, [held, goOn] { held->release(); goOn->tryAcquire(1, 10000); }, Qt::QueuedConnection);
        // First is acquired by the test to learn that the thread holds, second is released by the
        // test to let it go on.
        return {held, goOn};
    }

    // The counters the manager should have reported, in order: with 1 to 3 sent and 2 taken away,
    // the result is 1, 3.
    QList<quint32> sentSoFar() const
    {
        QList<quint32> sent;
        for (quint32 n = 1; n < m_next; ++n) {
            if (!m_taken.contains(n))
                sent << n;
        }
        return sent;
    }

    // Stops the thread; what the manager read, in order.
    QList<quint32> stop()
    {
        // Makes a second call harmless: a test calls stop() for its result and the destructor
        // calls it again, when the manager is already deleted.
        if (thread.isRunning()) {
            // No counter is 0, so no new hold begins after this. A thread that is held already, or
            // that compared just before, still needs a permit from the release below.
            holdAt = 0;
            // Far more permits than there can be holds, so the thread passes whatever it waits for
            // on resume and reaches the blocking call that follows.
            resume.release(1 << 20);
            // Runs on the manager's thread, where its sockets live, and has to come before quit():
            // without a running event loop the blocking call would never return.
            QMetaObject::invokeMethod(manager, "disconnectAll", Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
        // Taken even after the thread has ended, to keep one rule for m_seen: no access without
        // the mutex.
        QMutexLocker locker(&m_mutex);
        return m_seen;
    }

    // Started by the constructor and ended by stop(); a QThread must not be destroyed while it
    // still runs.
    QThread thread;
    // Lives on the thread above and is deleted there when that finishes.
    UdpConnectionManager *manager;
    // The counter whose report holds the manager's thread; 0 holds at none. Atomic because the
    // test writes it while that thread compares it.
    std::atomic<quint32> holdAt = 0;
    // One permit lets the thread out of one hold in a report.
    QSemaphore resume;

private:
    // Kept after bind() because sending and the search for the descriptor need its port.
    UdpConfigData m_config;
    QUdpSocket m_sender;
    // The next counter to send. It starts at 1 so that 0 is free to mean no hold.
    quint32 m_next = 1;
    // Counters the test itself removed from the socket; they are left out of what the manager is
    // expected to report.
    QList<quint32> m_taken;
    QSemaphore m_held;
    QMutex m_mutex;
    // Written on the manager's thread and read on the test's, under m_mutex.
    QList<quint32> m_seen;
};

} // namespace

// Each test function, and each row of its data, gets a new plug-in object from init(), which
// cleanup() destroys; the loaded library and the baseline thread count last for the whole run.
class UdpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        const QString failure = loadProgramPlugin(m_loader, QStringLiteral("comudp.so"), QStringLiteral("UdpCom"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // Sockets start helper threads of their own once per process; count from after that.
        const int beforeWarmUp = processThreadCount();
        // Example with made-up counts: 3 threads before, 5 with the plug-in object and 6 after the
        // socket was used give 1 socket thread, so the count has to settle at 3 + 1 = 4 once the
        // plug-in object is gone.
        int socketThreads = 0;
        {
            std::unique_ptr<ComPluginInterface> warmUp(qobject_cast<ComPluginInterface *>(m_loader.instance()));
            warmUp->getConfigFields();
            const int withPlugin = processThreadCount();
            QUdpSocket socket;
            socket.bind(QHostAddress::Any, 0);
            // The datagram goes to the socket's own port, so the warm-up sends as well as binds
            // without needing another party.
            socket.writeDatagram("x", QHostAddress::LocalHost, socket.localPort());
            socketThreads = processThreadCount() - withPlugin;
        }
        // The plug-in object's threads end with it; the sockets' stay.
        QTRY_COMPARE(processThreadCount(), beforeWarmUp + socketThreads);
        // The baseline that cleanup() expects after each test. It is taken last, when the helper
        // threads exist and those of the warm-up object have ended.
        m_threadsBefore = processThreadCount();
    }

    void decode_data()
    {
        QTest::addColumn<QList<ComSignalConfig>>("fields");
        QTest::addColumn<QString>("endianness");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QByteArray>("datagram");
        // One expected value for each field, in the order of the fields; the last column is the
        // shortest datagram the parser should accept for them.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("minimum");

        // The integer takes bytes 0 and 1, the float bytes 2 to 5, so the derived length is 2 + 4
        // = 6.
        const QList<ComSignalConfig> intAndFloat{udpSignal("i", DataType::Int16, 0), udpSignal("f", DataType::Float32, 2)};
        // Bytes 01 00 are the integer 1, and 00 00 80 3f are 0x3f800000, the float 1.0; the next
        // row holds the same two values with their bytes reversed.
        QTest::addRow("little endian") << intAndFloat << "Little" << 0 << QByteArray::fromHex("01000000803f")
                                       << QList<double>{1.0, 1.0} << 6;
        QTest::addRow("big endian") << intAndFloat << "Big" << 0 << QByteArray::fromHex("00013f800000")
                                    << QList<double>{1.0, 1.0} << 6;
        // Anything but the exact word "Big" is read as little endian: the bytes are those of the
        // first row and give the same values.
        QTest::addRow("endianness is case-sensitive") << intAndFloat << "big" << 0
                                                      << QByteArray::fromHex("01000000803f") << QList<double>{1.0, 1.0}
                                                      << 6;
        // 0x08 has bit 3 set and gives 1.0; 0x07 has bits 0 to 2 set but not bit 3 and gives 0.0.
        QTest::addRow("bool bit 3") << QList<ComSignalConfig>{udpSignal("b", DataType::Bool, 0, 3), udpSignal("c", DataType::Bool, 1, 3)}
                                    << "Little" << 0 << QByteArray::fromHex("0807") << QList<double>{1.0, 0.0} << 2;
        // 0x03 has bit 0 set and 0x02 has not, so the results 1.0 and 0.0 show that bit 0 was
        // read, both with no bit given and with one that a byte does not have.
        QTest::addRow("bool without bit or bit 9 reads bit 0")
            << QList<ComSignalConfig>{udpSignal("b", DataType::Bool, 0), udpSignal("c", DataType::Bool, 1, 9)} << "Little" << 0
            << QByteArray::fromHex("0302") << QList<double>{1.0, 0.0} << 2;
        // The whole byte 5 is expected; picking bit 1 out of 0x05 would give 0.
        QTest::addRow("bit ignored for other types")
            << QList<ComSignalConfig>{udpSignal("u", DataType::UInt8, 0, 1)} << "Little" << 0 << QByteArray::fromHex("05")
            << QList<double>{5.0} << 1;
        // The fields overlap on purpose: the same set bits are read at each width, with and
        // without a sign. The length follows the field that ends last, 4 bytes, and not the sum of
        // the sizes.
        QTest::addRow("signed and unsigned")
            << QList<ComSignalConfig>{udpSignal("u32", DataType::UInt32, 0), udpSignal("i32", DataType::Int32, 0),
                                      udpSignal("u16", DataType::UInt16, 0), udpSignal("i16", DataType::Int16, 0),
                                      udpSignal("i8", DataType::Int8, 0)}
            << "Little" << 0 << QByteArray::fromHex("ffffffff")
            << QList<double>{4294967295.0, -1.0, 65535.0, -1.0, -1.0} << 4;
        // The leading 00 is skipped, so the eight bytes of the number start at an odd address; the
        // length is 1 + 8 = 9.
        QTest::addRow("float64 big endian") << QList<ComSignalConfig>{udpSignal("d", DataType::Float64, 1)} << "Big" << 0
                                            << QByteArray::fromHex("00400921fb54442d18") << QList<double>{M_PI} << 9;
        // A signal without an offset still takes its place in the result, so later values keep
        // their index. The length comes from the other signal alone: 1 + 1 = 2.
        QTest::addRow("no offset reads 0.0, ignored by the length")
            << QList<ComSignalConfig>{udpSignal("none", DataType::UInt8, std::nullopt), udpSignal("u", DataType::UInt8, 1)}
            << "Little" << 0 << QByteArray::fromHex("0709") << QList<double>{0.0, 9.0} << 2;
        // The fields need 6 bytes, but the larger configured size of 100 is what counts as the
        // minimum.
        QTest::addRow("packet size above the derived length") << intAndFloat << "Little" << 100
                                                              << QByteArray(100, '\0') << QList<double>{0.0, 0.0} << 100;
        // The configured 4 replaces the derived 6, so a datagram of 4 bytes is long enough. The
        // float would need bytes 2 to 5 and reads 0.0, while the integer before it is still
        // decoded.
        QTest::addRow("packet size below: short field reads 0.0")
            << intAndFloat << "Little" << 4 << QByteArray::fromHex("02000000") << QList<double>{2.0, 0.0} << 4;
        QTest::addRow("empty list") << QList<ComSignalConfig>{} << "Little" << 0 << QByteArray("xyz") << QList<double>{}
                                    << 0;
        // The field does not count towards the length either, which leaves a minimum of 0.
        QTest::addRow("negative offset reads 0.0") << QList<ComSignalConfig>{udpSignal("n", DataType::UInt8, -1)} << "Little"
                                                   << 0 << QByteArray::fromHex("01") << QList<double>{0.0} << 0;
        // INT_MAX - 3 plus the 8 bytes of the field does not fit in an int. A wrapped sum would be
        // negative and pass for an end inside the datagram; instead the field reads 0.0, is left
        // out of the length, and the signal at offset 0 still gives 1.0.
        QTest::addRow("offset near INT_MAX does not wrap")
            << QList<ComSignalConfig>{udpSignal("far", DataType::Float64, INT_MAX - 3), udpSignal("u", DataType::UInt8, 0)}
            << "Little" << 0 << QByteArray(16, '\x01') << QList<double>{0.0, 1.0} << 1;
        // The largest IPv4 UDP payload is 65507 bytes: a field ending past it lies in no datagram.
        QTest::addRow("field ending beyond any datagram")
            << QList<ComSignalConfig>{udpSignal("edge", DataType::UInt16, 65506), udpSignal("last", DataType::UInt8, 65506)}
            << "Little" << 0 << QByteArray(65507, '\x02') << QList<double>{0.0, 2.0} << 65507;
    }

    void decode()
    {
        QFETCH(QList<ComSignalConfig>, fields);
        QFETCH(QString, endianness);
        QFETCH(int, packetSize);
        QFETCH(QByteArray, datagram);
        QFETCH(QList<double>, values);
        QFETCH(int, minimum);

        UdpConfigData config;
        config.comSignals = fields;
        config.endianness = endianness;
        config.packetSize = packetSize;
        UdpSchemaDataParser parser;
        // The configuration has to come first: both the minimum size and the decoding depend on
        // it.
        parser.setConfig(config);
        QCOMPARE(parser.minimumDatagramSize(), minimum);
        QCOMPARE(parser.decode(datagram), values);
    }

    void undecodableSignalsAreNamed()
    {
        UdpConfigData config;
        config.comSignals = {udpSignal("plain", DataType::UInt8, 0), udpSignal("none", DataType::UInt8, std::nullopt),
                             udpSignal("far", DataType::Int32, INT_MAX)};
        UdpSchemaDataParser parser;
        // Announced before setConfig(), which is where the warnings are printed. An announced
        // message that does not come fails the test, so this checks that both signals are warned
        // about.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("none"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("far"));
        parser.setConfig(config);
        QCOMPARE(parser.undecodableSignals(),
                 QStringList({"signal \"none\" has no byteOffset — it will always read 0.0",
                              QStringLiteral("signal \"far\" has byteOffset %1, beyond any datagram — it will always "
                                             "read 0.0")
                                  .arg(INT_MAX)}));
        // Only "plain" counts, with 0 + 1 byte; the other two fields can lie in no datagram and
        // must not raise the minimum.
        QCOMPARE(parser.minimumDatagramSize(), 1);
    }

    void init()
    {
        // The loader creates a new root object when the previous one has been deleted, so each
        // test starts with a fresh plug-in although the library stays loaded.
        m_plugin.reset(qobject_cast<ComPluginInterface *>(m_loader.instance()));
        QVERIFY(m_plugin);
        m_recorded.record(m_plugin.get());
        m_samples.clear();
        // One sample for each batch is expected because these tests rely on a datagram giving a
        // batch of its own. A failed comparison here marks the test as failed but leaves only this
        // function, not the test.
        connect(m_plugin.get(), &Com::ComInterfaceBase::dataReceived, this, [this](const QString &, const DataBatch &batch) {
            QCOMPARE(batch.samples.size(), 1);
            m_samples.append(batch.samples.first().values);
        });
    }

    void cleanup()
    {
        // The plug-in goes first, since its threads are what is counted next. The count is polled,
        // as a thread may stay listed for a moment after it has ended.
        m_plugin.reset();
        QTRY_COMPARE(processThreadCount(), m_threadsBefore);
    }

    void refusals_data()
    {
        // Each row has one thing wrong and the rest usable, so the message shows which check
        // refused it. Port values come as text in some rows and as numbers in others.
        QTest::addColumn<bool>("withSignals");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("error");
        QTest::addRow("no port") << true << QVariantMap() << "Failed to parse UDP port value";
        QTest::addRow("port not a number") << true << QVariantMap{{"port", "fifty"}} << "Failed to parse UDP port value";
        QTest::addRow("no signals") << false << QVariantMap{{"port", "5000"}} << "Udp connection has no signals defined";
        QTest::addRow("sender filter no IPv4 address")
            << true << QVariantMap{{"port", freePort()}, {"senderFilter", "999.1.1.1"}}
            << "Sender filter '999.1.1.1' is not a valid IPv4 address";
        // Refused before binding: a port past 65535 would wrap round to another port, and a listen
        // address that is no address would listen on every interface.
        QTest::addRow("port past 65535") << true << QVariantMap{{"port", 70000}}
                                         << "UDP Port 70000 is out of range: use a port from 1 to 65535";
        // Bound as it stands, port 0 would let the system pick a port that no sender knows.
        QTest::addRow("port 0") << true << QVariantMap{{"port", "0"}}
                                << "UDP Port 0 is out of range: use a port from 1 to 65535";
        // Cut to 16 bits, -5 would become port 65531, much as 70000 above would become 4464.
        QTest::addRow("negative port") << true << QVariantMap{{"port", -5}}
                                       << "UDP Port -5 is out of range: use a port from 1 to 65535";
        QTest::addRow("listen address no address")
            << true << QVariantMap{{"port", freePort()}, {"listenAddress", "eth0"}}
            << "Listen On 'eth0' is not an IP address";
    }

    void refusals()
    {
        QFETCH(bool, withSignals);
        QFETCH(QVariantMap, values);
        QFETCH(QString, error);
        QVERIFY(m_plugin->createInstance(Instance));
        if (withSignals)
            m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        // Has to stand before connect(), as the warning may be printed during the call.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("UdpCom::"));
        m_plugin->connect(Instance, values);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        // Compared as a whole list, so a second report of the same refusal fails as well.
        QTRY_COMPARE(m_recorded.errors, QStringList{error});
        // Disconnecting the refused instance reports under its own name and leaves it idle.
        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        QCOMPARE(m_recorded.instanceStates.last(), Instance + " DisConnected");
    }

    void portInUse()
    {
        QUdpSocket holder;
        // DontShareAddress keeps others from binding the same port, so the plug-in's attempt must
        // fail even if it asks to share.
        QVERIFY(holder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        // Each ignoreMessage() uses up one message, so two separate warnings have to come: one
        // naming the port and one from the error handler.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already in use"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("UdpCom::onErrorOccurred"));
        m_plugin->connect(Instance, {{"port", holder.localPort()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectError);
        QCOMPARE(m_recorded.errors, QStringList{QStringLiteral("port %1 is already in use by another application or interface")
                                           .arg(holder.localPort())});
    }

    void datagramsBecomeSamples()
    {
        const quint16 port = freePort();
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("i", DataType::Int16, 0), udpSignal("f", DataType::Float32, 2)});
        m_plugin->connect(Instance, {{"port", QString::number(port)}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);

        QUdpSocket sender;
        // The six bytes sent below are an Int16 and the float -1.0 (00 00 80 bf). The loop
        // replaces the first byte with its index, so datagram 3 must decode to 3.0 and -1.0.
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        // Five datagrams waiting before the plug-in reads: five batches, in order.
        for (int i = 0; i < 5; ++i)
            sender.writeDatagram(QByteArray::fromHex("0000000080bf").replace(0, 1, QByteArray(1, char(i))),
                                 QHostAddress::LocalHost, port);
        QTRY_COMPARE(m_samples.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(m_samples[i], QList<double>({double(i), -1.0}));
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);

        // Too short: shown in the raw console, counted, one warning.
        sender.writeDatagram(QByteArray::fromHex("01020304"), QHostAddress::LocalHost, port);
        QTRY_COMPARE(m_plugin->statistics(Instance).framesDropped, quint64(1));
        // Five good datagrams and the short one: the raw frames include what was dropped, while
        // the samples stay at five.
        QCOMPARE(m_recorded.frames.size(), 6);
        QCOMPARE(m_samples.size(), 5);
        QCOMPARE(warnings(), QStringList{"datagram too short: 4 bytes, schema needs 6"});
        QCOMPARE(m_plugin->allSignals().size(), 2);
    }

    // The socket listens where it is told: one address of either family, or every address of both.
    void listensOn_data()
    {
        QTest::addColumn<QString>("listenAddress");
        QTest::addColumn<QString>("sentTo");
        QTest::addRow("IPv4 loopback") << "127.0.0.1" << "127.0.0.1";
        QTest::addRow("IPv6 loopback") << "::1" << "::1";
        QTest::addRow("all interfaces, sent over IPv4") << "All interfaces" << "127.0.0.1";
        QTest::addRow("all interfaces, sent over IPv6") << "All interfaces" << "::1";
    }

    void listensOn()
    {
        QFETCH(QString, listenAddress);
        QFETCH(QString, sentTo);
        const QHostAddress target(sentTo);
        QUdpSocket sender;
        // A bind that fails here means that the machine lacks this loopback address, as when IPv6
        // is switched off, so the row is skipped and not failed.
        if (!sender.bind(target.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::LocalHostIPv6
                                                                            : QHostAddress::LocalHost,
                         0))
            QSKIP("no such loopback address here");
        const quint16 port = freePort();
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        m_plugin->connect(Instance, {{"port", port}, {"listenAddress", listenAddress}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        sender.writeDatagram(QByteArray(1, char(7)), target, port);
        QTRY_COMPARE(m_samples, QList<QList<double>>{{7.0}});
    }

    void senderFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("passes");
        // The first filter is an address that a loopback sender never has. In the second row no
        // listen address is given, and an IPv4 sender can show up in its IPv6-mapped form, which
        // must still match the plain IPv4 filter.
        QTest::addRow("other sender") << "192.0.2.1" << false;
        QTest::addRow("loopback through the dual-stack socket") << "127.0.0.1" << true;
    }

    void senderFilter()
    {
        QFETCH(QString, filter);
        QFETCH(bool, passes);
        const quint16 port = freePort();
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        m_plugin->connect(Instance, {{"port", port}, {"senderFilter", filter}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QUdpSocket sender;
        for (int i = 0; i < 3; ++i)
            sender.writeDatagram(QByteArray(1, char(i)), QHostAddress::LocalHost, port);
        // Waited for in both rows: the raw frames show datagrams that the filter refuses too,
        // which proves that they arrived.
        QTRY_COMPARE(m_recorded.frames.size(), 3);
        if (passes) {
            QTRY_COMPARE(m_samples.size(), 3);
            QVERIFY(warnings().isEmpty());
            return;
        }
        QTRY_COMPARE(m_plugin->statistics(Instance).framesDropped, quint64(3));
        QVERIFY(m_samples.isEmpty());
        // Three refused datagrams give one warning, while the statistics count each of them.
        QCOMPARE(warnings().size(), 1);
        QVERIFY(warnings()[0].endsWith(QStringLiteral(" — the filter accepts only 192.0.2.1")));
    }

    void systemDropsAreCounted()
    {
        const quint16 port = freePort();
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        // An IPv4 address is needed here, because systemDrops() looks the socket up in the IPv4
        // table.
        m_plugin->connect(Instance, {{"port", port}, {"listenAddress", "127.0.0.1"}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);

        // Hold the manager thread, where the socket is read, while a burst far larger than the
        // socket's receive buffer arrives: the system drops what does not fit.
        auto *managerThread = m_plugin->findChild<QThread *>();
        QVERIFY(managerThread);
        // A bare object that serves as an address on the manager's thread: a call invoked on it
        // from here is queued and runs over there.
        auto *onManagerThread = new QObject;
        onManagerThread->moveToThread(managerThread);
        QSemaphore held;
        QSemaphore release;
        QMetaObject::invokeMethod(onManagerThread, [&] {
            held.release();
            release.acquire();
        });
        // Nothing is sent until the thread is known to stand still; otherwise it could read along
        // and keep the buffer from filling.
        held.acquire();
        // At 64 bytes each this is 3.2 MB of payload, without what the system adds for each
        // datagram.
        constexpr int Burst = 50000;
        QUdpSocket sender;
        const QByteArray datagram(64, '\x07');
        for (int i = 0; i < Burst; ++i)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
        release.release();
        // Deleted by its own thread after the queued function has returned, since that thread
        // handles the deletion as a later event.
        onManagerThread->deleteLater();

        // Every datagram is either a sample or a dropped frame, and the drops are the system's own count.
        const auto accounted = [this] {
            const InterfaceStatistics statistics = m_plugin->statistics(Instance);
            return statistics.samplesReceived + statistics.framesDropped;
        };
        // The limit is long because what did fit in the buffer is still read and decoded one
        // datagram at a time.
        QTRY_COMPARE_WITH_TIMEOUT(accounted(), quint64(Burst), 30000);
        const quint64 dropped = m_plugin->statistics(Instance).framesDropped;
        // Without a single drop the comparison below would hold as 0 = 0 and prove nothing.
        QVERIFY(dropped > 0);
        // The instance is still connected at this point, and it must be: the table lists open
        // sockets only.
        QCOMPARE(dropped, systemDrops(port));
        QCOMPARE(warnings().size(), 1);
        QVERIFY2(warnings()[0].startsWith("datagrams arrive faster than they are read: the system's receive buffer ("),
                 qPrintable(warnings()[0]));
    }

    void silenceBeforeTheFirstDatagramIsWaiting()
    {
        const quint16 port = freePort();
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        m_plugin->connect(Instance, {{"port", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        // The no-data watchdog runs out: nothing has stopped, since nothing has come.
        auto *watchdog = m_plugin->findChild<QTimer *>();
        QVERIFY(watchdog && watchdog->isActive());
        // Announced once for each time the watchdog runs out: here for the silence before any
        // data, and again below for data that stopped.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no data from"));
        QTRY_VERIFY_WITH_TIMEOUT(!watchdog->isActive(), 15000);
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        // Data that came and stopped is another matter.
        QUdpSocket sender;
        sender.writeDatagram(QByteArray(1, '\x01'), QHostAddress::LocalHost, port);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no data from"));
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(Instance), Enums::ComState::NotReceivingData, 15000);
        // The full history shows that the first timeout caused no change of state:
        // NotReceivingData appears once, after Connected.
        QCOMPARE(m_recorded.instanceStates, QStringList({Instance + " WaitingForData", Instance + " Connected",
                                        Instance + " NotReceivingData"}));
    }

    void heldNameKeepsItsRecord()
    {
        QVERIFY(m_plugin->createInstance(Instance));
        m_plugin->setSignalList(Instance, {udpSignal("u", DataType::UInt8, 0)});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already exists"));
        QVERIFY(!m_plugin->createInstance(Instance));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("empty instance name"));
        QVERIFY(!m_plugin->createInstance(QString()));
        // The refused second creation must not replace the first instance: its one signal is still
        // there, and the connect below still works.
        QCOMPARE(m_plugin->allSignals().size(), 1);
        const quint16 port = freePort();
        m_plugin->connect(Instance, {{"port", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
    }

    void undecodableSignalsWarnAtConnect()
    {
        QVERIFY(m_plugin->createInstance(Instance));
        // With the six signals added below, seven cannot be decoded: "far" and n0 to n5. The
        // message spells out five of them, "far" and n0 to n3, and sums up the remaining 7 - 5 =
        // 2.
        QList<ComSignalConfig> list{udpSignal("ok", DataType::UInt8, 0), udpSignal("far", DataType::UInt8, 70000)};
        for (int i = 0; i < 6; ++i)
            list.append(udpSignal(QStringLiteral("n%1").arg(i), DataType::UInt8, std::nullopt));
        m_plugin->setSignalList(Instance, list);
        m_plugin->connect(Instance, {{"port", freePort()}});
        QTRY_COMPARE(warnings().size(), 1);
        QVERIFY(warnings()[0].startsWith(
            "7 signal(s) cannot be decoded: signal \"far\" has byteOffset 70000, beyond any datagram — it will always "
            "read 0.0; signal \"n0\" has no byteOffset"));
        QVERIFY(warnings()[0].endsWith("; …and 2 more"));
    }

    void runsUnderTheCommunicationManager()
    {
        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("comudp.so")));
        // Counted here and not taken from m_threadsBefore, because the plug-in object from init()
        // is alive during this test and may run threads too.
        const int threadsBefore = processThreadCount();
        auto manager = std::make_unique<Com::ComManager>(folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("Udp")));
        QSignalSpy batches(manager.get(), &Com::ComManager::batchReceived);
        const quint16 port = freePort();
        manager->setSignalList(QStringLiteral("Feed"), {udpSignal("u", DataType::UInt16, 0)});
        manager->connectInterface({{"port", port}}, QStringLiteral("Feed"), QStringLiteral("Udp"));
        QTRY_COMPARE(manager->comState(QStringLiteral("Feed")), Enums::ComState::WaitingForData);
        QUdpSocket sender;
        sender.writeDatagram(QByteArray::fromHex("3412"), QHostAddress::LocalHost, port);
        QTRY_COMPARE(batches.size(), 1);
        // Bytes 34 12 are 0x1234 in little-endian order. The batch is the second argument of the
        // signal, hence at(1).
        QCOMPARE(batches[0].at(1).value<DataBatch>().samples.first().values, QList<double>({double(0x1234)}));
        manager.reset();
        QTRY_COMPARE(processThreadCount(), threadsBefore);
    }

    // Samples cross the threads in batches: none of a burst may be lost, doubled or reordered on the
    // way to the recording, not even the last ones, when recording stops or the link is closed in the
    // very turn that relays them.
    void burstReachesTheRecordingWhole_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::addRow("recording switched off with the last sample") << false;
        QTest::addRow("disconnected, then recording off, with the last sample") << true;
    }

    void burstReachesTheRecordingWhole()
    {
        QFETCH(bool, disconnect);
        constexpr int Count = 3000;
        constexpr int Chunk = 100;
        const QString feed = QStringLiteral("Feed");
        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("comudp.so")));
        auto manager = std::make_unique<Com::ComManager>(folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("Udp")));
        manager->initializeLogging();
        // Made before recording starts, so that the end of the run cannot be missed.
        QSignalSpy stopped(manager.get(), &Com::ComManager::logRunStopped);
        manager->setSignalList(feed, {udpSignal("n", DataType::UInt32, 0)});
        const LoggingConfig config = recordingInto(folder.filePath(QStringLiteral("logs")));
        manager->setLogConfig(config);

        QList<double> relayed;
        Com::ComManager *relay = manager.get();
        // Runs for each batch as it is relayed. On the batch that completes the count it acts at
        // once, inside the delivery, which is the moment when the last samples are easiest to
        // lose.
        connect(relay, &Com::ComManager::batchReceived, this, [&](const QString &, const DataBatch &batch) {
            // An empty sample would add -1, a value no counter has, so it shows up in the
            // comparison.
            for (const DataSample &sample : batch.samples)
                relayed << sample.values.value(0, -1);
            if (relayed.size() != Count)
                return;
            // The order matters for this row: the link is closed while recording is still on, and
            // only then is recording switched off.
            if (disconnect)
                relay->disConnect(feed);
            relay->setLogConfig(LoggingConfig());
        });
        const quint16 port = freePort();
        manager->connectInterface({{"port", port}}, feed, QStringLiteral("Udp"));
        QTRY_COMPARE(manager->comState(feed), Enums::ComState::WaitingForData);

        // In chunks that fit any receive buffer, so that the kernel drops none.
        QUdpSocket sender;
        for (int first = 0; first < Count; first += Chunk) {
            for (quint32 n = quint32(first); n < quint32(first + Chunk); ++n) {
                const QByteArray datagram(reinterpret_cast<const char *>(&n), sizeof n);
                QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost, port), qint64(sizeof n));
            }
            // Waiting for each chunk keeps at most 100 datagrams unread at a time: after the first
            // chunk the count must be 100, after the thirtieth 3000.
            QTRY_COMPARE(relayed.size(), first + Chunk);
        }
        // The file is opened only after the run has reported its end, so that what was still on
        // its way to it is there.
        QTRY_COMPARE(stopped.size(), 1);

        QList<double> expected;
        for (int n = 0; n < Count; ++n)
            expected << n;
        // Checked before the file, so that a loss on the way to the manager is told apart from one
        // on the way to the recording.
        QCOMPARE(relayed, expected);
        Log::TdmxReader reader;
        QList<double> recorded;
        // Set before open(), because the blocks are handed over during that call; the comparison
        // follows right after it.
        reader.setBlockHandler([&recorded](const Log::TdmxBlockView &view) {
            for (quint32 row = 0; row < view.rows; ++row)
                recorded << view.rowValues(row)[0];
        });
        const QString file = QDir(Log::runDirectory(config.filePath, config.sessionId)).filePath("Feed-000.tdmx");
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(recorded, expected);
        if (disconnect)
            QTRY_COMPARE(manager->comState(feed), Enums::ComState::DisConnected);
    }

    // Datagrams that arrive while the manager thread is still busy at the end of a read turn (here: held
    // while it hands on the last datagram it read) must be read in a later turn, whatever the size of
    // what came before and what comes meanwhile: round after round, the next burst must arrive. The
    // same when the thread is held between turns.
    void readsWhatArrivesAtTheEndOfATurn()
    {
        ManagerOnThread fixture;
        QVERIFY(fixture.bind());
        // Several sizes lie just below, at and just above 32 and 256, so a read turn that stops
        // after such a number of datagrams would end exactly with the burst or one beside it.
        const int sizes[] = {1, 2, 31, 32, 33, 100, 255, 256, 257, 258, 1000, 3};
        constexpr int Rounds = 200;
        // Starts the chain: the thread holds in the report of this datagram, and round 0 finds it
        // held.
        fixture.sendBurst(1);
        for (int round = 0; round < Rounds; ++round) {
            QVERIFY2(fixture.waitUntilHeld(),
                     qPrintable(QStringLiteral("round %1: datagrams up to %2 never read").arg(round).arg(fixture.holdAt)));
            // Sent while the thread is held. Moving holdAt now is fine, as the comparison for the
            // current hold is already done, and the next hold comes at the end of this burst.
            fixture.sendBurst(sizes[round % std::size(sizes)]);
            fixture.resume.release();
        }
        QVERIFY2(fixture.waitUntilHeld(), "the last burst was never read");
        fixture.resume.release();
        for (int round = 0; round < Rounds; ++round) {
            // Here the thread stands in a queued call and not in a report, so the burst arrives
            // while no read is under way.
            auto between = fixture.holdBetweenTurns();
            QVERIFY(between.first->tryAcquire(1, 5000));
            fixture.sendBurst(sizes[round % std::size(sizes)]);
            between.second->release();
            QVERIFY2(fixture.waitUntilHeld(), qPrintable(QStringLiteral("between turns, round %1: never read").arg(round)));
            fixture.resume.release();
        }
        // The last wait has shown that the final counter was reported, so stopping now cuts
        // nothing off. Comparing whole lists finds lost, doubled and reordered datagrams alike.
        QCOMPARE(fixture.stop(), fixture.sentSoFar());
    }

    // A turn in which the socket was reported readable but holds nothing any more (the datagram was
    // taken elsewhere, or dropped by the system as damaged after it was announced) must not leave
    // the socket unread: the next datagram is read.
    void readsOnAfterAnEmptyTurn()
    {
        ManagerOnThread fixture;
        QVERIFY(fixture.bind());
        // Descriptors belong to the whole process, so the test can read from the manager's socket
        // behind its back.
        const int descriptor = fixture.socketDescriptor();
        QVERIFY(descriptor >= 0);
        for (int round = 0; round < 50; ++round) {
            // Held with the datagram announced and a second hold queued behind: the turn that runs the
            // second hold has seen the socket readable, and it is emptied before the turn reads it.
            auto first = fixture.holdBetweenTurns();
            QVERIFY(first.first->tryAcquire(1, 5000));
            // Sent without a hold, since this datagram is meant to vanish and its report may never
            // come.
            fixture.sendBurst(1, false);
            auto second = fixture.holdBetweenTurns();
            first.second->release();
            QVERIFY(second.first->tryAcquire(1, 5000));
            char stolen[64];
            // MSG_DONTWAIT ends the loop on an empty socket instead of blocking. If the manager
            // was quicker, nothing is taken and the counter stays among those expected from it.
            while (::recv(descriptor, stolen, sizeof stolen, MSG_DONTWAIT) > 0)
                fixture.forgetOne();
            second.second->release();
            // The proof of each round: the manager must still notice and read this datagram after
            // the turn that found nothing.
            const quint32 marker = fixture.sendBurst(1);
            QVERIFY2(fixture.waitUntilHeld(),
                     qPrintable(QStringLiteral("round %1: datagram %2 after an empty turn never read").arg(round).arg(marker)));
            fixture.resume.release();
        }
        // Guards the test itself: had the manager read each datagram first, the rounds would have
        // passed without one empty turn.
        QVERIFY2(fixture.takenCount() > 0, "no turn was empty");
        QCOMPARE(fixture.stop(), fixture.sentSoFar());
    }

private:
    // The warnings the plug-in reported as diagnostics, in contrast to the printed ones that
    // ignoreMessage() deals with.
    QStringList warnings() const { return m_recorded.diagnosticMessages(Enums::NotificationSeverity::Warning); }

    // Keeps the library loaded between tests while its root object is deleted and made anew.
    QPluginLoader m_loader;
    std::unique_ptr<ComPluginInterface> m_plugin;
    int m_threadsBefore = 0;
    PluginRecorder m_recorded;
    // The values of each sample received since init(), one list for each datagram that was
    // decoded.
    QList<QList<double>> m_samples;
};

// No window is needed, but an event loop is: it delivers the queued signals that the tests wait
// for.
QTEST_GUILESS_MAIN(UdpTest)
#include "tst_udp.moc"
