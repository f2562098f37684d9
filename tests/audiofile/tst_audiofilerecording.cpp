/*
 * Plays a generated WAV file through the audio file plug-in and reads back the recording it leaves
 * on disk. The manager takes a logging configuration first and a connect request second; batches
 * are counted as they pass, and an empty configuration then ends the run. Most steps finish on the
 * event loop or another thread, so each is awaited before the next begins.
 */
#include "tests/audiofile/wavfile.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/recordingconfig.h"

#include "com/commanager.h"
#include "core/metatypes.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"

#include <QtTest>

#include <memory>

// End to end: comaudiofile.so under the communication manager, recorded by the log thread.
class AudioFileRecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void wavBecomesANineteenColumnRecording()
    {
        registerSharedMetaTypes();
        PluginFolder folder;
        QVERIFY(folder.addProgramPlugin(QStringLiteral("comaudiofile.so")));
        const QString wav = folder.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeFile(wav, wavFile(WavSpec{}, 48000, [](qint64 i, int) { return sineSample(i, 440, 48000); })));

        auto manager = std::make_unique<Com::ComManager>(folder.root());
        QTRY_VERIFY(manager->comInterfaceNames().contains(QStringLiteral("Audio File")));
        manager->initializeLogging();
        QSignalSpy registered(manager.get(), &Com::ComManager::interfaceRegistered);
        QSignalSpy stopped(manager.get(), &Com::ComManager::logRunStopped);
        qint64 samples = 0;
        // Connected before the instance exists, so the count includes the first batch.
        connect(manager.get(), &Com::ComManager::batchReceived, this,
                [&samples](const QString &, const DataBatch &batch) { samples += batch.samples.size(); });

        const LoggingConfig config = recordingInto(folder.filePath(QStringLiteral("logs")));
        manager->setLogConfig(config);
        // With loop Off the instance goes back to DisConnected by itself, which is what the wait
        // below relies on.
        manager->connectInterface({{"audioFile", wav}, {"playback", "Off"}, {"loop", "Off"}}, QStringLiteral("Song"),
                                  QStringLiteral("Audio File"));
        QTRY_VERIFY_WITH_TIMEOUT(!registered.isEmpty(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(manager->comState(QStringLiteral("Song")), Enums::ComState::DisConnected, 15000);
        QVERIFY(samples > 0);
        // A default configuration ends the run. The reader must not open the file before
        // logRunStopped has arrived.
        manager->setLogConfig(LoggingConfig());
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 15000);

        const QString tdmx = QDir(Log::runDirectory(config.filePath, config.sessionId)).filePath("Song-000.tdmx");
        Log::TdmxReader reader;
        QVERIFY2(reader.open(tdmx), qPrintable(reader.error()));
        QCOMPARE(reader.columnNames().size(), 19);
        QVERIFY(reader.dataRows() > 0);
        // The file may hold fewer rows than samples were delivered, but never more.
        QVERIFY(reader.dataRows() <= samples);
    }
};

QTEST_GUILESS_MAIN(AudioFileRecordingTest)
#include "tst_audiofilerecording.moc"
