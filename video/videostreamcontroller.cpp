/*
 * Drives one media player and one camera session from the current config, sink and active flag. A
 * changed config or active flag leads to applySource, which picks the mode, routes the sink, stops
 * the side not in use and starts the other. Player errors go to onPlayerError, which settles on a
 * sentence directly or after a socket probe. Source changes and device reports end in
 * refreshState, which evaluates a snapshot and emits signals for the differences. The player,
 * audio output and session exist together or not at all.
 */
#include "video/videostreamcontroller.h"

#include "video/mediabackendcheck.h"
#include "video/videourl.h"

#include <QAudioOutput>
#include <QDebug>
#include <QMediaCaptureSession>
#include <QMetaObject>
#include <QTcpSocket>
#include <QTimer>

namespace {

// How long the connection attempt that looks for the cause of a failure may take.
constexpr int ProbeTimeoutMs = 5000;

} // namespace

VideoStreamController::VideoStreamController(QObject *parent)
    : VideoStreamController(new SystemVideoDevices, new CameraPermissionGate, parent)
{
    // Ownership is taken here because the other constructor leaves it with its caller. As
    // children, both are deleted after the destructor body, which still uses m_devices.
    m_devices->setParent(this);
    m_permissions->setParent(this);
}

VideoStreamController::VideoStreamController(VideoDeviceSource *devices, CameraPermissionGate *permissions,
                                             QObject *parent)
    : QObject(parent)
    , m_devices(devices)
    , m_permissions(permissions)
    , m_unavailableReason(MediaBackendCheck::unavailableReason())
{
    connect(m_devices, &VideoDeviceSource::videoInputsChanged, this, &VideoStreamController::onVideoInputsChanged);
    // Where the back-end lacks what its player needs, making one would end the process: nothing of
    // video is made, and the status says what is missing.
    if (!m_unavailableReason.isEmpty()) {
        refreshState();
        return;
    }
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    m_captureSession = new QMediaCaptureSession(this);
    // The player takes its audio output with the first address it opens (attachAudioOutput): given
    // here, the player looked for a sound device at once, trying each sound system in turn where none
    // answers, and held the window for every video widget made, also one without a source.
    m_audioOutput->setMuted(true);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &VideoStreamController::refreshState);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &VideoStreamController::refreshState);
    connect(m_player, &QMediaPlayer::seekableChanged, this, &VideoStreamController::refreshState);
    // The live flag reads hasVideo, which can arrive after the media status it belongs to.
    connect(m_player, &QMediaPlayer::hasVideoChanged, this, &VideoStreamController::refreshState);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &VideoStreamController::onPlayerError);

    refreshState();
}

VideoStreamController::~VideoStreamController()
{
    // Stopping reports back synchronously; nothing of a controller being destroyed may answer.
    disconnect(m_devices, nullptr, this, nullptr);
    forgetFailure();
    if (!m_player)
        return;
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->setVideoSink(nullptr);
    m_captureSession->setVideoSink(nullptr);
    if (m_camera) {
        m_camera->setActive(false);
        m_camera->attach(nullptr);
    }
}

void VideoStreamController::setConfig(VideoSourceConfig *config)
{
    if (config == m_config.data())
        return;
    if (m_config)
        disconnect(m_config, nullptr, this, nullptr);
    m_config = config;
    if (m_config) {
        // The address and its password both reach the player through the playback address.
        connect(m_config, &VideoSourceConfig::playbackUrlChanged, this, &VideoStreamController::applySource);
        connect(m_config, &VideoSourceConfig::mutedChanged, this, &VideoStreamController::updateMute);
        // By the time destroyed is emitted, m_config already reads null, so applySource takes its
        // stopping branch.
        connect(m_config, &QObject::destroyed, this, &VideoStreamController::applySource);
        connect(m_config, &VideoSourceConfig::settingsChanged, this, &VideoStreamController::queueApply);
    }
    emit configChanged();
    // Mute is set first, so that a source started by applySource does not sound with the previous
    // setting.
    updateMute();
    applySource();
}

void VideoStreamController::setVideoSink(QVideoSink *videoSink)
{
    if (videoSink == m_videoSink.data())
        return;
    m_videoSink = videoSink;
    routeSink();
    emit videoSinkChanged();
}

void VideoStreamController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    applySource();
}

void VideoStreamController::updateMute()
{
    if (m_audioOutput)
        m_audioOutput->setMuted(m_config ? m_config->isMuted() : true);
}

void VideoStreamController::queueApply()
{
    // One applyEdit can emit settingsChanged up to four times; the flag folds these into one
    // applySource, run from the event loop when all values are in place. A mute edit lands here
    // too, so applySource must leave a running source alone.
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the call, so a change made while applySource runs queues another
                // round.
                m_applyQueued = false;
                applySource();
            },
            Qt::QueuedConnection);
}

