/*
 * Decides whether a signed feed offers a newer release than the running version. evaluateFeed()
 * passes the payload through checks in a fixed order, signature first, then kind, platform, time
 * and release, and returns at the first that settles the outcome. The result starts as Malformed,
 * so a return that sets no outcome reports that. Fields filled in before such a return, such as
 * the server time, stay in the result.
 */
#include "services/updatefeed.h"

#include "services/semver.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

#include <cmath>

namespace Update {

namespace {

bool decodeHex(const QByteArray &hex, unsigned char *out, size_t expectedLength)
{
    size_t length = 0;
    const char *end = nullptr;
    // With no characters to ignore, decoding stops at the first one that is not a hex digit, and
    // the end pointer shows it. A 32 byte key needs 64 digits: 62 decode without error but give 31
    // bytes, which the length check refuses.
    if (sodium_hex2bin(out, expectedLength, hex.constData(), size_t(hex.size()), nullptr, &length, &end) != 0)
        return false;
    return end == hex.constData() + hex.size() && length == expectedLength;
}

qint64 serverTimeOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double seconds = value.toDouble();
        // The bound lies below the qint64 limit of about 9.22e18, because converting a double
        // outside the range is undefined. Fractions are cut off, and 0 stands for unusable.
        return std::isfinite(seconds) && std::abs(seconds) < 9.0e18 ? qint64(seconds) : 0;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        return ok ? number : 0;
    }
    return 0;
}

} // namespace

bool verifyDetachedSignature(const QByteArray &payload, const QByteArray &signatureHex, const QByteArray &publicKeyHex)
{
    // Calling this again is fine: sodium_init() gives 1 when it has already run, and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    unsigned char signature[crypto_sign_BYTES];
    if (!decodeHex(publicKeyHex, key, sizeof key) || !decodeHex(signatureHex, signature, sizeof signature))
        return false;
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char *>(payload.constData()),
                                       size_t(payload.size()), key)
            == 0;
}

bool isWellFormedPublicKey(const QByteArray &publicKeyHex)
{
    if (sodium_init() < 0)
        return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    return decodeHex(publicKeyHex, key, sizeof key);
}

bool isHttpsUrlWithHost(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, so the plain comparison also accepts one typed in
    // capitals.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host(QUrl::FullyDecoded).isEmpty();
}

FeedEvaluation evaluateFeed(const QByteArray &payload, const QByteArray &signatureHex, const FeedContext &context)
{
    FeedEvaluation evaluation;
    // The signature covers the exact bytes received, so it is checked before anything in them is
    // parsed.
    if (payload.isEmpty() || signatureHex.isEmpty()
        || !verifyDetachedSignature(payload, signatureHex, context.publicKeyHex)) {
        evaluation.outcome = FeedOutcome::BadSignature;
        return evaluation;
    }
    // A payload that is not a JSON object gives an empty one, which fails the kind check and stays
    // Malformed.
    const QJsonObject feed = QJsonDocument::fromJson(payload).object();
    if (feed.value(QStringLiteral("kind")).toString() != QLatin1String("app-update"))
        return evaluation;
    // A feed answers one request: for another platform, architecture or channel it is not ours.
    if (feed.value(QStringLiteral("platform")).toString() != context.platform
        || feed.value(QStringLiteral("arch")).toString() != context.arch
        || feed.value(QStringLiteral("channel")).toString() != context.channel) {
        evaluation.outcome = FeedOutcome::WrongPlatform;
        return evaluation;
    }
    evaluation.serverTime = serverTimeOf(feed.value(QStringLiteral("server_time")));
    if (evaluation.serverTime <= 0)
        return evaluation;
    // With the clock at 1000000, a feed time of 913600 is just recent enough and 913599 is stale.
    // A time equal to lastServerTime passes; an earlier one does not.
    if (qAbs(context.nowSecs - evaluation.serverTime) > MaxClockSkewSecs
        || evaluation.serverTime < context.lastServerTime) {
        evaluation.outcome = FeedOutcome::Stale;
        return evaluation;
    }
    const QUrl page(feed.value(QStringLiteral("download_page_url")).toString());
    // Set before the release is looked at, so a NotNewer result carries a page too.
    evaluation.downloadPageUrl = isHttpsUrlWithHost(page) ? page : context.defaultDownloadPage;

    const QJsonValue release = feed.value(QStringLiteral("release"));
    // No release, or null, is a valid answer that nothing is on offer; another type that is not an
    // object is malformed.
    if (release.isUndefined() || release.isNull()) {
        evaluation.outcome = FeedOutcome::NotNewer;
        return evaluation;
    }
    if (!release.isObject())
        return evaluation;
    const QJsonObject releaseObject = release.toObject();
    const QString versionText = releaseObject.value(QStringLiteral("version")).toString();
    const SemVer offered = SemVer::parse(versionText);
    const QUrl downloadUrl(releaseObject.value(QStringLiteral("download_url")).toString());
    if (!offered.valid || !isHttpsUrlWithHost(downloadUrl))
        return evaluation;

    // Either sign is enough: 2.0.0-beta.1 counts as a prerelease even when the flag is missing or
    // false.
    const bool prerelease = releaseObject.value(QStringLiteral("is_prerelease")).toBool(false) == true
            || !offered.prerelease.isEmpty();
    if (prerelease && !context.includePrereleases) {
        evaluation.outcome = FeedOutcome::NotNewer;
        return evaluation;
    }
    // The same version is not newer. Version and download URL are filled in only here, so they
    // stay empty for the other outcomes.
    if (SemVer::compare(offered, SemVer::parse(context.currentVersion)) > 0) {
        evaluation.outcome = FeedOutcome::Available;
        evaluation.version = versionText;
        evaluation.downloadUrl = downloadUrl;
        evaluation.isPrerelease = prerelease;
    } else {
        evaluation.outcome = FeedOutcome::NotNewer;
    }
    return evaluation;
}

} // namespace Update
