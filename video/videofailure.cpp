/*
 * Turns a media player's error code, message and address into a Kind, and a Kind into the
 * translated sentence for the user. fromPlayerError looks at the address first, then at the error
 * code, then for phrases in the message, and the first match wins. tcpEndpoint serves the Unknown
 * case by naming a host and port to try. One scheme table feeds both functions, and no result is
 * kept between calls.
 */
#include "video/videofailure.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

namespace VideoFailure {

namespace {

// Looks the text up under the context of VideoStreamController, so translations of these sentences
// must be filed under that name.
QString tr(const char *text)
{
    return QCoreApplication::translate("VideoStreamController", text);
}

bool containsAny(const QString &text, const QStringList &parts)
{
    for (const QString &part : parts) {
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The well-known ports of the stream schemes that run over TCP.
const QHash<QString, quint16> &tcpSchemes()
{
    static const QHash<QString, quint16> ports{
            {QStringLiteral("http"), 80},   {QStringLiteral("https"), 443}, {QStringLiteral("rtsp"), 554},
            {QStringLiteral("rtspt"), 554}, {QStringLiteral("rtsps"), 322}, {QStringLiteral("rtmp"), 1935},
            {QStringLiteral("rtmps"), 443},
    };
    return ports;
}

} // namespace

Kind fromPlayerError(QMediaPlayer::Error error, const QString &technicalText, const QUrl &address)
{
    if (!address.isLocalFile() && tcpSchemes().contains(address.scheme()) && address.host().isEmpty())
        return Kind::InvalidAddress;
    switch (error) {
    case QMediaPlayer::FormatError:
        return Kind::NotAVideo;
    case QMediaPlayer::AccessDeniedError:
        return Kind::AuthenticationFailed;
    case QMediaPlayer::NetworkError:
        return Kind::CannotConnect;
    default:
        break;
    }
    // GStreamer reports nearly everything as a resource error; its message is all there is to go by.
    if (containsAny(technicalText, {QStringLiteral("unauthorized"), QStringLiteral("forbidden"),
                                    QStringLiteral("authenticat"), QStringLiteral("not authorized")}))
        return Kind::AuthenticationFailed;
    // These phrases must be tested before the plain "not found" below: "Host not found" contains
    // both and would otherwise end as NotFound.
    if (containsAny(technicalText, {QStringLiteral("could not establish connection"), QStringLiteral("could not resolve"),
                                    QStringLiteral("host not found"), QStringLiteral("connection refused"),
                                    QStringLiteral("could not connect")}))
        return Kind::CannotConnect;
    if (containsAny(technicalText, {QStringLiteral("not found"), QStringLiteral("no such file")}))
        return Kind::NotFound;
    if (containsAny(technicalText, {QStringLiteral("could not determine type of stream"),
                                    QStringLiteral("missing a plug-in"), QStringLiteral("no decoder"),
                                    QStringLiteral("cannot play stream of type")}))
        return Kind::NotAVideo;
    if (containsAny(technicalText, {QStringLiteral("no uri handler"), QStringLiteral("error parsing url"),
                                    QStringLiteral("invalid uri")}))
        return Kind::InvalidAddress;
    return Kind::Unknown;
}

std::optional<Endpoint> tcpEndpoint(const QUrl &address)
{
    const auto known = tcpSchemes().constFind(address.scheme());
    if (known == tcpSchemes().constEnd() || address.host().isEmpty())
        return std::nullopt;
    return Endpoint{address.host(), quint16(address.port(*known))};
}

QString sentence(Kind kind, const QUrl &address)
{
    switch (kind) {
    case Kind::CannotConnect:
        return tr("Cannot connect to %1.").arg(address.adjusted(QUrl::RemoveUserInfo).authority());
    case Kind::InvalidAddress:
        return tr("This address cannot be used: check how it is written.");
    case Kind::NotFound:
        return tr("The video was not found at this address.");
    case Kind::NotAVideo:
        return tr("This address does not lead to a video, or its format is not supported.");
    case Kind::AuthenticationFailed:
        return tr("Authentication failed: check the user name and password.");
    case Kind::Unknown:
        break;
    }
    return tr("The video cannot be played.");
}

} // namespace VideoFailure