void VideoStreamController::applySource()
{
    m_errorText.clear();
    m_cameraMode = m_config && m_config->sourceType() == VideoSourceConfig::LocalCamera;
    routeSink();
    if (!m_player) {
        refreshState();
        return;
    }
    if (m_active && m_config) {
        if (m_cameraMode) {
            stopPlayer();
            startCamera();
        } else {
            stopCamera();
            const QUrl address = m_config->playbackUrl();
            if (address.isEmpty()) {
                stopPlayer();
            } else if (!playerKeepsSource(address)) {
                // A playing stream is left alone. Any other one is opened anew: for the address it
                // already holds, setSource only stops the player, and play then reports buffered
                // media without opening anything, so a failed stream would read as playing.
                forgetFailure();
                attachAudioOutput();
                if (m_player->source() == address)
                    m_player->setSource(QUrl());
                m_player->setSource(address);
                m_player->play();
            }
        }
    } else {
        stopPlayer();
        stopCamera();
    }
    refreshState();
}

bool VideoStreamController::playerKeepsSource(const QUrl &address) const
{
    if (m_player->source() != address || m_player->playbackState() != QMediaPlayer::PlayingState)
        return false;
    // PlayingState alone is not enough: with NoMedia, EndOfMedia or InvalidMedia the answer is
    // false, and applySource opens the address again.
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        return true;
    default:
        return false;
    }
}

void VideoStreamController::routeSink()
{
    if (!m_player)
        return;
    if (m_cameraMode) {
        // The sink leaves the unused side before the other side receives it, so that the two do
        // not feed it together.
        m_player->setVideoSink(nullptr);
        m_captureSession->setVideoSink(m_videoSink.data());
    } else {
        m_captureSession->setVideoSink(nullptr);
        m_player->setVideoSink(m_videoSink.data());
    }
}

void VideoStreamController::attachAudioOutput()
{
    if (m_player->audioOutput() != m_audioOutput)
        m_player->setAudioOutput(m_audioOutput);
}

void VideoStreamController::stopPlayer()
{
    forgetFailure();
    m_player->stop();
    m_player->setSource(QUrl());
}

void VideoStreamController::onPlayerError(QMediaPlayer::Error error, const QString &errorString)
{
    if (error == QMediaPlayer::NoError || m_playerFailed) {
        refreshState();
        return;
    }
    m_playerFailed = true;
    // Kept apart from the player's source because the sentence may be built seconds later, when
    // the probe answers.
    m_failedSource = m_player->source();
    // The technical text goes to the log once per attempt, without the address's user information.
    qWarning().noquote() << "VideoStreamController - cannot play" << VideoUrl::redacted(m_failedSource) << ":"
                         << VideoUrl::redactText(errorString, m_config ? m_config->password() : QString());
    const VideoFailure::Kind kind = VideoFailure::fromPlayerError(error, errorString, m_failedSource);
    const std::optional<VideoFailure::Endpoint> endpoint = VideoFailure::tcpEndpoint(m_failedSource);
    if (kind == VideoFailure::Kind::Unknown && endpoint)
        probeEndpoint(*endpoint);
    else
        settleFailure(kind);
}

void VideoStreamController::probeEndpoint(const VideoFailure::Endpoint &endpoint)
{
    auto *probe = new QTcpSocket(this);
    m_probe = probe;
    const auto conclude = [this, probe](VideoFailure::Kind kind) {
        // The timeout and the socket's signals share this lambda. The first to arrive clears
        // m_probe through dropProbe, so a later one, or one from a replaced probe, stops here.
        if (m_probe != probe)
            return;
        dropProbe();
        settleFailure(kind);
    };
    // A host that accepts the connection is reachable, so the cause stays Unknown and the general
    // sentence is used.
    connect(probe, &QTcpSocket::connected, this, [conclude] { conclude(VideoFailure::Kind::Unknown); });
    connect(probe, &QTcpSocket::errorOccurred, this, [conclude] { conclude(VideoFailure::Kind::CannotConnect); });
    // The probe is the timer's context, so deleting the probe cancels the timeout.
    QTimer::singleShot(ProbeTimeoutMs, probe, [conclude] { conclude(VideoFailure::Kind::CannotConnect); });
    probe->connectToHost(endpoint.host, endpoint.port);
    refreshState();
}

void VideoStreamController::settleFailure(VideoFailure::Kind kind)
{
    m_playerFailure = VideoFailure::sentence(kind, m_failedSource);
    refreshState();
}

void VideoStreamController::forgetFailure()
{
    m_playerFailed = false;
    m_playerFailure.clear();
    m_failedSource.clear();
    // A probe still running belongs to the old attempt; its late answer would put a failure text
    // on the next source.
    dropProbe();
}

void VideoStreamController::dropProbe()
{
    QTcpSocket *probe = m_probe.data();
    if (!probe)
        return;
    // The pointer is cleared and the signals are cut before abort, so nothing the socket reports
    // while closing is taken for an answer. deleteLater is needed because conclude can run inside
    // one of the socket's own signals.
    m_probe = nullptr;
    probe->disconnect(this);
    probe->abort();
    probe->deleteLater();
}

void VideoStreamController::stopCamera()
{
    if (!m_camera)
        return;
    VideoCamera *camera = m_camera;
    // Cleared first, because setActive(false) can emit activeChanged, and the refreshState it
    // triggers must then see no camera. The object is deleted later so that a signal still being
    // delivered can finish.
    m_camera = nullptr;
    camera->setActive(false);
    camera->attach(nullptr);
    camera->deleteLater();
}

