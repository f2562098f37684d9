#pragma once

#include <QMediaPlayer>
#include <QString>
#include <QUrl>

#include <optional>

// Why a stream or file could not be played, in one plain sentence for the user. The media back end
// (GStreamer) speaks of its own pipeline: a closed port reads "Internal data stream error", and the
// errors that follow the first one name consequences rather than the cause.
namespace VideoFailure {

enum class Kind {
    Unknown, // the back end's text names no cause
    CannotConnect,
    InvalidAddress,
    NotFound,
    NotAVideo,
    AuthenticationFailed,
};

/// The cause that the first error of a playback attempt plainly names; Unknown when it names none.
Kind fromPlayerError(QMediaPlayer::Error error, const QString &technicalText, const QUrl &address);

/// Host and port that a stream address connects to over TCP, to find out whether an Unknown
/// failure is an unreachable source; nothing for files and for addresses of other transports.
struct Endpoint
{
    QString host;
    quint16 port = 0;
};
std::optional<Endpoint> tcpEndpoint(const QUrl &address);

/// The sentence the user reads for a failure of the address.
QString sentence(Kind kind, const QUrl &address);

} // namespace VideoFailure
