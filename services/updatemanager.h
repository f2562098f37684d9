#pragma once

#include "services/updatefeed.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class NetworkInterface;
class QNetworkReply;

namespace Update {

// Asks the maker's update service whether a newer version exists and believes the answer only
// when its signature, kind, platform, architecture, channel and time check out. Nothing is
// downloaded: the user is sent to the download link or page. Process-wide; the Updates settings
// page and the Help menu work on it.
class UpdateManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool checkOnStartup READ checkOnStartup WRITE setCheckOnStartup NOTIFY checkOnStartupChanged)
    Q_PROPERTY(bool includePrereleases READ includePrereleases WRITE setIncludePrereleases NOTIFY
                       includePrereleasesChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY stateChanged)
    Q_PROPERTY(bool availableIsPrerelease READ availableIsPrerelease NOTIFY stateChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY stateChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY stateChanged)
    Q_PROPERTY(QString serviceHost READ serviceHost CONSTANT)

public:
    enum State { Idle = 0, Checking = 1, UpToDate = 2, UpdateAvailable = 3, Failed = 4 };
    Q_ENUM(State)

    static constexpr int TransferTimeoutMs = 15000;
    /// A feed is a few hundred bytes; a larger answer is cut off and rejected.
    static constexpr qint64 MaxFeedBytes = 64 * 1024;

    /// The process-wide instance, constructed on first use without parent.
    static UpdateManager &instance();

    explicit UpdateManager(QObject *parent = nullptr);
    /// Takes ownership of the network access. An empty key selects the configured one.
    UpdateManager(NetworkInterface *network, const QByteArray &publicKeyHex, QObject *parent = nullptr);
    ~UpdateManager() override;

    /// Ends network access at exit; a running check is dropped.
    void stop();
    /// Seconds since the epoch; replaced by tests.
    void setWallClock(std::function<qint64()> clock) { m_wallClock = std::move(clock); }

    bool checkOnStartup() const;
    void setCheckOnStartup(bool enabled);
    bool includePrereleases() const;
    void setIncludePrereleases(bool include);
    State state() const { return m_state; }
    QString currentVersion() const;
    QString availableVersion() const { return m_release.version; }
    bool availableIsPrerelease() const { return m_release.isPrerelease; }
    QString statusText() const;
    bool checking() const { return m_state == Checking; }
    bool hasUpdate() const { return m_state == UpdateAvailable; }
    /// The host of the update service, as the texts that name it spell it.
    QString serviceHost() const { return m_baseUrl.host(); }
    QUrl buildFeedUrl() const;

    Q_INVOKABLE void checkOnStartupIfEnabled();
    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void skipAvailableVersion();
    Q_INVOKABLE void openDownload();
    Q_INVOKABLE void openDownloadPage();

signals:
    void checkOnStartupChanged();
    void includePrereleasesChanged();
    void stateChanged();
    void updateAvailable(bool userInitiated);
    void checkFinished(bool ok, const QString &message);

private:
    void startCheck(bool userInitiated);
    void onFeedReply(QNetworkReply *reply);
    void finish(State state, const QString &message);
    QString channel() const;

    NetworkInterface *m_network;
    QByteArray m_publicKeyHex;
    QUrl m_baseUrl;
    QUrl m_defaultDownloadPage;
    State m_state = Idle;
    bool m_startupCheckDone = false;
    bool m_userInitiated = false;
    QString m_message;
    FeedEvaluation m_release;
    QUrl m_downloadPageUrl;
    QPointer<QNetworkReply> m_reply;
    QString m_requestedArch;
    QString m_requestedChannel;
    bool m_replyTooLarge = false;
    std::function<qint64()> m_wallClock;
};

} // namespace Update
