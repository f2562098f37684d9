#include "tests/serial/pseudoterminal.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/pluginrecorder.h"
#include "tests/support/testsignals.h"
#include "tests/support/threadcount.h"
#include "tests/support/timerwaits.h"

#include "com/commanager.h"
#include "core/complugininterface.h"
#include "core/metatypes.h"

#include <QProcess>
#include <QSerialPort>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

const QString Instance = QStringLiteral("Bench");

// Another program of a user, who unlike root cannot pass a device's exclusive hold. Run as root, the
// test has it run as the unprivileged user nobody through setpriv, and hands the device to that user
// first, as a login hands a user their terminal; run as a user, it runs as that user.
constexpr uid_t UnprivilegedId = 65534;

bool letAnotherUserReach(const PseudoTerminal &device)
{
    return ::geteuid() != 0
        || ::chown(QFile::encodeName(device.slavePath()).constData(), UnprivilegedId, UnprivilegedId) == 0;
}

// Opens the device for reading and closes it again: empty when it opened, else the program's reason.
QString openAsAnotherUser(const PseudoTerminal &device)
{
    QStringList command{QStringLiteral("dd"), QStringLiteral("if=") + device.slavePath(), QStringLiteral("of=/dev/null"),
                        QStringLiteral("count=0"), QStringLiteral("iflag=nonblock"), QStringLiteral("status=none")};
    if (::geteuid() == 0) {
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(UnprivilegedId),
                              QStringLiteral("--regid=%1").arg(UnprivilegedId), QStringLiteral("--clear-groups"),
                              QStringLiteral("--")}
            + command;
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.setProcessEnvironment(environment);
    program.start(command.first(), command.mid(1));
    if (!program.waitForFinished(120000))
        return QStringLiteral("%1 did not end: %2").arg(command.join(QLatin1Char(' ')), program.errorString());
    if (program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(program.readAllStandardError()).trimmed();
}

// The warning about a header that differs from columns that have names.
QString differentHeader(const QString &names)
{
    return QStringLiteral("the device sent a different header mid-stream (now: %1). The columns keep the names of the "
                          "signal list; to take the device's names, rename the signals to them (or load a signal file "
                          "that names them) and connect again.")
        .arg(names);
}

} // namespace

