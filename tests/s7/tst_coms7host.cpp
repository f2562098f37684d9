/*
 * Drives a built plugin end to end against an S7 server in a child process. The server and the
 * plugin folder are set up once and shared by the tests, while each test makes its own manager,
 * waits for the plugin's interface name to appear and then connects under a label of its own.
 * Results arrive through the event loop, so states and signal counts are polled with the QTRY
 * macros instead of being read once.
 */
#include "tests/s7/s7testserver.h"
#include "tests/support/pluginfolder.h"

#include "com/commanager.h"
#include "core/metatypes.h"

#include <QtTest>

#include <memory>

// The built coms7.so in a plugins folder, loaded and driven by the real communication manager, as
// an interface on the COM page is.
class ComS7HostTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        QVERIFY(m_folder.isValid());
        QVERIFY(m_folder.addProgramPlugin(QStringLiteral("coms7.so")));
        QVERIFY2(m_server.start({QStringLiteral("1:14")}), qPrintable(m_server.error()));
        // The 14 bytes are big-endian: 0007 at byte 0 is the int16 7, and c1200000 at byte 10 is
        // the float32 -10.0.
        QVERIFY(m_server.command(QStringLiteral("write 1 0 00070000000000000000c1200000")));
    }

    void signalListFileFeedsTheHub()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("plc.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"dataSignals": [
            {"name": "count", "dataType": "int16", "db": 1, "byteOffset": 0},
            {"name": "temperature", "dataType": "float32", "db": 1, "byteOffset": 10, "unit": "degC"}]})");
        // Closing flushes the text to disk before the manager is given the path.
        file.close();

        Com::ComManager manager(m_folder.root());
        QTRY_VERIFY(manager.comInterfaceNames().contains(QStringLiteral("Simatic S7")));
        QSignalSpy batches(&manager, &Com::ComManager::batchReceived);
        QSignalSpy latest(&manager, &Com::ComManager::dataReceived);
        QSignalSpy frames(&manager, &Com::ComManager::rawDataReceived);
        QSignalSpy read(&manager, &Com::ComManager::signalFileRead);
        QVERIFY(manager.setSignalListFilePath(path, QStringLiteral("Line 1"), QStringLiteral("Simatic S7")));
        // The signals must be loaded before connecting; an interface without them ends in
        // ConnectError, as the next test shows.
        QTRY_COMPARE(read.size(), 1);
        QVERIFY(read.first().at(2).toBool());
        manager.connectInterface({{"ipAddress", "127.0.0.1"}, {"port", m_server.port()}, {"pollInterval", 20}},
                                 QStringLiteral("Line 1"), QStringLiteral("Simatic S7"));
        QTRY_COMPARE(manager.comState(QStringLiteral("Line 1")), Enums::ComState::Connected);
        QTRY_VERIFY(batches.size() >= 5);
        // Values come in the order of the signal list: count, then temperature.
        QCOMPARE(latest.last().at(1).value<SignalValuesList>(), (SignalValuesList{7.0, -10.0}));
        // One frame spans both signals and the unused bytes 2 to 9 between them: 10 + 4 = 14.
        QCOMPARE(frames.last().at(1).value<RawFrame>().bytes.size(), 14);
        manager.disConnect(QStringLiteral("Line 1"));
        QTRY_COMPARE(manager.comState(QStringLiteral("Line 1")), Enums::ComState::DisConnected);
    }

    void interfaceWithoutSignalsEndsInConnectError()
    {
        Com::ComManager manager(m_folder.root());
        QTRY_VERIFY(manager.comInterfaceNames().contains(QStringLiteral("Simatic S7")));
        QSignalSpy errors(&manager, &Com::ComManager::errorOccurred);
        manager.connectInterface({{"ipAddress", "127.0.0.1"}, {"port", m_server.port()}}, QStringLiteral("Empty"),
                                 QStringLiteral("Simatic S7"));
        QTRY_COMPARE(manager.comState(QStringLiteral("Empty")), Enums::ComState::ConnectError);
        // The single connection attempt reports two errors, and their order is checked too.
        QTRY_COMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0).at(1).toString(), QStringLiteral("No signals configured \u2014 import a schema file first"));
        QCOMPARE(errors.at(1).at(1).toString(),
                 QStringLiteral("No signals with S7 addressing (db + byteOffset) \u2014 nothing to read"));
    }

private:
    PluginFolder m_folder;
    S7TestServer m_server;
};

QTEST_GUILESS_MAIN(ComS7HostTest)
#include "tst_coms7host.moc"
