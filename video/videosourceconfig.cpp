/*
 * Holds the source settings and announces their changes. The setters, applyEdit and setSettings go
 * through the store functions, which hand a changed value to notifyChange. Two flags steer that
 * announcement: m_loading silences `edited`, and m_editBatch postpones it to the end of applyEdit.
 * storeAddress also splits the password off and decides whether the held one survives; playbackUrl
 * joins the two again.
 */
#include "video/videosourceconfig.h"

#include "video/videourl.h"

namespace {

const QString sourceTypeKey = QStringLiteral("sourceType");
const QString urlKey = QStringLiteral("url");
const QString cameraIdKey = QStringLiteral("cameraId");
const QString mutedKey = QStringLiteral("muted");

} // namespace

VideoSourceConfig::VideoSourceConfig(QObject *parent)
    : QObject(parent)
{
}

void VideoSourceConfig::setSourceType(SourceType sourceType)
{
    storeSourceType(sourceType);
}

void VideoSourceConfig::setUrl(const QUrl &url)
{
    storeAddress(url, Origin::Edit);
}

QString VideoSourceConfig::urlText() const
{
    return m_url.toString(QUrl::PreferLocalFile);
}

void VideoSourceConfig::setCameraId(const QString &cameraId)
{
    storeCameraId(cameraId);
}

void VideoSourceConfig::setMuted(bool muted)
{
    storeMuted(muted);
}

bool VideoSourceConfig::isConfigured() const
{
    return m_sourceType == LocalCamera || !m_url.isEmpty();
}

QVariantMap VideoSourceConfig::settings() const
{
    return {
        {sourceTypeKey, m_sourceType == LocalCamera ? QStringLiteral("camera") : QStringLiteral("url")},
        {urlKey, m_url.toString()},
        {cameraIdKey, m_cameraId},
        {mutedKey, m_muted},
    };
}

void VideoSourceConfig::setSettings(const QVariantMap &settings)
{
    // The earlier value is put back at the end, so a nested call made by a slot during a load does
    // not switch `edited` on for the rest of the outer load.
    const bool wasLoading = m_loading;
    m_loading = true;
    // Any other text, or a missing key, reads as Url; likewise a missing mute flag below reads as
    // muted.
    storeSourceType(settings.value(sourceTypeKey).toString() == QLatin1String("camera") ? LocalCamera : Url);
    storeAddress(QUrl(settings.value(urlKey).toString(), QUrl::TolerantMode), Origin::Load);
    storeCameraId(settings.value(cameraIdKey).toString());
    storeMuted(settings.value(mutedKey, true).toBool());
    m_loading = wasLoading;
}

void VideoSourceConfig::applyEdit(VideoSourceConfig::SourceType sourceType, const QString &urlText,
                                  const QString &cameraId, bool muted)
{
    m_editBatch = true;
    m_editPending = false;
    storeSourceType(sourceType);
    const QString trimmed = urlText.trimmed();
    // fromUserInput completes what was typed: "cam.local/a.mp4" becomes an http address with that
    // host and path.
    storeAddress(trimmed.isEmpty() ? QUrl() : QUrl::fromUserInput(trimmed, QString()), Origin::Edit);
    storeCameraId(cameraId);
    storeMuted(muted);
    // The batch ends before `edited` goes out, so a change made by a slot of that signal is
    // reported by itself.
    m_editBatch = false;
    if (m_editPending) {
        m_editPending = false;
        emit edited(settings());
    }
}

void VideoSourceConfig::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit playbackUrlChanged();
}

QUrl VideoSourceConfig::playbackUrl() const
{
    if (m_password.isEmpty() || m_url.userName().isEmpty())
        return m_url;
    QUrl address = m_url;
    address.setPassword(m_password);
    return address;
}

void VideoSourceConfig::notifyChange(void (VideoSourceConfig::*valueSignal)())
{
    // The value's own signal and settingsChanged go out during a load too. The map for `edited` is
    // built after their directly connected slots have run.
    emit(this->*valueSignal)();
    emit settingsChanged();
    if (m_loading)
        return;
    if (m_editBatch)
        m_editPending = true;
    else
        emit edited(settings());
}

bool VideoSourceConfig::storeSourceType(int sourceType)
{
    if (sourceType == m_sourceType)
        return false;
    m_sourceType = sourceType;
    notifyChange(&VideoSourceConfig::sourceTypeChanged);
    return true;
}

void VideoSourceConfig::storeAddress(const QUrl &incoming, Origin origin)
{
    // The password leaves the address here, so neither the settings map nor any text shows it.
    QUrl address = incoming;
    const bool carriesPassword = !address.password().isEmpty();
    QString password;
    if (carriesPassword) {
        password = address.password();
        address.setPassword(QString());
    } else if (!address.userName().isEmpty() && VideoUrl::sameAccount(address, m_url)) {
        // The held password stays only if sameAccount accepts the new address next to the old one;
        // otherwise the empty text replaces it.
        password = m_password;
    }

    // Taken before the members change, for the comparison at the end. A new password on an
    // unchanged address thus emits playbackUrlChanged, but neither urlChanged nor `edited`.
    const QUrl previousPlayback = playbackUrl();
    const bool passwordChanged = password != m_password;
    const bool addressChanged = address != m_url;
    // Both members are set before the first signal, so a slot does not meet the new address with
    // the old password.
    m_password = password;
    m_url = address;
    // The keeper hears of the password before anyone hears of the address, so that it knows the
    // address needs no keyring read when the address change arrives.
    // A new address with a user name but no password of its own drops any saved one: it may belong
    // to another server, and the keyring is not asked for it.
    const bool newAccount = addressChanged && m_password.isEmpty() && !m_url.userName().isEmpty();
    if (origin == Origin::Edit && (passwordChanged || newAccount))
        emit passwordEdited(m_password);
    else if (origin == Origin::Load && carriesPassword)
        emit passwordLoaded(m_password);
    if (addressChanged)
        notifyChange(&VideoSourceConfig::urlChanged);
    if (playbackUrl() != previousPlayback)
        emit playbackUrlChanged();
}

bool VideoSourceConfig::storeCameraId(const QString &cameraId)
{
    if (cameraId == m_cameraId)
        return false;
    m_cameraId = cameraId;
    notifyChange(&VideoSourceConfig::cameraIdChanged);
    return true;
}

bool VideoSourceConfig::storeMuted(bool muted)
{
    if (muted == m_muted)
        return false;
    m_muted = muted;
    notifyChange(&VideoSourceConfig::mutedChanged);
    return true;
}
