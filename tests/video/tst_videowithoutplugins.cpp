// Video on a computer without GStreamer's plug-ins: there, making a player of Qt Multimedia's back-end
// ends the process. The controller makes nothing of video and says what is missing, whatever its
// source; nothing it is asked to play reaches a camera.
#include "tests/support/withoutmediaplugins.h"
#include "tests/video/videofakes.h"

#include "video/mediabackendcheck.h"
#include "video/videosourceconfig.h"
#include "video/videostreamcontroller.h"

#include <QAudioOutput>
#include <QMediaCaptureSession>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The whole sentence findOut() builds, with the names in the order of RequiredElements and joined
// by a comma and a space. A change to that list or to the wording has to be repeated here.
const char Missing[] = "Video cannot play on this computer: these GStreamer elements are missing: decodebin, "
                       "uridecodebin, typefind, multiqueue, input-selector, queue, identity, videoconvert, fakesink.";

} // namespace

class VideoWithoutPluginsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other test functions, so the process's first call of unavailableReason()
    // falls here, and the warning comes with it. An ignored message that never arrives fails the
    // test, which makes this a check that the warning is given.
    void initTestCase()
    {
        // Said once, as the first user asks.
        QTest::ignoreMessage(QtWarningMsg, (QByteArray("MediaBackendCheck - ") + Missing).constData());
        QCOMPARE(MediaBackendCheck::unavailableReason(), QString::fromLatin1(Missing));
    }

    // Asks findOut(), because unavailableReason() would go on returning the answer it stored in
    // initTestCase() whatever the environment says.
    void anotherBackEndAnswersForItself()
    {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        const QString reason = MediaBackendCheck::findOut();
        // Unset before the comparison: a failing QCOMPARE leaves the function at once, and the
        // variable would stay set for the tests that follow.
        qunsetenv("QT_MEDIA_BACKEND");
        QCOMPARE(reason, QString());
        // The same call without the variable names the missing elements again, so the empty answer
        // above came from the chosen back-end.
        QCOMPARE(MediaBackendCheck::findOut(), QString::fromLatin1(Missing));
    }

    void controllerMakesNothingAndSaysWhy_data()
    {
        QTest::addColumn<QVariantMap>("settings"); // empty: no configuration
        QTest::addRow("no configuration") << QVariantMap();
        QTest::addRow("not configured") << QVariantMap{{"sourceType", "url"}};
        QTest::addRow("stream address") << QVariantMap{{"sourceType", "url"}, {"url", "http://127.0.0.1:9/live"}};
        // This id is the one in the fake device list, so the row names a camera that could be
        // opened.
        QTest::addRow("camera") << QVariantMap{{"sourceType", "camera"}, {"cameraId", "cam"}};
        QTest::addRow("default camera") << QVariantMap{{"sourceType", "camera"}};
    }

    void controllerMakesNothingAndSaysWhy()
    {
        QFETCH(QVariantMap, settings);
        FakeVideoDevices devices;
        devices.entries = {{"cam", "Cam", true}};
        FakePermissionGate gate;
        // Left undecided so that a wish to use the camera would show as a request counted by the
        // gate.
        gate.status = CameraPermissionGate::Status::Undetermined;
        VideoSourceConfig config;
        // Declared after the devices, the gate and the configuration it is given pointers to, so
        // it is destroyed before them.
        VideoStreamController controller(&devices, &gate);
        QVERIFY(!controller.property("mediaAvailable").toBool());
        if (!settings.isEmpty()) {
            config.setSettings(settings);
            controller.setConfig(&config);
        }
        // Shown again, and a camera plugged in, it still plays nothing.
        controller.setActive(false);
        controller.setActive(true);
        // Keeps the first camera in the list and emits videoInputsChanged, as plugging in a second
        // one would.
        devices.setEntries(devices.entries + QList<VideoDeviceEntry>{{"other", "Other", false}});

        QCOMPARE(controller.state(), VideoStreamController::Error);
        QCOMPARE(controller.statusText(), QString::fromLatin1(Missing));
        QVERIFY(!controller.isBusy());
        QVERIFY(!controller.isLiveSource());
        // findChild() searches the whole tree below the controller, so null means that no
        // descendant of that type exists.
        QCOMPARE(controller.findChild<QMediaPlayer *>(), nullptr);
        QCOMPARE(controller.findChild<QAudioOutput *>(), nullptr);
        QCOMPARE(controller.findChild<QMediaCaptureSession *>(), nullptr);
        QVERIFY(devices.openedIds.isEmpty());
        QCOMPARE(gate.requests, 0);
    }
};

int main(int argc, char *argv[])
{
    // Declared first, so the directory with the registry file outlasts the application and the
    // test.
    QTemporaryDir registry;
    // Comes before anything can start GStreamer, which starts once per process and does so here in
    // initTestCase().
    WithoutMediaPlugins::applyHere(registry.filePath(QStringLiteral("registry.bin")));
    QCoreApplication app(argc, argv);
    VideoWithoutPluginsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videowithoutplugins.moc"
