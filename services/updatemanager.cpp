/*
 * Fetches the update feed, hands its payload and signature to evaluateFeed and turns the outcome
 * into the state that the properties show. A check runs from startCheck through onFeedReply to
 * finish; finish alone leaves Checking, so every ending clears the same flags and emits the same
 * signals. The preferences, the skipped version and the server time of the last accepted feed are
 * kept in QSettings and outlast the process. The service address and the key are read from there
 * once, at construction.
 */
#include "services/updatemanager.h"

#include "services/deployment.h"
#include "services/networkinterface.h"
#include "services/semver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSysInfo>
#include <QUrlQuery>

namespace Update {

namespace {

const QString CheckOnStartupKey = QStringLiteral("Updates/checkOnStartup");
const QString IncludePrereleasesKey = QStringLiteral("Updates/includePrereleases");
const QString SkippedVersionKey = QStringLiteral("Updates/skippedVersion");
const QString LastServerTimeKey = QStringLiteral("Updates/lastServerTime");
const QString BaseUrlKey = QStringLiteral("Updates/baseUrl");
const QString PublicKeyKey = QStringLiteral("Updates/publicKeyHex");

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The update service must be reached over TLS; plain HTTP only to this machine (a local test service).
QUrl configuredBaseUrl()
{
    const QString fallback = QString::fromLatin1(Deployment::WebBaseUrl);
    const QString text = QSettings().value(BaseUrlKey, fallback).toString().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const bool https = url.scheme() == QLatin1String("https");
    const bool localHttp = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    // The host is tested separately because a URL can be valid without one. An empty setting also
    // ends here and yields the fallback, since value() applies its default only when the key is
    // absent.
    if (url.isValid() && !url.host().isEmpty() && (https || localHttp))
        return url;
    qWarning().noquote() << "UpdateManager: ignoring the update service address" << text
                         << "(https is required); using" << fallback;
    return QUrl(fallback);
}

// A key passed in wins over the setting, and the setting over the built-in key. A malformed key
// drops straight to the built-in one: a bad argument does not bring the setting into play.
QByteArray configuredPublicKey(const QByteArray &given)
{
    const QByteArray builtIn(Deployment::UpdatePublicKeyHex);
    const QByteArray key = !given.isEmpty() ? given : QSettings().value(PublicKeyKey, builtIn).toString().trimmed().toLatin1();
    if (isWellFormedPublicKey(key))
        return key;
    qWarning("UpdateManager: the update signing key is not 64 hexadecimal characters; using the built-in key");
    return builtIn;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Update::UpdateManager", text);
}

} // namespace

UpdateManager &UpdateManager::instance()
{
    static UpdateManager manager;
    return manager;
}

UpdateManager::UpdateManager(QObject *parent)
    : UpdateManager(new QtNetworkAdapter, QByteArray(), parent)
{
}

// The initialisers follow the order of declaration in the class: m_defaultDownloadPage has to stay
// declared before m_downloadPageUrl, which copies it.
UpdateManager::UpdateManager(NetworkInterface *network, const QByteArray &publicKeyHex, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_publicKeyHex(configuredPublicKey(publicKeyHex))
    , m_baseUrl(configuredBaseUrl())
    , m_defaultDownloadPage(Deployment::webPage("/downloads"))
    , m_downloadPageUrl(m_defaultDownloadPage)
    , m_wallClock([] { return QDateTime::currentSecsSinceEpoch(); })
{
}

UpdateManager::~UpdateManager()
{
    stop();
}

void UpdateManager::stop()
{
    // Disconnecting comes first, so that tearing down the network access cannot call onFeedReply.
    // Both pointers end up null, which lets the destructor call this again after an explicit stop.
    if (m_reply)
        m_reply->disconnect(this);
    m_reply = nullptr;
    delete m_network;
    m_network = nullptr;
}

bool UpdateManager::checkOnStartup() const
{
    return QSettings().value(CheckOnStartupKey, false).toBool();
}

void UpdateManager::setCheckOnStartup(bool enabled)
{
    if (enabled == checkOnStartup())
        return;
    QSettings().setValue(CheckOnStartupKey, enabled);
    emit checkOnStartupChanged();
}

bool UpdateManager::includePrereleases() const
{
    // Until a choice is stored, the default follows the running build: 2.0.0-beta.1 has a
    // prerelease part and gives true, 2.0.0 gives false.
    const bool runningPrerelease = !SemVer::parse(currentVersion()).prerelease.isEmpty();
    return QSettings().value(IncludePrereleasesKey, runningPrerelease).toBool();
}

void UpdateManager::setIncludePrereleases(bool include)
{
    // Compares with the effective value, default included, so choosing what already applies stores
    // nothing and emits nothing.
    if (include == includePrereleases())
        return;
    QSettings().setValue(IncludePrereleasesKey, include);
    emit includePrereleasesChanged();
}

QString UpdateManager::currentVersion() const
{
    return QCoreApplication::applicationVersion();
}

QString UpdateManager::statusText() const
{
    switch (m_state) {
    case Idle:
        return tr("Not checked yet.");
    case Checking:
        return tr("Checking for updates…");
    case UpToDate:
        return tr("Tandemix %1 is the latest version.").arg(currentVersion());
    case UpdateAvailable:
        return tr("Tandemix %1 is available.").arg(availableVersion());
    case Failed:
        return m_message;
    }
    return QString();
}

QString UpdateManager::channel() const
{
    return includePrereleases() ? QStringLiteral("beta") : QStringLiteral("stable");
}

// Path and query of the base address are replaced, so only its scheme, host and port (and user
// info, if given) count. A typical query is platform=linux&arch=x86_64&channel=stable.
QUrl UpdateManager::buildFeedUrl() const
{
    QUrl url = m_baseUrl;
    url.setPath(QStringLiteral("/api/app-update"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("linux"));
    query.addQueryItem(QStringLiteral("arch"), QSysInfo::currentCpuArchitecture());
    query.addQueryItem(QStringLiteral("channel"), channel());
    url.setQuery(query);
    return url;
}

void UpdateManager::checkOnStartupIfEnabled()
{
    if (m_startupCheckDone)
        return;
    // Set even when the setting is off: switching it on later in the same run starts no check from
    // here.
    m_startupCheckDone = true;
    if (checkOnStartup())
        startCheck(false);
}

void UpdateManager::checkNow()
{
    startCheck(true);
}

void UpdateManager::startCheck(bool userInitiated)
{
    // A request by the user joins a check already running: the flag is raised before the early
    // return, so a silent startup check then reports its result like a manual one. finish lowers
    // it again.
    m_userInitiated = m_userInitiated || userInitiated;
    if (m_state == Checking)
        return;
    m_state = Checking;
    emit stateChanged();

    // Kept for judging the reply: the user may switch prereleases on or off while the request is
    // under way, and the answer has to match what was asked.
    m_requestedArch = QSysInfo::currentCpuArchitecture();
    m_requestedChannel = channel();
    m_replyTooLarge = false;
    QNetworkRequest request(buildFeedUrl());
    request.setTransferTimeout(TransferTimeoutMs);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = m_network ? m_network->get(request) : nullptr;
    if (!reply) {
        finish(Failed, tr("Could not reach %1 to check for updates.").arg(serviceHost()));
        return;
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the bytes received are tested as well.
        // abort() makes the reply finish with an error; the flag lets onFeedReply tell this from
        // an unreachable service.
        if (received > MaxFeedBytes || total > MaxFeedBytes) {
            m_replyTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFeedReply(reply); });
}

void UpdateManager::onFeedReply(QNetworkReply *reply)
{
    // Deferred, because this runs inside the reply's own finished signal. It precedes the
    // comparison so that a reply no longer awaited is freed too.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    const QString verifyFailed =
            tr("The update information from %1 could not be verified.").arg(serviceHost());
    // Has to come before the error test, since an aborted reply also carries a network error and
    // would be reported as a failed connection.
    if (m_replyTooLarge) {
        qWarning("UpdateManager: rejected update feed, outcome %d", int(FeedOutcome::Malformed));
        finish(Failed, verifyFailed);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(Failed, tr("Could not reach %1 to check for updates.").arg(serviceHost()));
        return;
    }
    // One byte beyond the limit is enough to detect excess: 65536 bytes pass, 65537 are rejected,
    // and the rest is never read.
    const QByteArray bytes = reply->read(MaxFeedBytes + 1);
    if (bytes.size() > MaxFeedBytes) {
        qWarning("UpdateManager: rejected update feed, outcome %d", int(FeedOutcome::Malformed));
        finish(Failed, verifyFailed);
        return;
    }
    // Bytes that are not a JSON object give an empty object; payload and signature are then empty
    // strings, and evaluateFeed decides on them like on any others.
    const QJsonObject body = QJsonDocument::fromJson(bytes).object();

    FeedContext context;
    context.publicKeyHex = m_publicKeyHex;
    context.currentVersion = currentVersion();
    context.platform = QStringLiteral("linux");
    context.arch = m_requestedArch;
    context.channel = m_requestedChannel;
    context.includePrereleases = includePrereleases();
    context.nowSecs = m_wallClock();
    context.lastServerTime = QSettings().value(LastServerTimeKey, 0).toLongLong();
    context.defaultDownloadPage = m_defaultDownloadPage;

    const QByteArray signature = body.value(QStringLiteral("signature")).toString().toUtf8();
    // The payload is a string inside the JSON, so the text goes to evaluateFeed as it was sent,
    // without being parsed and written out again.
    const QByteArray payload = body.value(QStringLiteral("payload")).toString().toUtf8();
    const FeedEvaluation evaluation = evaluateFeed(payload, signature, context);

    // Each rejecting outcome returns from the switch, so a refused feed changes neither the stored
    // server time nor the download page.
    switch (evaluation.outcome) {
    case FeedOutcome::BadSignature:
    case FeedOutcome::Malformed:
    case FeedOutcome::WrongPlatform:
        qWarning("UpdateManager: rejected update feed, outcome %d", int(evaluation.outcome));
        finish(Failed, verifyFailed);
        return;
    case FeedOutcome::Stale:
        qWarning("UpdateManager: rejected stale update feed, server_time %lld", evaluation.serverTime);
        finish(Failed, tr("The update information is out of date. Check that the system clock is set correctly."));
        return;
    case FeedOutcome::Available:
    case FeedOutcome::NotNewer:
        break;
    }
    // Comes back as lastServerTime in the context of the next check, also after a restart.
    QSettings().setValue(LastServerTimeKey, evaluation.serverTime);
    m_downloadPageUrl = evaluation.downloadPageUrl;
    if (evaluation.outcome == FeedOutcome::NotNewer) {
        m_release = FeedEvaluation();
        finish(UpToDate, QString());
    } else {
        m_release = evaluation;
        finish(UpdateAvailable, QString());
    }
}

void UpdateManager::finish(State state, const QString &message)
{
    // Copied and cleared before the first signal, so that a slot starting another check does not
    // inherit the flag of this one.
    const bool userInitiated = m_userInitiated;
    m_userInitiated = false;
    // A failed check confirms nothing: a version found by an earlier one is no longer offered.
    if (state == Failed)
        m_release = FeedEvaluation();
    m_message = message;
    m_state = state;
    emit stateChanged();
    if (state == UpdateAvailable) {
        const QString skipped = QSettings().value(SkippedVersionKey).toString();
        // Skipping silences only the announcement of an automatic check; the state is
        // UpdateAvailable all the same. A check the user asked for announces the version even if
        // it was skipped.
        if (skipped == availableVersion() && !userInitiated)
            return;
        emit updateAvailable(userInitiated);
        return;
    }
    // An automatic check that fails or finds nothing stays quiet apart from stateChanged.
    if (userInitiated)
        emit checkFinished(state == UpToDate, statusText());
}

// One version is remembered at a time: after skipping 2.1.0, a later 2.2.0 is announced again.
void UpdateManager::skipAvailableVersion()
{
    if (!availableVersion().isEmpty())
        QSettings().setValue(SkippedVersionKey, availableVersion());
}

void UpdateManager::openDownload()
{
    // A release without a usable link of its own leads to the page, which is the built-in one
    // until a feed has been accepted.
    QDesktopServices::openUrl(m_release.downloadUrl.isValid() ? m_release.downloadUrl : m_downloadPageUrl);
}

void UpdateManager::openDownloadPage()
{
    QDesktopServices::openUrl(m_downloadPageUrl);
}

} // namespace Update
