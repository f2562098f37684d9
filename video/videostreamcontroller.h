#pragma once

#include "video/camerapermissiongate.h"
#include "video/videodevicesource.h"
#include "video/videofailure.h"
#include "video/videosourceconfig.h"

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QVideoSink>

class QAudioOutput;
class QMediaCaptureSession;
class QTcpSocket;

// Plays what a VideoSourceConfig describes into a QVideoSink: an address through a QMediaPlayer,
// a camera through a QMediaCaptureSession once the camera permission is held. What the player or
// camera reports is folded into a state, a status text for the user and a live flag. A stream that
// fails is described in one plain sentence; where the back end's words name no cause, one connection
// attempt to the stream's host tells an unreachable source apart. It never retries on its own.
class VideoStreamController : public QObject
{
    Q_OBJECT
    // Not owned; reads as null once that object is destroyed.
    Q_PROPERTY(VideoSourceConfig *config READ config WRITE setConfig NOTIFY configChanged)
    // Not owned; reads as null once that object is destroyed.
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    // Whether the source is played at all (the widget binds its visibility).
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // Connecting or buffering.
    Q_PROPERTY(bool busy READ isBusy NOTIFY stateChanged)
    // A running camera, or a stream that cannot be sought while it delivers pictures.
    Q_PROPERTY(bool liveSource READ isLiveSource NOTIFY liveSourceChanged)
    // Whether video can play on this computer at all; where it cannot, no player, camera session or
    // video sink is to be made, and the state is Error with a status text that says what is missing.
    Q_PROPERTY(bool mediaAvailable READ isMediaAvailable CONSTANT)

public:
    enum State {
        Idle = 0,
        Connecting = 1,
        Buffering = 2,
        Playing = 3,
        Ended = 4,
        Error = 5,
    };
    Q_ENUM(State)

    // Everything the state, the status text and the live flag depend on, as the Qt objects report it.
    struct Snapshot
    {
        bool active = true;
        bool hasConfig = false;
        bool configured = false;
        bool cameraMode = false;
        bool permissionPending = false;
        QString errorText; // a camera failure the controller found itself
        bool cameraPresent = false;
        bool cameraActive = false;
        bool cameraError = false;
        QString cameraErrorString;
        // Why video cannot play on this computer at all; empty where it can.
        QString unavailableReason;
        bool playerHasSource = false;
        bool playerError = false;
        // Why the stream failed, as the user reads it; empty while no cause is known.
        QString playerFailure;
        // The cause is being found out (a connection attempt to the stream's host is under way).
        bool diagnosingFailure = false;
        QMediaPlayer::MediaStatus mediaStatus = QMediaPlayer::NoMedia;
        bool hasVideo = false;
        bool seekable = false;
    };

    struct Outcome
    {
        State state = Idle;
        QString statusText;
        bool liveSource = false;
    };

    // Plays the system's cameras with the system's permission check.
    explicit VideoStreamController(QObject *parent = nullptr);
    // Uses the given cameras and permission gate, which must outlive the controller.
    VideoStreamController(VideoDeviceSource *devices, CameraPermissionGate *permissions, QObject *parent = nullptr);
    ~VideoStreamController() override;

    // The state, status text and live flag of a snapshot; the whole rule set, free of Qt objects.
    static Outcome evaluate(const Snapshot &snapshot);

    VideoSourceConfig *config() const { return m_config; }
    void setConfig(VideoSourceConfig *config);

    QVideoSink *videoSink() const { return m_videoSink; }
    void setVideoSink(QVideoSink *videoSink);

    bool isActive() const { return m_active; }
    void setActive(bool active);

    State state() const { return m_state; }
    QString statusText() const { return m_statusText; }
    bool isBusy() const { return m_state == Connecting || m_state == Buffering; }
    bool isLiveSource() const { return m_liveSource; }
    bool isMediaAvailable() const { return m_unavailableReason.isEmpty(); }

signals:
    void configChanged();
    void videoSinkChanged();
    void activeChanged();
    void stateChanged();
    void statusTextChanged();
    void liveSourceChanged();

private:
    void applySource();
    void queueApply();
    void updateMute();
    void routeSink();
    void attachAudioOutput();
    void stopPlayer();
    void stopCamera();
    void startCamera();
    void createCamera(const QByteArray &deviceId);
    QByteArray chosenCameraId() const;
    void onVideoInputsChanged();
    bool playerKeepsSource(const QUrl &address) const;
    void onPlayerError(QMediaPlayer::Error error, const QString &errorString);
    void probeEndpoint(const VideoFailure::Endpoint &endpoint);
    void settleFailure(VideoFailure::Kind kind);
    void forgetFailure();
    void dropProbe();
    Snapshot snapshot() const;
    void refreshState();

    VideoDeviceSource *m_devices;
    CameraPermissionGate *m_permissions;
    // Why video cannot play here; the player, its audio output and the capture session exist only
    // where this is empty.
    const QString m_unavailableReason;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    QMediaCaptureSession *m_captureSession = nullptr;
    VideoCamera *m_camera = nullptr;
    QPointer<VideoSourceConfig> m_config;
    QPointer<QVideoSink> m_videoSink;
    bool m_active = true;
    bool m_cameraMode = false;
    bool m_permissionPending = false;
    bool m_applyQueued = false;
    QString m_errorText;
    // The first error of the current playback attempt decides; the ones after it are its consequences.
    bool m_playerFailed = false;
    QString m_playerFailure;
    QUrl m_failedSource;
    QPointer<QTcpSocket> m_probe;
    State m_state = Idle;
    QString m_statusText;
    bool m_liveSource = false;
};
