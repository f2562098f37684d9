#include "tests/video/clipserver.h"
#include "tests/video/videofakes.h"

#include "com/secretstore.h"
#include "video/videodevicemodel.h"
#include "video/videosourceconfig.h"
#include "video/videostreamcontroller.h"
#include "video/videostreampassword.h"
#include "video/videourl.h"

#include "tests/support/fakesecretstore.h"
#include "tests/support/keyringlabel.h"
#include "tests/support/timerwaits.h"

#include <QAbstractItemModelTester>
#include <QAudioOutput>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtTest>

#include <algorithm>
#include <optional>

Q_DECLARE_METATYPE(VideoStreamController::Snapshot)

namespace {

// Every signal of a configuration, by name, in the order they came.
class ConfigRecorder : public QObject
{
public:
    QStringList names;
    QList<QVariantMap> editedMaps;

    explicit ConfigRecorder(VideoSourceConfig *config)
    {
        connect(config, &VideoSourceConfig::sourceTypeChanged, this, [this] { names << "sourceType"; });
        connect(config, &VideoSourceConfig::urlChanged, this, [this] { names << "url"; });
        connect(config, &VideoSourceConfig::cameraIdChanged, this, [this] { names << "cameraId"; });
        connect(config, &VideoSourceConfig::mutedChanged, this, [this] { names << "muted"; });
        connect(config, &VideoSourceConfig::settingsChanged, this, [this] { names << "settings"; });
        connect(config, &VideoSourceConfig::edited, this, [this](const QVariantMap &map) {
            names << "edited";
            editedMaps << map;
        });
    }
};

QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    logLines << message;
    if (previousHandler)
        previousHandler(type, context, message);
}

QVariantMap settingsMap(const QString &type, const QString &url, const QString &cameraId, bool muted)
{
    return {{"sourceType", type}, {"url", url}, {"cameraId", cameraId}, {"muted", muted}};
}

} // namespace

class VideoTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_clips;
    QByteArray m_longClip;
    QByteArray m_shortClip;

    // A Theora clip in Matroska of the test pattern, made now (never kept in the repository).
    static QByteArray makeClip(const QString &path, int frames)
    {
        QProcess gst;
        gst.start("gst-launch-1.0",
                  {"-q", "videotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "!",
                   "video/x-raw,width=160,height=120,framerate=15/1", "!", "theoraenc", "!", "matroskamux", "!",
                   "filesink", "location=" + path});
        if (!gst.waitForFinished(60000) || gst.exitCode() != 0)
            return {};
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    struct Player
    {
        int frames = 0;
        QList<VideoStreamController::State> states;
        FakeVideoDevices devices;
        FakePermissionGate gate;
        QVideoSink sink;
        VideoSourceConfig config;
        VideoStreamController controller{&devices, &gate};

        Player()
        {
            QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame &frame) {
                frames += frame.isValid();
            });
            QObject::connect(&controller, &VideoStreamController::stateChanged, &controller,
                             [this] { states << controller.state(); });
            controller.setVideoSink(&sink);
        }
    };

    // The keyring's answer for a key, waited for.
    SecretStore::ReadResult readKeyring(const QString &key)
    {
        std::optional<SecretStore::ReadResult> answer;
        SecretStore::instance().read(key, this, [&answer](const SecretStore::ReadResult &r) { answer = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000); }();
        return answer.value_or(SecretStore::ReadResult{});
    }