QByteArray VideoStreamController::chosenCameraId() const
{
    if (!m_config || m_config->cameraId().isEmpty())
        return m_devices->defaultVideoInput().id;
    const QByteArray wanted = m_config->cameraId().toUtf8();
    const QList<VideoDeviceEntry> inputs = m_devices->videoInputs();
    for (const VideoDeviceEntry &entry : inputs) {
        if (entry.id == wanted)
            return entry.id;
    }
    // A stored camera that is not present does not fall back to the default one.
    return {};
}

void VideoStreamController::startCamera()
{
    const QByteArray deviceId = chosenCameraId();
    // A running camera of the chosen device is left alone: an unrelated edit does not restart it.
    if (m_camera && !deviceId.isEmpty() && m_camera->deviceId() == deviceId && !m_camera->hasError())
        return;
    // The old camera is let go before device and permission are checked, so a refusal or a pending
    // question leaves none running.
    stopCamera();
    if (deviceId.isEmpty()) {
        m_errorText = tr("Camera not available");
        return;
    }
    switch (m_permissions->check()) {
    case CameraPermissionGate::Status::Granted:
        createCamera(deviceId);
        return;
    case CameraPermissionGate::Status::Denied:
        m_errorText = tr("Camera access denied. Allow it in your system privacy settings.");
        return;
    case CameraPermissionGate::Status::Undetermined:
        break;
    }
    // No second request is made while one waits. A grant runs applySource, which reads the config
    // afresh and so opens the camera chosen by then, not the one that first asked.
    if (m_permissionPending)
        return;
    // Set before the request, so that an answer given within the call can still clear it.
    m_permissionPending = true;
    m_permissions->request(this, [this](CameraPermissionGate::Status status) {
        m_permissionPending = false;
        if (status == CameraPermissionGate::Status::Granted) {
            applySource();
            return;
        }
        m_errorText = tr("Camera access denied");
        refreshState();
    });
}

void VideoStreamController::createCamera(const QByteArray &deviceId)
{
    m_camera = m_devices->openCamera(deviceId, this);
    if (!m_camera) {
        m_errorText = tr("Camera not available");
        return;
    }
    connect(m_camera, &VideoCamera::activeChanged, this, &VideoStreamController::refreshState);
    connect(m_camera, &VideoCamera::errorOccurred, this, &VideoStreamController::refreshState);
    // The signals are connected and the session is joined before activation, so that the camera's
    // first report reaches refreshState.
    m_camera->attach(m_captureSession);
    m_camera->setActive(true);
}

void VideoStreamController::onVideoInputsChanged()
{
    if (!m_active || !m_cameraMode || !m_config)
        return;
    const QByteArray deviceId = chosenCameraId();
    // An earlier failure forces a new attempt. Example: a stored camera is unplugged, so the
    // chosen id is empty and the text becomes "Camera not available"; plugging it in again changes
    // the list, and applySource opens it.
    const bool faulty = !m_errorText.isEmpty() || (m_camera && m_camera->hasError());
    if (m_camera && !deviceId.isEmpty() && m_camera->deviceId() == deviceId && !faulty)
        return;
    applySource();
}

VideoStreamController::Snapshot VideoStreamController::snapshot() const
{
    Snapshot s;
    s.active = m_active;
    s.hasConfig = !m_config.isNull();
    s.configured = m_config && m_config->isConfigured();
    s.cameraMode = m_cameraMode;
    s.permissionPending = m_permissionPending;
    s.errorText = m_errorText;
    s.cameraPresent = m_camera != nullptr;
    if (m_camera) {
        s.cameraActive = m_camera->isActive();
        s.cameraError = m_camera->hasError();
        s.cameraErrorString = m_camera->errorString();
    }
    s.unavailableReason = m_unavailableReason;
    s.playerFailure = m_playerFailure;
    s.diagnosingFailure = !m_probe.isNull();
    // Without a player these fields keep their defaults, and unavailableReason carries the cause.
    if (m_player) {
        s.playerHasSource = !m_player->source().isEmpty();
        s.playerError = m_player->error() != QMediaPlayer::NoError;
        s.mediaStatus = m_player->mediaStatus();
        s.hasVideo = m_player->hasVideo();
        s.seekable = m_player->isSeekable();
    }
    return s;
}

void VideoStreamController::refreshState()
{
    const Outcome outcome = evaluate(snapshot());
    const bool stateDiffers = outcome.state != m_state;
    const bool textDiffers = outcome.statusText != m_statusText;
    const bool liveDiffers = outcome.liveSource != m_liveSource;
    // All three values are stored before the first signal, so a slot that reads a different one of
    // them does not get an outdated value.
    m_state = outcome.state;
    m_statusText = outcome.statusText;
    m_liveSource = outcome.liveSource;
    if (stateDiffers)
        emit stateChanged();
    if (textDiffers)
        emit statusTextChanged();
    if (liveDiffers)
        emit liveSourceChanged();
}