// The built comserial.so driven through the base class, as the host does, reading a pseudo-terminal.
class SerialPortTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        const QString failure = loadProgramPlugin(m_loader, QStringLiteral("comserial.so"), QStringLiteral("SerialCom"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_threadsBefore = processThreadCount();
    }

    void init()
    {
        m_plugin.reset(qobject_cast<ComPluginInterface *>(m_loader.instance()));
        QVERIFY(m_plugin);
        m_recorded.record(m_plugin.get());
        m_samples.clear();
        connect(m_plugin.get(), &Com::ComInterfaceBase::dataReceived, this, [this](const QString &name, const DataBatch &batch) {
            QCOMPARE(name, Instance);
            QCOMPARE(batch.samples.size(), 1);
            m_samples.append(batch.samples.first().values);
        });
        QVERIFY(m_plugin->createInstance(Instance));
    }

    void cleanup()
    {
        m_plugin.reset();
        QTRY_COMPARE(processThreadCount(), m_threadsBefore);
    }

    void describesItself()
    {
        QCOMPARE(m_plugin->pluginType(), QStringLiteral("SerialPort"));
        QCOMPARE(m_plugin->getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::HybridDiscover);
        QVERIFY(!m_plugin->requiresSignalFile());
        QCOMPARE(m_plugin->noDataTimeoutMs(Instance), 3000);
        const QList<ConfigFieldDescriptor> fields = m_plugin->getConfigFields();
        QStringList ids;
        for (const ConfigFieldDescriptor &field : fields)
            ids << field.id;
        QCOMPARE(ids, QStringList({"portName", "baudRate", "dataBits", "parity", "stopBits", "flowControl",
                                   "delimiter", "customDelimiter"}));
        const QStringList ports = fields[0].options.value("model").toStringList();
        QVERIFY(!ports.isEmpty());
        QCOMPARE(fields[0].defaultValue.toString(), ports.first());
        QCOMPARE(fields[0].options.value("editable"), QVariant(true));
        QCOMPARE(fields[1].defaultValue, QVariant(QStringLiteral("115200")));
        QCOMPARE(fields[6].options.value("model").toStringList(),
                 QStringList({"Auto", "Comma", "Semicolon", "Tab", "Whitespace", "Custom"}));
        QCOMPARE(fields[7].options.value("placeholder").toString(), QStringLiteral("e.g. | or ::   -   \\t for a tab"));
        QCOMPARE(fields[7].options.value("visibleWhen").toMap(),
                 QVariantMap({{"field", "delimiter"}, {"equals", "Custom"}}));

        QVERIFY(!m_plugin->createInstance(Instance));
        QVERIFY(!m_plugin->createInstance(QString()));
    }

    // A port that cannot be a serial device is refused before anything is opened, in plain words
    // that name it.
    void unusablePortIsRefused_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("error");
        const QString missing = QStringLiteral("/nonexistent/ttyTandemix");
        QTest::newRow("missing path") << missing << QStringLiteral("Cannot open port %1: it does not exist").arg(missing);
        QTest::newRow("missing name in /dev")
            << "ttyTandemixNone" << QStringLiteral("Cannot open port ttyTandemixNone: it does not exist");
        QTest::newRow("a folder") << "/tmp" << QStringLiteral("Cannot open port /tmp: it is not a serial device");
        QTest::newRow("a file") << "{file}" << QStringLiteral("Cannot open port {file}: it is not a serial device");
        QTest::newRow("a device that is no serial port")
            << "/dev/null" << QStringLiteral("Cannot open port /dev/null: it is not a serial device");
        QTest::newRow("nothing chosen") << "" << QStringLiteral("Cannot open the port: no serial port is chosen");
    }

    void unusablePortIsRefused()
    {
        QFETCH(QString, portName);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notaport")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        portName.replace(QLatin1String("{file}"), file.fileName());
        error.replace(QLatin1String("{file}"), file.fileName());
        m_plugin->connect(Instance, {{"portName", portName}});
        QTRY_COMPARE(m_recorded.states.value(m_recorded.states.size() - 1), QStringLiteral("ConnectError"));
        QCOMPARE(m_recorded.states, QStringList({"Connecting", "ConnectError"}));
        // The reason comes from the worker's thread on its own way and may follow the state.
        QTRY_COMPARE(m_recorded.errors, QStringList{error});
        // One refusal, not the system's words besides it: a warning passed now would also be
        // followed by the limiter's summary of its repeats.
        QCOMPARE(m_recorded.diagnosticMessages(), QStringList());
    }

    // Whether a port can be a serial device does not hang on what other openers do at the same
    // moment: many instances refused the same device at once are each told the same.
    void refusalDoesNotDependOnOtherOpeners()
    {
        const QString expected = QStringLiteral("Cannot open port /dev/null: it is not a serial device");
        QStringList names;
        for (int i = 0; i < 8; ++i) {
            names << QStringLiteral("Null %1").arg(i);
            QVERIFY(m_plugin->createInstance(names.last()));
        }
        for (int round = 1; round <= 10; ++round) {
            for (const QString &name : std::as_const(names))
                m_plugin->connect(name, {{"portName", "/dev/null"}});
            QTRY_COMPARE(m_recorded.errors.size(), round * int(names.size()));
        }
        QCOMPARE(QSet<QString>(m_recorded.errors.cbegin(), m_recorded.errors.cend()), QSet<QString>{expected});
    }

    // A port that another program holds open is said to be in use, not refused for a permission.
    void portHeldByAnotherProgramIsInUse()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        QSerialPort otherProgram(device.slavePath());
        QVERIFY2(otherProgram.open(QIODevice::ReadOnly), qPrintable(otherProgram.errorString()));
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_recorded.states.value(m_recorded.states.size() - 1), QStringLiteral("ConnectError"));
        QCOMPARE(m_recorded.errors,
                 QStringList{QStringLiteral("Cannot open port %1: it is in use by another program").arg(device.slavePath())});
        QCOMPARE(m_recorded.diagnosticMessages(), QStringList());

        // Once the other program lets go, the port opens.
        otherProgram.close();
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
    }

    void headerLinesAndSilence()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);

        // Opened while the device was sending: the rest of that line names nothing, it is dropped.
        QVERIFY(device.write("sure\nTemp,Pressure\n1.5,"));
        QTRY_COMPARE(m_recorded.signalLists.size(), 1);
        QVERIFY(device.write("2\nTemp,Pressure\n-3,4e1\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(m_samples[0], QList<double>({1.5, 2.0}));
        QCOMPARE(m_samples[1], QList<double>({-3.0, 40.0}));
        QCOMPARE(m_recorded.frames,
                 QList<QByteArray>({"sure", "Temp,Pressure", "1.5,2", "Temp,Pressure", "-3,4e1"}));
        QCOMPARE(m_recorded.signalLists, QList<QStringList>({{"Temp", "Pressure"}}));
        QCOMPARE(m_plugin->allSignals().size(), 2);
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        const QString cutLine = QStringLiteral("line has 1 field(s), unlike the line after it - the columns are "
                                               "settled once two lines in a row agree");
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(1));
        QCOMPARE(m_plugin->statistics(Instance).lastDropReason, cutLine);

        QStringList messages;
        for (const PluginRecorder::Diagnostic &d : std::as_const(m_recorded.diagnostics)) {
            if (d.severity == Enums::NotificationSeverity::Warning) {
                QCOMPARE(d.message, cutLine);
                continue;
            }
            QCOMPARE(d.severity, Enums::NotificationSeverity::Info);
            messages << d.message;
        }
        QCOMPARE(messages,
                 QStringList({"Delimiter detected: comma. Every line is split the same way for the rest of this "
                              "connection.",
                              "2 signal(s) discovered from the device: \"Temp\", \"Pressure\". Units and ranges "
                              "default to 0-100 until you set them, or load a signal file.",
                              "Columns named by the header line: \"Temp,Pressure\""}));

        // Nothing more arrives: the watchdog reports it after 3 s.
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(Instance), Enums::ComState::NotReceivingData, 15000);
        QVERIFY(device.write("5,6\n"));
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);

        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        QCOMPARE(device.slaveOpenCount(), 0);
    }

    void badLinesAreCountedAndFolded()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->setSignalList(Instance, {TestSignals::signalConfig("a"), TestSignals::signalConfig("b")});
        m_plugin->connect(Instance, {{"portName", device.slavePath()}, {"delimiter", "Comma"}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);

        QByteArray lines = "\n1,2\n";
        for (int i = 0; i < 10; ++i)
            lines += "1,x" + QByteArray::number(i) + "\n";
        QVERIFY(device.write(lines));
        QTRY_COMPARE(m_plugin->statistics(Instance).framesDropped, quint64(10));
        QCOMPARE(m_recorded.frames.size(), 11);
        QCOMPARE(m_samples.size(), 1);
        QCOMPARE(m_plugin->statistics(Instance).lastDropReason, QStringLiteral("field 2 is not a number: \"x9\""));
        const auto warnings = [this] {
            QStringList out;
            for (const PluginRecorder::Diagnostic &d : std::as_const(m_recorded.diagnostics)) {
                if (d.severity == Enums::NotificationSeverity::Warning)
                    out << d.message;
            }
            return out;
        };
        QTRY_COMPARE_WITH_TIMEOUT(warnings().size(), 2, 15000);
        QCOMPARE(warnings(), QStringList({"field 2 is not a number: \"x0\"",
                                          "field 2 is not a number: \"x9\" (and 9 more)"}));

        // A device talking without line endings: the buffer is given up with a warning, not grown.
        QVERIFY(device.write(QByteArray(70000, '7')));
        QTRY_VERIFY_WITH_TIMEOUT(warnings().size() == 3, 15000);
        QCOMPARE(warnings().last(), QStringLiteral("No line ending seen in 64 KB of data - discarding the buffer. "
                                                   "Check the baud rate and that the device sends "
                                                   "newline-terminated text."));
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(10));
    }

    void openedMidLineAndFedNoise()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        // The end of a line begun before the port opened, a whole line, noise, a whole line.
        QVERIFY(device.write("5,6\n1,2,3,4,5,6\n" + QByteArray::fromHex("8f03fa0067617262616765") + "\n7,8,9,10,11,12\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(m_samples[0], QList<double>({1, 2, 3, 4, 5, 6}));
        QCOMPARE(m_samples[1], QList<double>({7, 8, 9, 10, 11, 12}));
        QCOMPARE(m_recorded.signalLists, QList<QStringList>({{"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5",
                                               "Channel 6"}}));
        // The cut line decides nothing and is counted; the noise is a dropped, unreadable line, not a header.
        QTRY_COMPARE(m_plugin->statistics(Instance).framesDropped, quint64(2));
        const QString cutLine = QStringLiteral("line has 2 field(s), unlike the line after it - the columns are "
                                               "settled once two lines in a row agree");
        const QString unreadable = QStringLiteral("unreadable line of 11 byte(s): it is not text - check the baud rate "
                                                  "and the other port settings");
        QCOMPARE(m_plugin->statistics(Instance).lastDropReason, unreadable);
        QCOMPARE(warnings(), QStringList({cutLine, unreadable}));

        // Connected again mid-line, the stored six columns read the device at once; the cut line is
        // counted against them.
        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("4,5,6\n6,5,4,3,2,1\n"));
        QTRY_COMPARE(m_samples.size(), 3);
        QCOMPARE(m_samples[2], QList<double>({6, 5, 4, 3, 2, 1}));
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(1));
        QCOMPARE(m_plugin->statistics(Instance).lastDropReason,
                 QStringLiteral("line has 3 field(s) but 6 column(s) are expected - check the delimiter and the "
                                "signal list"));
    }

    // What the device sent while the port was closed is old and never read.
    void bytesFromBeforeTheOpenAreDiscarded()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        QVERIFY(device.write("99,99,99\n7,"));
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("1,2\n3,4\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(m_samples, QList<QList<double>>({{1, 2}, {3, 4}}));
        QCOMPARE(m_recorded.frames, QList<QByteArray>({"1,2", "3,4"}));
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(0));
    }

    // A device that prints its header once as the port opens (a board that resets on open), with or
    // without a pause before its data: the header names the columns.
    void headerPrintedAtOpenNamesTheColumns_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("data right after") << 0;
        QTest::newRow("data after a pause") << 1000;
    }

    void headerPrintedAtOpenNamesTheColumns()
    {
        QFETCH(int, pauseMs);
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("temperature,humidity,heater\n"));
        if (pauseMs > 0)
            QTest::qWait(pauseMs); // the device's own pause, not a wait for a result
        QVERIFY(device.write("21.5,40.2,0\n21.7,40.0,1\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(m_recorded.signalLists, QList<QStringList>({{"temperature", "humidity", "heater"}}));
        QCOMPARE(m_samples, QList<QList<double>>({{21.5, 40.2, 0}, {21.7, 40.0, 1}}));
        QCOMPARE(m_recorded.frames, QList<QByteArray>({"temperature,humidity,heater", "21.5,40.2,0", "21.7,40.0,1"}));
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(0));
        QCOMPARE(warnings(), QStringList());
    }

    // What is said about a header line is what the line did: the header that named the columns is
    // not "ignored", nor is one that names made-up columns; one that repeats the configured signals
    // after the data began is ignored, and no different header; one that differs from them is
    // ignored, and said once however often it comes.
    void headerNoticeSaysWhatTheHeaderDid_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("warnings");
        const QByteArray header = "temperature,humidity,heater";
        const QString named = QStringLiteral("Columns named by the header line: \"%1\"").arg(QString::fromUtf8(header));
        const QString ignored = QStringLiteral("Ignoring a header line: \"%1\"").arg(QString::fromUtf8(header));
        QTest::newRow("names the columns")
            << QStringList() << header + "\n21.5,40.2,0\n21.7,40.0,1\n" << named << QStringList();
        QTest::newRow("names the columns after a cut line")
            << QStringList() << "5,0\n" + header + "\n21.5,40.2,0\n" << named
            << QStringList{QStringLiteral("line has 2 field(s) but 3 column(s) are expected - check the delimiter "
                                          "and the signal list")};
        QTest::newRow("names made-up columns")
            << QStringList() << "1,2,3\n4,5,6\n" + header + "\n7,8,9\n" << named << QStringList();
        QTest::newRow("repeats the configured signals")
            << QStringList({"temperature", "humidity", "heater"}) << "1,2,3\n4,5,6\n" + header + "\n7,8,9\n"
            << ignored << QStringList();
        QTest::newRow("differs from the configured signals")
            << QStringList({"inside", "outside", "power"})
            << "1,2,3\n" + header + "\n4,5,6\n" + header + "\n7,8,9\n" + header + "\n" << ignored
            << QStringList{differentHeader(QStringLiteral("temperature, humidity, heater"))};
    }

    void headerNoticeSaysWhatTheHeaderDid()
    {
        QFETCH(QStringList, configured);
        QFETCH(QByteArray, lines);
        QFETCH(QString, notice);
        QFETCH(QStringList, warnings);
        QList<ComSignalConfig> signalList;
        for (const QString &name : std::as_const(configured))
            signalList << TestSignals::signalConfig(name);
        m_plugin->setSignalList(Instance, signalList);
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write(lines));
        QTRY_COMPARE(m_recorded.frames.size(), lines.count('\n'));
        QStringList headerNotices;
        for (const QString &message : m_recorded.diagnosticMessages(Enums::NotificationSeverity::Info)) {
            if (message.contains(QLatin1String("header line")))
                headerNotices << message;
        }
        QCOMPARE(headerNotices, QStringList{notice});
        QCOMPARE(this->warnings(), warnings);
    }

    // A device that repeats its header now and then, connected while it sends data: the data lines
    // number the columns, and the header that follows names them, in the same connection or the
    // next one (whose numbered list pins the count of columns). Its repeats are the same header.
    void deviceRepeatingItsHeaderNamesNumberedColumns_data()
    {
        QTest::addColumn<bool>("connectAgain");
        QTest::newRow("in the connection that numbered them") << false;
        QTest::newRow("after connecting again") << true;
    }

    void deviceRepeatingItsHeaderNamesNumberedColumns()
    {
        QFETCH(bool, connectAgain);
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("1,2,3\n4,5,6\n"));
        const QStringList numbered{"Channel 1", "Channel 2", "Channel 3"};
        QTRY_COMPARE(m_recorded.signalLists, QList<QStringList>{numbered});
        if (connectAgain) {
            m_plugin->disconnect(Instance);
            QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
            m_plugin->connect(Instance, {{"portName", device.slavePath()}});
            QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
            QVERIFY(device.write("7,8,9\n"));
            QTRY_COMPARE(m_samples.size(), 3);
        }

        const QStringList named{"temperature", "humidity", "heater"};
        QByteArray lines;
        for (int repeat = 0; repeat < 3; ++repeat)
            lines += "temperature,humidity,heater\n21.5,40.2," + QByteArray::number(repeat) + "\n";
        QVERIFY(device.write(lines));
        QTRY_COMPARE(m_samples.value(m_samples.size() - 1), QList<double>({21.5, 40.2, 2}));
        QCOMPARE(m_recorded.signalLists, QList<QStringList>({numbered, named}));
        QStringList names;
        for (const DataSignal &signal : m_plugin->allSignals())
            names << signal.name();
        QCOMPARE(names, named);
        QCOMPARE(warnings(), QStringList());
        QVERIFY2(m_recorded.diagnosticMessages(Enums::NotificationSeverity::Info)
                     .contains(QStringLiteral("3 signal(s) discovered from the device: \"temperature\", \"humidity\", "
                                              "\"heater\". Units and ranges default to 0-100 until you set them, or "
                                              "load a signal file.")),
                 qPrintable(m_recorded.diagnosticMessages().join(QLatin1Char('|'))));
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(0));
    }

    // A header that differs from columns the user named says what makes its names count; done so,
    // the device's next header is the same header, and the values keep their columns.
    void differentHeaderSaysWhatWorks()
    {
        m_plugin->setSignalList(Instance, TestSignals::SignalForm().configs({"inside", "outside", "power"}));
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("1,2,3\ntemperature,humidity,heater\n4,5,6\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(warnings(), QStringList{differentHeader(QStringLiteral("temperature, humidity, heater"))});

        // As the warning says: the signals renamed to the device's names, and connected again.
        const QStringList named{"temperature", "humidity", "heater"};
        m_plugin->setSignalList(Instance, TestSignals::SignalForm().unit("degC").configs(named));
        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        m_recorded.diagnostics.clear();
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("7,8,9\ntemperature,humidity,heater\n10,11,12\n"));
        QTRY_COMPARE(m_samples.size(), 4);
        QCOMPARE(m_samples.mid(2), QList<QList<double>>({{7, 8, 9}, {10, 11, 12}}));
        QCOMPARE(warnings(), QStringList());
        QVERIFY(m_recorded.signalLists.isEmpty());
        QStringList names;
        for (const DataSignal &signal : m_plugin->allSignals()) {
            names << signal.name();
            QCOMPARE(signal.unit(), QStringLiteral("degC"));
        }
        QCOMPARE(names, named);
    }

    // A device that keeps repeating a header that differs from the named columns is warned of once
    // in a connection, however long it goes on: not again once the warnings of other faults have
    // been folded into their summaries, and once more in the next connection.
    void differentHeaderIsSaidOncePerConnection()
    {
        m_plugin->setSignalList(Instance, TestSignals::SignalForm().configs({"inside", "outside", "power"}));
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        const QByteArray header = "temperature,humidity,heater\n";
        const QString different = differentHeader(QStringLiteral("temperature, humidity, heater"));
        // Each header read on its own, as a device that repeats it now and then sends it.
        const QList<QByteArray> reads{"1,2,3\n" + header, "x,5,6\ny,5,6\n" + header, "4,5,6\n" + header};
        for (const QByteArray &lines : reads) {
            const qsizetype before = m_recorded.frames.size();
            QVERIFY(device.write(lines));
            QTRY_COMPARE(m_recorded.frames.size(), before + lines.count('\n'));
        }
        // The repeated bad field is folded into a summary once its window has passed.
        const QString folded = QStringLiteral("field 1 is not a number: \"y\" (and 1 more)");
        QTRY_VERIFY_WITH_TIMEOUT(warnings().contains(folded), 15000);
        // A fault of its own, said at once: what that window folded has been said before it.
        QVERIFY(device.write("7,8\n"));
        const QString shortLine = QStringLiteral("line has 2 field(s) but 3 column(s) are expected - check the delimiter "
                                                 "and the signal list");
        QTRY_VERIFY(warnings().contains(shortLine));
        QCOMPARE(warnings(), QStringList({different, QStringLiteral("field 1 is not a number: \"x\""), folded, shortLine}));

        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        m_recorded.diagnostics.clear();
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("1,2,3\n" + header + "4,5,6\n"));
        QTRY_COMPARE(warnings(), QStringList{different});
    }

    // The documented device, already printing when the port opens, repeats its header in lower case
    // while the documented list names the signals capitalised: names are compared without regard to
    // case, so the repeats are the same header, and every value stays with its signal.
    void documentedHeaderRepeatedInAnotherCaseIsTheSameHeader()
    {
        const QString listFile = QStringLiteral(TANDEMIX_SOURCE_DIR "/examples/signal-lists/serial.json");
        m_plugin->setSignalListFilePath(listFile, Instance);
        const QStringList documented{"Temperature", "Humidity", "Heater"};
        QTRY_COMPARE(m_recorded.signalLists, QList<QStringList>{documented});
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);

        QByteArray lines;
        QList<QList<double>> sent;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                sent.append({21.5 + i, 40.0 - j, double(j)});
                lines += QByteArray::number(sent.last()[0]) + ',' + QByteArray::number(sent.last()[1]) + ','
                    + QByteArray::number(sent.last()[2]) + '\n';
            }
            lines += "temperature,humidity,heater\n";
        }
        QVERIFY(device.write(lines));
        QTRY_COMPARE(m_recorded.frames.size(), lines.count('\n'));
        QCOMPARE(m_samples, sent);
        QCOMPARE(warnings(), QStringList());
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(0));
        QCOMPARE(m_recorded.signalLists, QList<QStringList>{documented});
        QStringList names;
        for (const DataSignal &signal : m_plugin->allSignals())
            names << signal.name();
        QCOMPARE(names, documented);
    }

    // Noise at a wrong baud rate that happens to give a short printable line, once six columns are
    // settled: a dropped line with its reason, never a new header.
    void shortTextNeverRenamesSettledColumns()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n1,2,3,4,5,6\n7,8,9,10,11,12\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QVERIFY(device.write("g\n13,14,15,16,17,18\n"));
        QTRY_COMPARE(m_samples.size(), 3);
        QCOMPARE(m_plugin->statistics(Instance).framesDropped, quint64(1));
        const QString reason = QStringLiteral("line has 1 field(s) but 6 column(s) are expected - check the "
                                              "delimiter and the signal list");
        QCOMPARE(m_plugin->statistics(Instance).lastDropReason, reason);
        QCOMPARE(warnings(), QStringList{reason});
        QCOMPARE(m_recorded.signalLists, QList<QStringList>({{"Channel 1", "Channel 2", "Channel 3", "Channel 4",
                                                              "Channel 5", "Channel 6"}}));
    }

    // Reached through a link of its own, as /dev/serial/by-id gives one, the device goes and comes
    // back under the same name.
    void vanishedDeviceIsALostConnection()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("ttyBench"));
        PseudoTerminal device;
        QVERIFY(device.isValid());
        QVERIFY(QFile::link(device.slavePath(), port));
        m_plugin->connect(Instance, {{"portName", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n1 2 3\n4 5 6\n"));
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        device.closeMaster();
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::ConnectionLost);
        // Said in the user's words, not the system's ("Inappropriate ioctl for device").
        QCOMPARE(m_recorded.errors, QStringList{QStringLiteral("The serial device %1 was disconnected. When it is "
                                                               "back, Connect opens it again.")
                                                    .arg(port)});
        // Disconnecting a lost link changes nothing.
        m_plugin->disconnect(Instance);
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::ConnectionLost);

        // Back again, as the notice says: Connect opens it and it is read.
        PseudoTerminal back;
        QVERIFY(back.isValid());
        QVERIFY(QFile::remove(port) && QFile::link(back.slavePath(), port));
        m_plugin->connect(Instance, {{"portName", port}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(back.write("7 8 9\n10 11 12\n"));
        QTRY_COMPARE(m_samples.value(m_samples.size() - 1), QList<double>({10, 11, 12}));
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
    }

    // While the program reads the device, it holds it: another program of a user is refused it, and
    // the program reads on. Once the program lets go, the other program opens it.
    void anotherProgramIsRefusedWhileConnected()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        QVERIFY2(letAnotherUserReach(device), strerror(errno));
        QCOMPARE(openAsAnotherUser(device), QString());

        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n1,1\n2,2\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        const QString refusal = openAsAnotherUser(device);
        QVERIFY2(refusal.endsWith(QStringLiteral(": failed to open '%1': %2")
                                      .arg(device.slavePath(), QString::fromLocal8Bit(strerror(EBUSY)))),
                 qPrintable(refusal));
        QVERIFY(device.write("3,3\n"));
        QTRY_COMPARE(m_samples.value(m_samples.size() - 1), QList<double>({3, 3}));
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        QCOMPARE(m_recorded.errors, QStringList());

        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        QCOMPARE(openAsAnotherUser(device), QString());
    }

    // Another program had the device open before the program connected, and reads from it too,
    // taking some of the bytes: the port is woken for data that is gone when it reads. That is no
    // lost device; once the other program has let go, every line is read.
    void readsOnBesideAProgramThatOpenedFirst()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        const int otherProgram = ::open(QFile::encodeName(device.slavePath()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        QVERIFY(otherProgram >= 0);
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n1,1\n2,2\n"));
        QTRY_COMPARE(m_samples.size(), 2);

        std::atomic<bool> reading = true;
        std::atomic<qint64> taken = 0;
        std::thread reader([&] {
            char bytes[64];
            while (reading) {
                if (const ssize_t n = ::read(otherProgram, bytes, sizeof bytes); n > 0)
                    taken += n;
            }
        });
        // Lines for both until each reader had a good share of them.
        const int framesBefore = int(m_recorded.frames.size());
        for (int i = 0; i < 100000 && (taken < 2000 || m_recorded.frames.size() < framesBefore + 200); ++i) {
            QVERIFY(device.write(QByteArray::number(i) + "," + QByteArray::number(i) + "\n"));
            QCoreApplication::processEvents();
            if (m_recorded.states.contains(QStringLiteral("ConnectionLost")))
                break;
        }
        reading = false;
        reader.join();
        ::close(otherProgram);

        QVERIFY(device.write("\n-1,-1\n"));
        QTRY_COMPARE(m_samples.value(m_samples.size() - 1), QList<double>({-1, -1}));
        QCOMPARE(m_recorded.errors, QStringList());
        QVERIFY(!m_recorded.states.contains(QStringLiteral("ConnectionLost")));
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::Connected);
        QVERIFY2(!warnings().contains(QStringLiteral("Inappropriate ioctl for device")), qPrintable(warnings().join('|')));
    }

    void disconnectRightAfterConnect()
    {
        PseudoTerminal device;
        QVERIFY(device.isValid());
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        m_plugin->disconnect(Instance);
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        QCOMPARE(device.slaveOpenCount(), 0);
        // What the stopped run still had on its way must not reopen anything. A second disconnect does
        // nothing but wait for the manager's thread: what the run had queued there has run, and what
        // that reported has crossed to this thread and runs within the next turns of its event loop.
        m_plugin->disconnect(Instance);
        QVERIFY(TimerWaits::letPeriodsPass(0, 2));
        QCOMPARE(m_plugin->state(Instance), Enums::ComState::DisConnected);
        // The run may have opened the port before the disconnect reached it (a loaded machine can
        // run it between the two calls); nothing it had on its way shows after the disconnect.
        const qsizetype disconnected = m_recorded.states.indexOf(QStringLiteral("DisConnected"));
        QVERIFY(disconnected >= 0);
        const QStringList sinceDisconnect = m_recorded.states.mid(disconnected);
        QVERIFY2(sinceDisconnect.count(QStringLiteral("DisConnected")) == sinceDisconnect.size(),
                 qPrintable(m_recorded.states.join(QLatin1Char(' '))));

        // The same instance connects normally afterwards.
        m_plugin->connect(Instance, {{"portName", device.slavePath()}});
        QTRY_COMPARE(m_plugin->state(Instance), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n3,4\n5,6\n"));
        QTRY_COMPARE(m_samples.size(), 2);
        QCOMPARE(m_samples[0], QList<double>({3.0, 4.0}));
    }

    void signalFileFailureNamesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("missing.json");
        m_plugin->setSignalList(Instance, {TestSignals::signalConfig("kept")});
        m_plugin->setSignalListFilePath(path, Instance);
        QTRY_COMPARE(m_recorded.diagnostics.size(), 1);
        QVERIFY(m_recorded.diagnostics[0].message.startsWith(QStringLiteral("Failed to parse signal config file %1: ").arg(path)));
        QCOMPARE(m_recorded.diagnostics[0].severity, Enums::NotificationSeverity::Error);
        QCOMPARE(m_plugin->allSignals().size(), 1);
        QVERIFY(m_recorded.signalLists.isEmpty());
    }

    void runsUnderTheCommunicationManager()
    {
        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("comserial.so")));
        PseudoTerminal device;
        QVERIFY(device.isValid());
        const int threadsBefore = processThreadCount();
        auto manager = std::make_unique<Com::ComManager>(folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("SerialPort")));
        QSignalSpy batches(manager.get(), &Com::ComManager::batchReceived);
        QSignalSpy frames(manager.get(), &Com::ComManager::rawDataReceived);
        manager->connectInterface({{"portName", device.slavePath()}}, QStringLiteral("Line"),
                                  QStringLiteral("SerialPort"));
        QTRY_COMPARE(manager->comState(QStringLiteral("Line")), Enums::ComState::WaitingForData);
        QVERIFY(device.write("\n1;2;3\n4;5;6\n"));
        QTRY_COMPARE(batches.size(), 2);
        QCOMPARE(batches[1].at(1).value<DataBatch>().samples.first().values, QList<double>({4, 5, 6}));
        QCOMPARE(frames.size(), 2);
        // Quit while connected: nothing of the plug-in keeps running.
        manager.reset();
        QTRY_COMPARE(processThreadCount(), threadsBefore);
        QCOMPARE(device.slaveOpenCount(), 0);
    }

private:
    QStringList warnings() const
    {
        QStringList out;
        for (const PluginRecorder::Diagnostic &d : std::as_const(m_recorded.diagnostics)) {
            if (d.severity == Enums::NotificationSeverity::Warning)
                out << d.message;
        }
        return out;
    }

    QPluginLoader m_loader;
    std::unique_ptr<ComPluginInterface> m_plugin;
    int m_threadsBefore = 0;
    PluginRecorder m_recorded;
    QList<QList<double>> m_samples;
};

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