private slots:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(recordingHandler);
        QVERIFY(m_clips.isValid());
        m_longClip = makeClip(m_clips.filePath("long.mkv"), 150);
        m_shortClip = makeClip(m_clips.filePath("short.mkv"), 15);
        QVERIFY2(!m_longClip.isEmpty() && !m_shortClip.isEmpty(), "gst-launch-1.0 could not make the test clips");
    }

    // --- source configuration -------------------------------------------------------------

    void newConfigurationHasDefaultsAndIgnoresAnEmptyMap()
    {
        VideoSourceConfig config;
        QCOMPARE(config.sourceType(), VideoSourceConfig::Url);
        QVERIFY(config.url().isEmpty());
        QCOMPARE(config.urlText(), QString());
        QVERIFY(config.isMuted());
        QVERIFY(!config.isConfigured());
        QCOMPARE(config.settings(), settingsMap("url", "", "", true));

        ConfigRecorder recorder(&config);
        config.setSettings({});
        QCOMPARE(recorder.names, QStringList());
    }

    void applyEditBatchesOneEdited()
    {
        VideoSourceConfig config;
        ConfigRecorder recorder(&config);
        config.applyEdit(VideoSourceConfig::LocalCamera, "http://127.0.0.1/a", "cam-1", true);
        QCOMPARE(recorder.names, QStringList({"sourceType", "settings", "url", "settings", "cameraId", "settings",
                                              "edited"}));
        QCOMPARE(recorder.editedMaps.value(0), settingsMap("camera", "http://127.0.0.1/a", "cam-1", true));

        recorder.names.clear();
        config.applyEdit(VideoSourceConfig::LocalCamera, "http://127.0.0.1/a", "cam-1", true);
        QCOMPARE(recorder.names, QStringList());

        // The stored map coming back from the frame changes nothing.
        config.setSettings(recorder.editedMaps.value(0));
        QCOMPARE(recorder.names, QStringList());

        // A single write from QML is an edit of its own.
        config.setMuted(false);
        QCOMPARE(recorder.names, QStringList({"muted", "settings", "edited"}));
    }

    void loadingSettingsNeverEmitsEdited_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<QStringList>("signalNames");

        QTest::addRow("camera only") << QVariantMap{{"sourceType", "camera"}} << int(VideoSourceConfig::LocalCamera)
                                     << QStringList{"sourceType", "settings"};
        QTest::addRow("Camera in capitals reads as url") << QVariantMap{{"sourceType", "Camera"}}
                                                          << int(VideoSourceConfig::Url) << QStringList();
        QTest::addRow("the number 1 reads as url") << QVariantMap{{"sourceType", 1}} << int(VideoSourceConfig::Url)
                                                   << QStringList();
        QTest::addRow("full map") << settingsMap("url", "rtsp://127.0.0.1/s", "x", false) << int(VideoSourceConfig::Url)
                                  << QStringList{"url", "settings", "cameraId", "settings", "muted", "settings"};
    }

    void loadingSettingsNeverEmitsEdited()
    {
        QFETCH(QVariantMap, map);
        QFETCH(int, sourceType);
        QFETCH(QStringList, signalNames);
        VideoSourceConfig config;
        ConfigRecorder recorder(&config);
        config.setSettings(map);
        QCOMPARE(int(config.sourceType()), sourceType);
        QCOMPARE(recorder.names, signalNames);
    }

    void addressesAreInterpretedOnlyByEdits()
    {
        VideoSourceConfig config;
        const QString path = m_clips.filePath("long.mkv");
        config.applyEdit(VideoSourceConfig::Url, "  " + path + "  ", "", true);
        QCOMPARE(config.url(), QUrl::fromLocalFile(path));
        QCOMPARE(config.urlText(), path);
        QCOMPARE(config.settings().value("url").toString(), QUrl::fromLocalFile(path).toString());
        QVERIFY(config.isConfigured());

        config.applyEdit(VideoSourceConfig::Url, "   ", "", true);
        QVERIFY(config.url().isEmpty());
        QVERIFY(!config.isConfigured());

        // A plain path in a stored map stays a plain path.
        config.setSettings(settingsMap("url", "/tmp/clip.ogv", "", true));
        QCOMPARE(config.url().scheme(), QString());
    }

    void passwordsStayOutOfTheAddress()
    {
        VideoSourceConfig config;
        ConfigRecorder recorder(&config);
        QSignalSpy edited(&config, &VideoSourceConfig::passwordEdited);
        QSignalSpy loaded(&config, &VideoSourceConfig::passwordLoaded);

        config.applyEdit(VideoSourceConfig::Url, "rtsp://admin:s3cret@127.0.0.1:8554/cam", "", true);
        QCOMPARE(config.settings().value("url").toString(), QStringLiteral("rtsp://admin@127.0.0.1:8554/cam"));
        QVERIFY(!config.urlText().contains("s3cret"));
        QCOMPARE(config.playbackUrl().password(), QStringLiteral("s3cret"));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(0).toString(), QStringLiteral("s3cret"));
        QVERIFY(!recorder.editedMaps.value(0).value("url").toString().contains("s3cret"));

        // Applying what the dialog shows (no password) keeps the password of the same account.
        recorder.names.clear();
        config.applyEdit(VideoSourceConfig::Url, config.urlText(), "", true);
        QCOMPARE(recorder.names, QStringList());
        QCOMPARE(config.playbackUrl().password(), QStringLiteral("s3cret"));
        QCOMPARE(edited.count(), 1);

        // Another server does not get it.
        config.applyEdit(VideoSourceConfig::Url, "rtsp://admin@127.0.0.2/cam", "", true);
        QCOMPARE(config.playbackUrl().password(), QString());
        QCOMPARE(edited.count(), 2);
        QCOMPARE(edited.at(1).at(0).toString(), QString());

        // A stored address with a password (written in the clear by hand or an older version).
        config.setSettings(settingsMap("url", "http://viewer:pw@127.0.0.1/x", "", true));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toString(), QStringLiteral("pw"));
        QCOMPARE(config.settings().value("url").toString(), QStringLiteral("http://viewer@127.0.0.1/x"));
    }

    void redactsUserInformation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("address in an error") << "Could not open rtsp://u:secret@10.0.0.1/s: refused"
                                             << "Could not open rtsp://10.0.0.1/s: refused";
        QTest::addRow("user name only") << "http://u@host/x" << "http://host/x";
        QTest::addRow("password quoted alone") << "auth failed for secret" << "auth failed for ***";
        QTest::addRow("no address") << "Internal data stream error." << "Internal data stream error.";
    }

    void redactsUserInformation()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(VideoUrl::redactText(text, "secret"), expected);
    }

    // --- camera list ------------------------------------------------------------------------

    void indexOfIdOrDefault_data()
    {
        QTest::addColumn<QList<VideoDeviceEntry>>("entries");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("row");
        const QList<VideoDeviceEntry> aAndDefaultB{{"a", "Camera A", false}, {"b", "Camera B", true}};
        const QList<VideoDeviceEntry> noDefault{{"a", "Camera A", false}, {"b", "Camera B", false}};
        QTest::addRow("no camera, empty id") << QList<VideoDeviceEntry>() << "" << -1;
        QTest::addRow("no camera, some id") << QList<VideoDeviceEntry>() << "a" << -1;
        QTest::addRow("empty id gives the default") << aAndDefaultB << "" << 1;
        QTest::addRow("A's id") << aAndDefaultB << "a" << 0;
        QTest::addRow("missing id gives the default") << aAndDefaultB << "zz" << 1;
        QTest::addRow("no default gives row 0") << noDefault << "zz" << 0;
        QTest::addRow("match after the default row") << QList<VideoDeviceEntry>{{"d", "D", true}, {"e", "E", false}}
                                                     << "e" << 1;
    }

    void indexOfIdOrDefault()
    {
        QFETCH(QList<VideoDeviceEntry>, entries);
        QFETCH(QString, id);
        QFETCH(int, row);
        FakeVideoDevices devices;
        devices.entries = entries;
        VideoDeviceModel model(&devices);
        QCOMPARE(model.indexOfIdOrDefault(id), row);
    }

    void modelFollowsTheCameraList()
    {
        FakeVideoDevices devices;
        devices.entries = {{"a", "Camera A", false}};
        VideoDeviceModel model(&devices);
        QAbstractItemModelTester tester(&model);
        QList<QByteArray> names = model.roleNames().values();
        std::sort(names.begin(), names.end());
        QCOMPARE(names, QList<QByteArray>({"description", "deviceId", "isDefault"}));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole), QVariant("Camera A"));
        QCOMPARE(model.data(model.index(0), VideoDeviceModel::DeviceIdRole), QVariant("a"));
        QVERIFY(!model.data(model.index(1), VideoDeviceModel::DescriptionRole).isValid());

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        devices.setEntries({{"a", "Camera A", false}, {"b", "Camera B", true}});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(model.rowCount(), 2);
        devices.setEntries({});
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), 0);
    }

    // --- state, status text and live flag -------------------------------------------------

    void evaluate_data()
    {
        using C = VideoStreamController;
        QTest::addColumn<C::Snapshot>("snapshot");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("live");

        C::Snapshot url;
        url.hasConfig = true;
        url.configured = true;
        url.playerHasSource = true;
        C::Snapshot camera = url;
        camera.cameraMode = true;
        camera.playerHasSource = false;

        C::Snapshot s;
        s.hasConfig = false;
        QTest::addRow("no configuration") << s << int(C::Idle) << "No video source" << false;
        s = url;
        s.configured = false;
        QTest::addRow("not configured") << s << int(C::Idle) << "No video source" << false;
        s = url;
        s.active = false;
        QTest::addRow("inactive") << s << int(C::Idle) << "Stopped" << false;
        s = url;
        s.playerHasSource = false;
        QTest::addRow("player without source") << s << int(C::Idle) << "Stopped" << false;
        s = url;
        s.mediaStatus = QMediaPlayer::LoadingMedia;
        QTest::addRow("loading") << s << int(C::Connecting) << "Connecting..." << false;
        s.mediaStatus = QMediaPlayer::LoadedMedia;
        QTest::addRow("loaded") << s << int(C::Connecting) << "Connecting..." << false;
        s.mediaStatus = QMediaPlayer::StalledMedia;
        s.hasVideo = true;
        QTest::addRow("stalled stream is live") << s << int(C::Buffering) << "Buffering..." << true;
        s.mediaStatus = QMediaPlayer::BufferedMedia;
        QTest::addRow("buffered stream is live") << s << int(C::Playing) << "" << true;
        s.seekable = true;
        QTest::addRow("buffered file is not live") << s << int(C::Playing) << "" << false;
        s.seekable = false;
        s.hasVideo = false;
        QTest::addRow("no video yet is not live") << s << int(C::Playing) << "" << false;
        s = url;
        s.mediaStatus = QMediaPlayer::EndOfMedia;
        QTest::addRow("end of media") << s << int(C::Ended) << "Playback finished" << false;
        s.mediaStatus = QMediaPlayer::InvalidMedia;
        QTest::addRow("invalid media, no cause") << s << int(C::Error) << "The video cannot be played." << false;
        s = url;
        s.mediaStatus = QMediaPlayer::BufferedMedia;
        s.playerError = true;
        s.playerFailure = "The video was not found at this address.";
        QTest::addRow("player error") << s << int(C::Error) << "The video was not found at this address." << false;
        s.diagnosingFailure = true;
        QTest::addRow("cause being found out") << s << int(C::Connecting) << "Connecting..." << false;
        s = url;
        s.mediaStatus = QMediaPlayer::NoMedia;
        QTest::addRow("no media") << s << int(C::Idle) << "Stopped" << false;

        s = camera;
        QTest::addRow("camera not yet made") << s << int(C::Idle) << "Stopped" << false;
        s.permissionPending = true;
        QTest::addRow("permission pending") << s << int(C::Connecting) << "Starting camera..." << false;
        s = camera;
        s.errorText = "Camera not available";
        QTest::addRow("own camera error") << s << int(C::Error) << "Camera not available" << false;
        s = camera;
        s.cameraPresent = true;
        QTest::addRow("camera starting") << s << int(C::Connecting) << "Starting camera..." << false;
        s.cameraActive = true;
        QTest::addRow("camera running is live") << s << int(C::Playing) << "" << true;
        s.cameraError = true;
        s.cameraErrorString = "Device busy";
        s.playerFailure = "player text";
        QTest::addRow("camera error") << s << int(C::Error) << "Video error: Device busy" << true;

        // Where the back-end lacks the player's elements, that is all there is to say.
        const QString missing = QStringLiteral("Video cannot play on this computer: ... decodebin.");
        s = C::Snapshot();
        s.unavailableReason = missing;
        QTest::addRow("back-end unusable, no configuration") << s << int(C::Error) << missing << false;
        s = url;
        s.active = false;
        s.unavailableReason = missing;
        QTest::addRow("back-end unusable, inactive") << s << int(C::Error) << missing << false;
    }

    void evaluate()
    {
        QFETCH(VideoStreamController::Snapshot, snapshot);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, live);
        const auto outcome = VideoStreamController::evaluate(snapshot);
        QCOMPARE(int(outcome.state), state);
        QCOMPARE(outcome.statusText, text);
        QCOMPARE(outcome.liveSource, live);
    }

    // --- playback through GStreamer -------------------------------------------------------

    void newControllerIsIdle()
    {
        Player p;
        QCOMPARE(p.controller.state(), VideoStreamController::Idle);
        QCOMPARE(p.controller.statusText(), QStringLiteral("No video source"));
        QVERIFY(!p.controller.isBusy());
        QVERIFY(!p.controller.isLiveSource());
        p.controller.setConfig(&p.config);
        QCOMPARE(p.controller.statusText(), QStringLiteral("No video source"));
        QSignalSpy configChanged(&p.controller, &VideoStreamController::configChanged);
        p.controller.setConfig(&p.config);
        QCOMPARE(configChanged.count(), 0);
    }

    void playsAServedClipToTheEnd()
    {
        ClipServer server;
        server.files.insert("/short.mkv", m_shortClip);
        QVERIFY(server.listen());
        Player p;
        p.controller.setConfig(&p.config);
        p.config.applyEdit(VideoSourceConfig::Url, QStringLiteral("http://127.0.0.1:%1/short.mkv").arg(server.port()),
                           "", true);
        QTRY_VERIFY_WITH_TIMEOUT(p.states.contains(VideoStreamController::Playing), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Ended, 20000);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Playback finished"));
        QVERIFY(p.frames > 0);
        QVERIFY(p.states.contains(VideoStreamController::Connecting));
        QVERIFY(!p.controller.isLiveSource());

        // Stopping and starting again plays from the start.
        const int fromStart = server.requestsFromStart("/short.mkv");
        p.controller.setActive(false);
        QCOMPARE(p.controller.state(), VideoStreamController::Idle);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Stopped"));
        p.states.clear();
        p.controller.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(p.states.contains(VideoStreamController::Playing), 20000);
        QVERIFY(server.requestsFromStart("/short.mkv") > fromStart);
    }

    // The player looks for a sound device only once it opens an address: a widget without a source,
    // made whenever its dashboard is shown, never does. The stream's sound then goes through the
    // controller's output, muted as the configuration says.
    void soundOutputComesWithTheFirstAddress()
    {
        ClipServer server;
        server.files.insert("/long.mkv", m_longClip);
        QVERIFY(server.listen());
        Player p;
        auto *player = p.controller.findChild<QMediaPlayer *>();
        QVERIFY(player);
        p.controller.setConfig(&p.config);
        QCOMPARE(player->audioOutput(), nullptr);

        p.config.applyEdit(VideoSourceConfig::Url, QStringLiteral("http://127.0.0.1:%1/long.mkv").arg(server.port()),
                           "", true);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Playing, 20000);
        QAudioOutput *output = player->audioOutput();
        QVERIFY(output);
        QCOMPARE(output->parent(), &p.controller);
        QVERIFY(output->isMuted());
        p.config.setMuted(false);
        QVERIFY(!output->isMuted());
        QCOMPARE(player->audioOutput(), output);
    }

    void unrelatedEditsDoNotRestartTheStream()
    {
        ClipServer server;
        server.files.insert("/long.mkv", m_longClip);
        server.files.insert("/other.mkv", m_longClip);
        QVERIFY(server.listen());
        Player p;
        p.controller.setConfig(&p.config);
        const QString address = QStringLiteral("http://127.0.0.1:%1/long.mkv").arg(server.port());
        p.config.applyEdit(VideoSourceConfig::Url, address, "", true);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Playing, 20000);
        const int fromStart = server.requestsFromStart("/long.mkv");

        // The player is the controller's own child; every new source it is given shows here.
        auto *player = p.controller.findChild<QMediaPlayer *>();
        QVERIFY(player);
        QSignalSpy sources(player, &QMediaPlayer::sourceChanged);

        p.config.applyEdit(VideoSourceConfig::Url, address, "some-camera", false);
        QCOMPARE(p.controller.state(), VideoStreamController::Playing);
        // Let the queued second apply step run.
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(sources.count(), 0);
        QCOMPARE(server.requestsFromStart("/long.mkv"), fromStart);

        const QString other = QStringLiteral("http://127.0.0.1:%1/other.mkv").arg(server.port());
        p.config.applyEdit(VideoSourceConfig::Url, other, "some-camera", false);
        QCOMPARE(p.controller.state(), VideoStreamController::Connecting);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Playing, 20000);
        QCOMPARE(sources.count(), 1);
        QCOMPARE(server.requestsFromStart("/other.mkv"), 1);
    }

    void failuresReadAsOnePlainSentence_data()
    {
        QTest::addColumn<QString>("address"); // %1: the clip server's port, %2: a closed port, %3: the clip folder
        QTest::addColumn<QString>("text");
        // Whether GStreamer goes on with errors about the consequences of the first one.
        QTest::addColumn<bool>("consequences");
        const QString notVideo = QStringLiteral("This address does not lead to a video, or its format is not supported.");
        const QString notFound = QStringLiteral("The video was not found at this address.");
        const QString unusable = QStringLiteral("This address cannot be used: check how it is written.");
        QTest::newRow("closed HTTP port") << "http://127.0.0.1:%2/live" << "Cannot connect to 127.0.0.1:%2." << true;
        QTest::newRow("closed RTSP port") << "rtsp://127.0.0.1:%2/live" << "Cannot connect to 127.0.0.1:%2." << false;
        QTest::newRow("HTTP 404") << "http://127.0.0.1:%1/missing.mkv" << notFound << true;
        QTest::newRow("HTTP 401") << "http://cam:wrong@127.0.0.1:%1/locked.mkv"
                                  << "Authentication failed: check the user name and password." << true;
        QTest::newRow("web page over HTTP") << "http://127.0.0.1:%1/page.html" << notVideo << true;
        QTest::newRow("missing file") << "%3/missing.mkv" << notFound << true;
        QTest::newRow("file that is not a video") << "%3/notes.mkv" << notVideo << true;
        QTest::newRow("unknown scheme") << "foo://127.0.0.1:%1/live" << unusable << true;
        QTest::newRow("address without host") << "http:///live" << unusable << true;
    }

    // Real GStreamer failures on loopback: the user reads one sentence that names the cause, and the
    // log holds the back end's own text once.
    void failuresReadAsOnePlainSentence()
    {
        QFETCH(QString, address);
        QFETCH(QString, text);
        QFETCH(bool, consequences);
        ClipServer server;
        server.protectedPaths << "/locked.mkv";
        server.files.insert("/page.html", "<html><body>Camera login</body></html>");
        server.types.insert("/page.html", "text/html");
        QVERIFY(server.listen());
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString closedPort = QString::number(closed.serverPort());
        closed.close();
        QTemporaryDir folder;
        QFile notes(folder.filePath("notes.mkv"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Shopping list: milk, bread, a camera that works.\n");
        notes.close();

        const auto fill = [&](QString pattern) {
            return pattern.replace("%1", QString::number(server.port())).replace("%2", closedPort).replace("%3", folder.path());
        };

        logLines.clear();
        Player p;
        auto *player = p.controller.findChild<QMediaPlayer *>();
        QVERIFY(player);
        QSignalSpy backEndErrors(player, &QMediaPlayer::errorOccurred);
        p.controller.setConfig(&p.config);
        p.config.applyEdit(VideoSourceConfig::Url, fill(address), "", true);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Error, 30000);
        // The errors after the first one name consequences: they change neither the text nor the log.
        if (consequences)
            QTRY_VERIFY_WITH_TIMEOUT(backEndErrors.count() >= 2, 30000);
        QCOMPARE(p.controller.state(), VideoStreamController::Error);
        QCOMPARE(p.controller.statusText(), fill(text));
        QVERIFY(!p.controller.statusText().contains("wrong"));
        QStringList failures;
        for (const QString &line : std::as_const(logLines)) {
            if (line.startsWith("VideoStreamController - cannot play"))
                failures << line;
        }
        QCOMPARE(failures.size(), 1);
        QVERIFY2(!failures.first().contains("wrong"), qPrintable(failures.first()));
    }

    // A setting changed after a failure (here the sound) opens the address again: the stream fails
    // again and says so, rather than reading as playing while nothing was opened.
    void failedStreamIsOpenedAgainByTheNextApply()
    {
        ClipServer server;
        QVERIFY(server.listen());
        const QString address = QStringLiteral("http://127.0.0.1:%1/missing.mkv").arg(server.port());
        const auto failures = [] {
            return int(std::count_if(logLines.cbegin(), logLines.cend(), [](const QString &line) {
                return line.startsWith("VideoStreamController - cannot play");
            }));
        };
        logLines.clear();
        Player p;
        p.controller.setConfig(&p.config);
        p.config.applyEdit(VideoSourceConfig::Url, address, "", true);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Error, 30000);
        QCOMPARE(failures(), 1);

        p.states.clear();
        p.config.setMuted(false);
        QTRY_COMPARE_WITH_TIMEOUT(failures(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Error, 30000);
        QCOMPARE(p.controller.statusText(), QStringLiteral("The video was not found at this address."));
        QCOMPARE(server.requests.size(), 2);
        QVERIFY(!p.states.contains(VideoStreamController::Playing));
        QVERIFY(!p.controller.isLiveSource());
    }

    void failedStreamKeepsItsPasswordOutOfTextAndLog()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();

        logLines.clear();
        Player p;
        p.controller.setConfig(&p.config);
        p.config.applyEdit(VideoSourceConfig::Url, QStringLiteral("http://user:secret@127.0.0.1:%1/x").arg(port), "",
                           true);
        QTRY_COMPARE_WITH_TIMEOUT(p.controller.state(), VideoStreamController::Error, 20000);
        QVERIFY(!p.controller.statusText().isEmpty());
        QVERIFY2(!p.controller.statusText().contains("secret"), qPrintable(p.controller.statusText()));
        for (const QString &line : std::as_const(logLines))
            QVERIFY2(!line.contains("secret"), qPrintable(line));
    }

    // --- cameras ---------------------------------------------------------------------------

    void missingCameraStartsWhenPluggedIn()
    {
        Player p;
        p.devices.entries = {{"other", "Other", true}};
        p.config.setSettings(settingsMap("camera", "", "wanted", true));
        p.controller.setConfig(&p.config);
        QCOMPARE(p.controller.state(), VideoStreamController::Error);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Camera not available"));
        QVERIFY(p.devices.openedIds.isEmpty());

        p.devices.setEntries({{"other", "Other", true}, {"wanted", "Wanted", false}});
        QCOMPARE(p.devices.openedIds, QList<QByteArray>{"wanted"});
        QCOMPARE(p.controller.state(), VideoStreamController::Playing);
        QVERIFY(p.controller.isLiveSource());

        // An unrelated list change leaves the running camera alone; a mute edit does too.
        p.devices.setEntries(p.devices.entries + QList<VideoDeviceEntry>{{"third", "Third", false}});
        p.config.setMuted(false);
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(p.devices.openedIds.count(), 1);

        // A camera error shows its text; unplugging gives the camera up.
        p.devices.lastCamera()->fail("Device busy");
        QCOMPARE(p.controller.statusText(), QStringLiteral("Video error: Device busy"));
        p.devices.setEntries({{"other", "Other", true}});
        QCOMPARE(p.controller.statusText(), QStringLiteral("Camera not available"));
    }

    void noCameraAtAll()
    {
        Player p;
        p.config.setSettings(settingsMap("camera", "", "", true));
        p.controller.setConfig(&p.config);
        QCOMPARE(p.controller.state(), VideoStreamController::Error);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Camera not available"));
    }

    void cameraPermission()
    {
        Player p;
        p.devices.entries = {{"cam", "Cam", true}};
        p.gate.status = CameraPermissionGate::Status::Undetermined;
        p.config.setSettings(settingsMap("camera", "", "", true));
        p.controller.setConfig(&p.config);
        QCOMPARE(p.controller.state(), VideoStreamController::Connecting);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Starting camera..."));
        p.controller.setActive(false);
        p.controller.setActive(true);
        p.config.setCameraId("cam");
        QTRY_COMPARE(p.gate.requests, 1);
        QVERIFY(TimerWaits::letPeriodsPass(0, 10));
        QCOMPARE(p.gate.requests, 1);
        p.gate.answer(CameraPermissionGate::Status::Denied);
        QCOMPARE(p.controller.state(), VideoStreamController::Error);
        QCOMPARE(p.controller.statusText(), QStringLiteral("Camera access denied"));

        // Refused before: the next apply step says where to allow it.
        p.controller.setActive(false);
        p.controller.setActive(true);
        QCOMPARE(p.controller.statusText(),
                 QStringLiteral("Camera access denied. Allow it in your system privacy settings."));
        QCOMPARE(p.gate.requests, 1);

        // Granted in answer to a request: the camera opens.
        Player q;
        q.devices.entries = {{"cam", "Cam", true}};
        q.gate.status = CameraPermissionGate::Status::Undetermined;
        q.config.setSettings(settingsMap("camera", "", "", true));
        q.controller.setConfig(&q.config);
        q.gate.answer(CameraPermissionGate::Status::Granted);
        QCOMPARE(q.devices.openedIds, QList<QByteArray>{"cam"});
        QCOMPARE(q.controller.state(), VideoStreamController::Playing);
    }

    void destroyedConfigurationStopsEverything()
    {
        Player p;
        p.devices.entries = {{"cam", "Cam", true}};
        auto *config = new VideoSourceConfig;
        config->setSettings(settingsMap("camera", "", "", true));
        p.controller.setConfig(config);
        QCOMPARE(p.controller.state(), VideoStreamController::Playing);
        delete config;
        QCOMPARE(p.controller.config(), nullptr);
        QCOMPARE(p.controller.state(), VideoStreamController::Idle);
        QCOMPARE(p.controller.statusText(), QStringLiteral("No video source"));
    }

    // --- stream passwords in the keyring ------------------------------------------------------

    void typedPasswordGoesToTheKeyring()
    {
        const int widgetId = 9000 + int(QDateTime::currentMSecsSinceEpoch() % 1000);
        VideoSourceConfig config;
        VideoStreamPassword keeper;
        keeper.setConfig(&config);
        keeper.setWidgetId(widgetId);
        QSignalSpy editedMaps(&config, &VideoSourceConfig::edited);
        config.applyEdit(VideoSourceConfig::Url, "rtsp://cam:pa55@127.0.0.1:8554/live", "", true);
        QCOMPARE(editedMaps.count(), 1);
        QVERIFY(!editedMaps.at(0).at(0).toMap().value("url").toString().contains("pa55"));

        // The keyring holds it; a new widget that loads the stored map reads it back.
        QTRY_VERIFY_WITH_TIMEOUT(readKeyring(VideoStreamPassword::keyringKey(widgetId)).value.has_value(), 20000);
        const QJsonObject entry =
                QJsonDocument::fromJson(readKeyring(VideoStreamPassword::keyringKey(widgetId)).value->toUtf8()).object();
        QCOMPARE(entry.value("password").toString(), QStringLiteral("pa55"));
        QCOMPARE(entry.value("account").toString(), QStringLiteral("rtsp://cam@127.0.0.1:8554"));
        QTRY_COMPARE_WITH_TIMEOUT(keyringLabel(VideoStreamPassword::keyringKey(widgetId)),
                                  QStringLiteral("Tandemix: video stream widget %1 (rtsp://cam@127.0.0.1:8554)").arg(widgetId),
                                  20000);

        // An entry under the same id never goes to another server.
        VideoSourceConfig stranger;
        VideoStreamPassword strangerKeeper;
        strangerKeeper.setConfig(&stranger);
        strangerKeeper.setWidgetId(widgetId);
        stranger.setSettings(settingsMap("url", "rtsp://cam@127.0.0.9:8554/live", "", true));
        QTRY_VERIFY_WITH_TIMEOUT(!strangerKeeper.isBusy(), 20000);
        QCOMPARE(stranger.playbackUrl().password(), QString());

        VideoSourceConfig reloaded;
        VideoStreamPassword readBack;
        readBack.setConfig(&reloaded);
        readBack.setWidgetId(widgetId);
        reloaded.setSettings(editedMaps.at(0).at(0).toMap());
        QVERIFY(readBack.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!readBack.isBusy(), 20000);
        QCOMPARE(reloaded.playbackUrl().password(), QStringLiteral("pa55"));
        QCOMPARE(readBack.errorText(), QString());

        // Changing to an address without user information removes the entry.
        config.applyEdit(VideoSourceConfig::Url, "rtsp://127.0.0.1:8554/live", "", true);
        QTRY_VERIFY_WITH_TIMEOUT(!readKeyring(VideoStreamPassword::keyringKey(widgetId)).value.has_value(), 20000);
    }

    void storedPasswordMovesToTheKeyringOnLoad()
    {
        const int widgetId = 8000 + int(QDateTime::currentMSecsSinceEpoch() % 1000);
        VideoSourceConfig config;
        VideoStreamPassword keeper;
        keeper.setConfig(&config);
        QSignalSpy toStore(&keeper, &VideoStreamPassword::settingsToStore);
        // The map arrives before the widget id: the move waits for it.
        config.setSettings(settingsMap("url", "http://viewer:hunter2@127.0.0.1/x", "", true));
        QCOMPARE(config.playbackUrl().password(), QStringLiteral("hunter2"));
        keeper.setWidgetId(widgetId);
        QTRY_COMPARE_WITH_TIMEOUT(toStore.count(), 1, 20000);
        QCOMPARE(toStore.at(0).at(0).toMap().value("url").toString(), QStringLiteral("http://viewer@127.0.0.1/x"));
        QCOMPARE(keeper.errorText(), QString());
    }

    void failedKeyringWriteIsShownAndNothingStoredInTheClear()
    {
        FakeSecretStore store;
        store.failures.insert(VideoStreamPassword::keyringKey(5), "The keyring is locked");
        VideoSourceConfig config;
        VideoStreamPassword keeper(&store);
        keeper.setConfig(&config);
        keeper.setWidgetId(5);
        QSignalSpy editedMaps(&config, &VideoSourceConfig::edited);
        QSignalSpy toStore(&keeper, &VideoStreamPassword::settingsToStore);

        config.applyEdit(VideoSourceConfig::Url, "rtsp://cam:pa55@127.0.0.1/live", "", true);
        QTRY_COMPARE(keeper.errorText(),
                     QStringLiteral("The stream password could not be stored in the keyring: The keyring is locked"));
        QVERIFY(!editedMaps.at(0).at(0).toMap().value("url").toString().contains("pa55"));

        // A stored password that cannot be moved stays where it is: the stored map is not rewritten.
        VideoSourceConfig loaded;
        VideoStreamPassword loadKeeper(&store);
        QSignalSpy loadStore(&loadKeeper, &VideoStreamPassword::settingsToStore);
        loadKeeper.setConfig(&loaded);
        loadKeeper.setWidgetId(5);
        loaded.setSettings(settingsMap("url", "rtsp://cam:pa55@127.0.0.1/live", "", true));
        QTRY_VERIFY(!loadKeeper.errorText().isEmpty());
        QCOMPARE(loadStore.count(), 0);
    }
};

QTEST_MAIN(VideoTest)
#include "tst_video.moc"
