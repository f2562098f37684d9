/*
 * Runs the audio-file plug-in end to end: small WAV files are made in a temporary folder, one
 * instance named "song" is connected to them, and the signals that come back are checked. Each
 * test starts with a fresh plug-in and that one instance, while the folder and its two tone files
 * are shared by all tests. Signal spies and the recorder collect states, errors, batches and
 * signal lists, and the tests wait in an event loop, mostly until the last recorded state is
 * "DisConnected". Because the recorded states decide when a wait ends, a test that connects again
 * first clears them.
 */
#include "tests/audiofile/wavfile.h"
#include "tests/support/pluginrecorder.h"

#include "plugins/audiofile/audiofeatures.h"
#include "plugins/audiofile/audiofilecom.h"
#include "plugins/audiofile/audioplayback.h"

#include "core/metatypes.h"
#include "tests/support/timerwaits.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// Builds the settings for one connect. The entries of the second argument are inserted last, so
// they replace a default with the same key: passing {"loop", "On"} turns looping on and leaves
// playback off.
QVariantMap config(const QString &path, const QVariantMap &more = {})
{
    QVariantMap values{{"audioFile", path}, {"playback", "Off"}, {"loop", "Off"}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        values.insert(it.key(), it.value());
    return values;
}

// A silent playback clock that moves half a hop (512 audio frames) each time it is read: the pacer
// then finds at most one frame due per tick, however late a busy machine runs it, so no frame is
// ever passed over as after a stall.
class SteppingClock : public PlaybackClock
{
public:
    // Reading has a side effect: the position grows by 512 with each call, whoever makes it. The
    // results run 0, 512, 1024, so a 1024-frame hop becomes due on every second read. The method
    // is const in the interface, hence the mutable counter.
    qint64 framesPlayed() const override { return m_played += 512; }

private:
    // Starts one step below zero so that the first read returns 0 and not 512.
    mutable qint64 m_played = -512;
};

} // namespace

// The audio-file plug-in object with its instance threads, decoding real files through Qt's
// decoder (GStreamer) and pacing them on the wall clock; playback is off unless a test says so.
// The columns of an odd file's case: the file, what the one error may begin with, and whether the
// instance said it was connecting first.
static void addClearMessageColumns()
{
    // The column names and types must match the QFETCH calls in oddFilesEndInAClearMessage, which
    // serves two data tables. Sharing this function keeps both tables in step with it.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("connectingFirst");
}

class AudioFileComTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before the first signal is emitted: the spies read payloads such as DataBatch
        // and RawFrame back out of QVariant, and the instance threads' results cross to this
        // thread.
        registerSharedMetaTypes();
        QVERIFY(m_folder.isValid());
        const WavSpec spec;
        // Two seconds at 48 kHz, with 440 Hz on the first channel and 660 Hz on the other, so the
        // channels differ.
        QVERIFY(writeFile(path("two.wav"), wavFile(spec, 96000, [](qint64 i, int c) {
                              return sineSample(i, c == 0 ? 440.0 : 660.0, 48000);
                          })));
        // Half a second, 24000 audio frames, for the tests where only a quick run to the end
        // matters. It has the same tone on both channels.
        QVERIFY(writeFile(path("short.wav"), wavFile(spec, 24000, [](qint64 i, int) { return sineSample(i, 440.0, 48000); })));
    }

    void init()
    {
        // The recorder is attached before the instance is created, so nothing the plug-in emits
        // from then on is missed.
        m_plugin = std::make_unique<AudioFileCom>();
        m_recorded.record(m_plugin.get());
        QVERIFY(m_plugin->createInstance(QStringLiteral("song")));
    }

    void cleanup()
    {
        // The plug-in goes first, while the clock factory it may have used is still set. The
        // factory is static and outlives a test, so without the reset a stepping clock would leak
        // into the next one.
        m_plugin.reset();
        ElapsedClock::setFactory({});
    }

    void describesItself()
    {
        QCOMPARE(m_plugin->pluginType(), QStringLiteral("Audio File"));
        QCOMPARE(m_plugin->getSignalDiscoveryMode(), Enums::SignalDiscoveryMode::HybridDiscover);
        QVERIFY(!m_plugin->requiresSignalFile());
        QCOMPARE(m_plugin->allSignals().size(), 19);
        QCOMPARE(m_plugin->noDataTimeoutMs(QStringLiteral("any")), 3000);
        // Creation is refused for an id that already exists, here the one made by init, and for an
        // empty id.
        QVERIFY(!m_plugin->createInstance(QStringLiteral("song")));
        QVERIFY(!m_plugin->createInstance(QString()));
        QStringList ids;
        for (const ConfigFieldDescriptor &field : m_plugin->getConfigFields())
            ids << field.id;
        QCOMPARE(ids, (QStringList{"audioFile", "playback", "volume", "loop", "bandLayout"}));
        // Connecting an unknown id reports an error instead of creating the instance, and asking
        // for its state gives DisConnected rather than a failure.
        m_plugin->connect(QStringLiteral("nobody"), {});
        QCOMPARE(m_recorded.errors, QStringList{"Instance not found"});
        QCOMPARE(m_plugin->state(QStringLiteral("nobody")), Enums::ComState::DisConnected);
    }

    void playsAFileToTheEnd()
    {
        // Every frame must arrive: on the wall clock a stall of the worker over half a second would
        // pass frames over, as it should (that is tested on the pacer itself).
        ElapsedClock::setFactory([](int) { return std::make_unique<SteppingClock>(); });
        // The spies are set up before connect, because the worker can start emitting as soon as it
        // runs.
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        QSignalSpy frames(m_plugin.get(), &Com::ComInterfaceBase::rawDataReceived);
        QSignalSpy lists(m_plugin.get(), &Com::ComInterfaceBase::signalListChanged);
        m_plugin->connect(QStringLiteral("song"), config(path("two.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 120000);
        QCOMPARE(m_recorded.states, (QStringList{"Connecting", "WaitingForData", "Connected", "DisConnected"}));
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.at(0).at(1).value<QList<ComSignalConfig>>().size(), 19);
        // One batch per 1024-frame hop: 96000 / 1024 = 93.75, which rounds up to 94. The last one
        // starts at frame 95232 and has only 768 real frames left, so a partly filled end still
        // counts.
        QCOMPARE(batches.size(), 94);
        QList<double> progress;
        for (const QList<QVariant> &arguments : std::as_const(batches)) {
            // Argument 1 carries the payload. A sample has one value per entry of the 19-signal
            // list, in a fixed order; index 8 is the progress in percent.
            const QList<double> values = arguments.at(1).value<DataBatch>().samples.constFirst().values;
            QCOMPARE(values.size(), 19);
            progress << values.at(8);
        }
        QCOMPARE(progress.first(), 0.0);
        // Progress is the start of the analysis frame, not its end, so it stays below 100 even for
        // the last batch.
        QCOMPARE(progress.last(), 93.0 * 1024 * 100 / 96000); // 99.2
        QCOMPARE(frames.size(), 94);
        // Frame 50 starts at 50 * 1024 / 48000 = 1.0667 s, which the text shows as 1.07. The
        // levels and the centroid are matched by shape only, and the beat mark is optional.
        const QString text = QString::fromUtf8(frames.at(50).at(1).value<RawFrame>().bytes);
        QVERIFY2(QRegularExpression(QStringLiteral("^t=1\\.07s L=-?\\d+\\.\\d R=-?\\d+\\.\\d centroid=\\d+Hz onset=\\d\\.\\d\\d( BEAT)?$"))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY(m_recorded.errors.isEmpty());
    }

    void loopsFromTheStart()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->connect(QStringLiteral("song"), config(path("short.wav"), {{"loop", "On"}}));
        // 24000 frames: 24 analysis frames per pass.
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= 30, 15000);
        // A looping file does not end by itself, so the test has to disconnect and then wait for
        // the state to change.
        m_plugin->disconnect(QStringLiteral("song"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("song")), Enums::ComState::DisConnected);
        qint64 previous = 0;
        // Thirty batches reach past the first pass of 24: batch 24 is back at 0 percent and batch
        // 25 at 1 * 1024 * 100 / 24000 = 4.27. Timestamps must keep rising across that restart,
        // although the progress falls.
        for (int i = 0; i < 30; ++i) {
            const DataSample sample = batches.at(i).at(1).value<DataBatch>().samples.constFirst();
            QVERIFY(sample.timestamp > previous);
            previous = sample.timestamp;
            QCOMPARE(sample.values.at(8), double(i % 24) * 1024 * 100 / 24000);
        }
    }

    void bandLayoutPublishesItsList()
    {
        QSignalSpy lists(m_plugin.get(), &Com::ComInterfaceBase::signalListChanged);
        // The last layout is repeated on purpose. Three connects give only two lists, since an
        // unchanged list is not published again.
        for (const char *layout : {"Octave", "Third-octave", "Third-octave"}) {
            m_plugin->connect(QStringLiteral("song"), config(path("short.wav"), {{"bandLayout", layout}}));
            QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
            // Without this the "DisConnected" of the finished run would satisfy the next wait at
            // once.
            m_recorded.states.clear();
        }
        QCOMPARE(lists.size(), 2);
        QCOMPARE(lists.at(0).at(1).value<QList<ComSignalConfig>>().size(), 19);
        QCOMPARE(lists.at(1).at(1).value<QList<ComSignalConfig>>().size(), 40);
    }

    void hostListWithTheSameNamesIsKept()
    {
        QSignalSpy lists(m_plugin.get(), &Com::ComInterfaceBase::signalListChanged);
        // The host supplies the list before connecting. As it already has the names the default
        // layout needs, the plug-in must not publish its own over it.
        m_plugin->setSignalList(QStringLiteral("song"), audioSignalList(false));
        m_plugin->connect(QStringLiteral("song"), config(path("short.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
        QVERIFY(lists.isEmpty());
    }

    void removingAPlayingInstanceWaitsForIt()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        // Looping keeps the worker busy, so the removal surely meets a running instance and not
        // one that has just finished.
        m_plugin->connect(QStringLiteral("song"), config(path("two.wav"), {{"loop", "On"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!batches.isEmpty(), 15000);
        QVERIFY(m_plugin->removeInstance(QStringLiteral("song")));
        // Once removed, the id behaves like one that never existed: its state is DisConnected and
        // a second removal returns false.
        QCOMPARE(m_plugin->state(QStringLiteral("song")), Enums::ComState::DisConnected);
        // The worker has stopped: nothing of it arrives any more, not even what it had sent on its way.
        const qsizetype delivered = batches.size();
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(batches.size(), delivered);
        QVERIFY(!m_plugin->removeInstance(QStringLiteral("song")));
    }

    void oddFilesEndInAClearMessage_data()
    {
        addClearMessageColumns();
        const WavSpec spec;
        // The first two cases fail before "Connecting" is announced, as the path alone is enough
        // to refuse them. The others have a file to open, so the error comes only after that
        // state.
        QTest::newRow("empty path") << QString() << QByteArray() << QStringList {"No audio file selected"} << false;
        QTest::newRow("missing file") << "missing.wav" << QByteArray() << QStringList {"Audio file not found: "} << false;
        QTest::newRow("0-byte file") << "empty.wav" << QByteArray("") << QStringList {"Could not decode empty.wav: "} << true;
        QTest::newRow("header only") << "hdronly.wav" << wavHeader(spec, 0, 48000) << QStringList {"No audio in hdronly.wav"} << true;
        QTest::newRow("rate 4000000000") << "fast.wav"
                                         << wavFile(spec, 4800, [](qint64 i, int) { return sineSample(i, 440, 48000); },
                                                    4000000000u)
                                         // Resampled to 48 kHz its 4800 frames become none: GStreamer either
                                         // refuses the rate or ends the stream empty, whichever comes first.
                                         << QStringList {"Could not decode fast.wav: ", "No audio in fast.wav"} << true;
        // The bytes come from a formula rather than a random generator, so each run decodes the
        // same content: 13, 151, 38 and so on, all below 251.
        QByteArray noise(20000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << "noise.wav" << noise << QStringList {"Could not decode noise.wav: "} << true;
    }

    void oddFilesEndInAClearMessage()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, messages);
        QFETCH(bool, connectingFirst);
        QString file;
        // An empty name is passed on as an empty path; path() would turn it into a location inside
        // the folder. The missing file gets a path but is deliberately not written.
        if (!fileName.isEmpty()) {
            file = path(fileName);
            if (fileName != QLatin1String("missing.wav"))
                QVERIFY(writeFile(file, content));
        }
        m_plugin->connect(QStringLiteral("song"), config(file));
        // The 1 Hz file is resampled to 48 kHz: 20 minutes of audio are decoded before it is refused,
        // half a minute of work that a busy machine stretches to minutes.
        QTRY_COMPARE_WITH_TIMEOUT(m_plugin->state(QStringLiteral("song")), Enums::ComState::ConnectError, 600000);
        // One failure must give exactly one error, not a second one from the decoder's later
        // signals. Its text needs to begin with any one of the listed messages, since the rest may
        // come from the decoder.
        QCOMPARE(m_recorded.errors.size(), 1);
        const QString error = m_recorded.errors.at(0);
        QVERIFY2(std::any_of(messages.cbegin(), messages.cend(), [&](const QString &m) { return error.startsWith(m); }),
                 qPrintable(error));
        // For a missing file the whole text is known: the message followed by the full path.
        if (fileName == QLatin1String("missing.wav"))
            QCOMPARE(error, messages.first() + file);
        QCOMPARE(m_recorded.states.first() == QLatin1String("Connecting"), connectingFirst);

        // The instance works again with a good file.
        m_recorded.states.clear();
        m_plugin->connect(QStringLiteral("song"), config(path("short.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
        QVERIFY(m_recorded.states.contains(QStringLiteral("Connected")));
    }

    void aFileLongerThanTwentyMinutesEndsInAClearMessage_data()
    {
        addClearMessageColumns();
        // 1300 frames at 1 Hz last 1300 seconds, or 21 minutes 40 seconds, just over the limit of
        // 1200. The file itself stays at a few kilobytes.
        QTest::newRow("1 Hz, 1300 frames")
            << "slow.wav" << wavFile(WavSpec{1, 2, 16, false}, 1300, [](qint64 i, int) { return (i % 2) ? 0.5 : -0.5; })
            << QStringList {"Audio file is longer than 20 minutes"} << true;
    }

    // Apart from the other odd files, since its decoding is most of this program's work.
    void aFileLongerThanTwentyMinutesEndsInAClearMessage()
    {
        // Works as a plain call because QFETCH reads the row of the test now running, which here
        // comes from this test's own table.
        oddFilesEndInAClearMessage();
    }

    void truncatedAndMonoFilesPlay()
    {
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        // The header promises two seconds; half a second is there.
        QByteArray truncated = wavFile(WavSpec{}, 24000, [](qint64 i, int) { return sineSample(i, 440, 48000); });
        // The 44 bytes of the original header are cut off and replaced by one that announces 96000
        // frames of 4 bytes. The 24000 frames that follow would give 24 analysis frames; the check
        // below accepts 20, leaving room for a decoder that drops some of the cut-off end.
        truncated = wavHeader(WavSpec{}, 96000 * 4, 48000) + truncated.mid(44);
        QVERIFY(writeFile(path("truncated.wav"), truncated));
        m_plugin->connect(QStringLiteral("song"), config(path("truncated.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
        QVERIFY(batches.size() >= 20);

        batches.clear();
        m_recorded.states.clear();
        // 11025 frames at 22050 Hz are half a second again, but in 8 bits and one channel, so both
        // the rate and the format have to be converted.
        QVERIFY(writeFile(path("mono8.wav"), wavFile(WavSpec{22050, 1, 8, false}, 11025,
                                                     [](qint64 i, int) { return sineSample(i, 300, 22050); })));
        m_plugin->connect(QStringLiteral("song"), config(path("mono8.wav")));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
        QVERIFY(!batches.isEmpty());
        for (const QList<QVariant> &arguments : std::as_const(batches)) {
            // Index 4 is the correlation between left and right. A mono file feeds both sides the
            // same samples, so it must be 1 apart from rounding.
            const double correlation = arguments.at(1).value<DataBatch>().samples.constFirst().values.at(4);
            QVERIFY(std::abs(correlation - 1.0) < 1e-6);
        }
    }

    void playbackWithoutOutputGoesOn()
    {
        QSignalSpy diagnostics(m_plugin.get(), &Com::ComInterfaceBase::diagnosticOccurred);
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        // Volume 0 keeps a machine with speakers quiet while still taking the playback path.
        m_plugin->connect(QStringLiteral("song"), config(path("short.wav"), {{"playback", "On"}, {"volume", 0}}));
        QTRY_VERIFY_WITH_TIMEOUT(batches.size() >= 5, 15000);
        m_plugin->disconnect(QStringLiteral("song"));
        QTRY_COMPARE(m_plugin->state(QStringLiteral("song")), Enums::ComState::DisConnected);
        if (!QMediaDevices::defaultAudioOutput().isNull())
            return; // a machine with sound: it played, which is fine too
        // A missing output device is reported once, as information and not as an error, and the
        // batches counted above show that the analysis carried on.
        QCOMPARE(diagnostics.size(), 1);
        QCOMPARE(diagnostics.at(0).at(1).toString(), QStringLiteral("No audio output device - continuing without sound"));
        QCOMPARE(diagnostics.at(0).at(2).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Info);
    }

    void aacFileDecodes()
    {
        const QString encoder = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        // WAV files are written by the test itself, but AAC needs an outside encoder. Where the
        // tool or its encoder element is absent the test is skipped, so a failure here points to
        // decoding.
        if (encoder.isEmpty())
            QSKIP("gst-launch-1.0 is not installed, so no AAC file can be made here");
        const QString aac = path("tone.m4a");
        QProcess process;
        process.start(encoder, {"-q", "audiotestsrc", "num-buffers=50", "!", "audioconvert", "!", "avenc_aac", "!",
                                "mp4mux", "!", "filesink", "location=" + aac});
        // False means that the tool did not start or was still running after 30 seconds.
        QVERIFY(process.waitForFinished(30000));
        if (process.exitCode() != 0 || !QFileInfo(aac).size())
            QSKIP("no AAC encoder (avenc_aac of gstreamer1.0-libav) to make the file with");
        QSignalSpy batches(m_plugin.get(), &Com::ComInterfaceBase::dataReceived);
        m_plugin->connect(QStringLiteral("song"), config(aac));
        QTRY_VERIFY_WITH_TIMEOUT(m_recorded.states.endsWith(QStringLiteral("DisConnected")), 15000);
        QVERIFY2(m_recorded.errors.isEmpty(), qPrintable(m_recorded.errors.join('\n')));
        QVERIFY(!batches.isEmpty());
    }

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    // Lives as long as the test object, so files written by one test stay for later ones; a new
    // test needs a file name of its own. The folder is deleted with the object.
    QTemporaryDir m_folder;
    std::unique_ptr<AudioFileCom> m_plugin;
    PluginRecorder m_recorded;
};

// Starts a core application without a GUI, so no display is needed, yet there is an event loop for
// the waits. The moc include below is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(AudioFileComTest)
#include "tst_audiofilecom.moc"
