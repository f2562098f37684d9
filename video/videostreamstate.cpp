/*
 * Turns a snapshot of the stream's inputs into what is shown: a state, a status text and whether
 * the source is live. evaluate() takes the state from stateOf(), picks the text that fits it and
 * adds the answer of isLive(). Nothing is kept between calls, so everything the result depends on,
 * apart from the translation, has to be in the snapshot.
 */
#include "video/videostreamcontroller.h"

namespace {

// The first matching check wins, so their order is the priority: an unavailable reason gives Error
// even for an inactive stream.
VideoStreamController::State stateOf(const VideoStreamController::Snapshot &s)
{
    using C = VideoStreamController;
    if (!s.unavailableReason.isEmpty())
        return C::Error;
    if (!s.active || !s.hasConfig || !s.configured)
        return C::Idle;
    if (s.cameraMode) {
        if (!s.errorText.isEmpty())
            return C::Error;
        // Tested before cameraError, so an absent camera with that flag set is still Idle, or
        // Connecting while the permission is pending.
        if (!s.cameraPresent)
            return s.permissionPending ? C::Connecting : C::Idle;
        if (s.cameraError)
            return C::Error;
        return s.cameraActive ? C::Playing : C::Connecting;
    }
    if (!s.playerHasSource)
        return C::Idle;
    // While the cause of a failure is found out, the stream still counts as connecting.
    if (s.diagnosingFailure)
        return C::Connecting;
    if (s.playerError)
        return C::Error;
    // There is no default, so a compiler can warn when the enumeration gains a value; NoMedia and
    // unlisted values end as Idle.
    switch (s.mediaStatus) {
    case QMediaPlayer::LoadingMedia:
    case QMediaPlayer::LoadedMedia:
        return C::Connecting;
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return C::Buffering;
    case QMediaPlayer::BufferedMedia:
        return C::Playing;
    case QMediaPlayer::EndOfMedia:
        return C::Ended;
    case QMediaPlayer::InvalidMedia:
        return C::Error;
    case QMediaPlayer::NoMedia:
        break;
    }
    return C::Idle;
}

bool isLive(const VideoStreamController::Snapshot &s)
{
    if (s.cameraMode)
        return s.cameraPresent && s.cameraActive;
    // A stalled or buffering stream still counts as delivering, so a short stall does not end the
    // live mark; a seekable source is not live even when fully buffered.
    const bool delivering = s.mediaStatus == QMediaPlayer::StalledMedia || s.mediaStatus == QMediaPlayer::BufferingMedia
                            || s.mediaStatus == QMediaPlayer::BufferedMedia;
    return s.playerHasSource && s.hasVideo && !s.seekable && delivering;
}

} // namespace

VideoStreamController::Outcome VideoStreamController::evaluate(const Snapshot &s)
{
    Outcome outcome;
    outcome.state = stateOf(s);
    switch (outcome.state) {
    case Idle:
        outcome.statusText = s.hasConfig && s.configured ? tr("Stopped") : tr("No video source");
        break;
    case Connecting:
        outcome.statusText = s.cameraMode ? tr("Starting camera...") : tr("Connecting...");
        break;
    case Buffering:
        outcome.statusText = tr("Buffering...");
        break;
    case Playing:
        break;
    case Ended:
        outcome.statusText = tr("Playback finished");
        break;
    // The texts follow the priority of stateOf(). In player mode errorText does not cause the
    // Error state, but once there it is preferred to playerFailure.
    case Error: {
        if (!s.unavailableReason.isEmpty()) {
            outcome.statusText = s.unavailableReason;
            break;
        }
        if (!s.errorText.isEmpty()) {
            outcome.statusText = s.errorText;
            break;
        }
        if (!s.cameraMode) {
            outcome.statusText = s.playerFailure.isEmpty() ? tr("The video cannot be played.") : s.playerFailure;
            break;
        }
        const QString reason = s.cameraPresent ? s.cameraErrorString : QString();
        outcome.statusText = reason.isEmpty() ? tr("Video error") : tr("Video error: %1").arg(reason);
        break;
    }
    }
    outcome.liveSource = isLive(s);
    return outcome;
}
