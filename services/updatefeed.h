#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Judging a signed update feed: the payload must be signed with the maker's ed25519 key and be
// about this program, platform, architecture and channel, and recent.
namespace Update {

enum class FeedOutcome : int {
    Available = 0,
    NotNewer = 1,
    BadSignature = 2,
    Malformed = 3,
    WrongPlatform = 4,
    Stale = 5,
};

struct FeedContext
{
    QByteArray publicKeyHex;
    QString currentVersion;
    QString platform;
    QString arch;
    QString channel;
    bool includePrereleases = false;
    qint64 nowSecs = 0;
    qint64 lastServerTime = 0;
    QUrl defaultDownloadPage;
};

struct FeedEvaluation
{
    FeedOutcome outcome = FeedOutcome::Malformed;
    qint64 serverTime = 0;
    QUrl downloadPageUrl;
    QString version;
    QUrl downloadUrl;
    bool isPrerelease = false;
};

/// Allowed distance between the feed's time and the client's clock, in seconds.
inline constexpr qint64 MaxClockSkewSecs = 86400;

bool verifyDetachedSignature(const QByteArray &payload, const QByteArray &signatureHex, const QByteArray &publicKeyHex);
/// A 64-character hexadecimal text that decodes to 32 bytes.
bool isWellFormedPublicKey(const QByteArray &publicKeyHex);
bool isHttpsUrlWithHost(const QUrl &url);
FeedEvaluation evaluateFeed(const QByteArray &payload, const QByteArray &signatureHex, const FeedContext &context);

} // namespace Update
