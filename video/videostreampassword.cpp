/*
 * Moves a stream password between a widget's configuration and the keyring, through store calls
 * whose results arrive in callbacks. A password reported by the configuration goes out through
 * storePassword(); one missing from an address with a user name is fetched by readIfNeeded(). Both
 * work only with a widget id above 0, which forms the key. m_settledUrl stops repeated reads for
 * one address, and m_writeGeneration lets outdated write results be dropped. Configuration and id
 * may be set in either order, since a change of either ends in the read check.
 */
#include "video/videostreampassword.h"

#include "com/secretstore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The server account a password belongs to: scheme, user name, host and port of the address.
QString accountOf(const QUrl &address)
{
    return address.toString(QUrl::RemovePassword | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The keyring entry names the account with the password, so that an entry left by another widget
// or another database under the same id is never handed to a different server.
QString entryText(const QUrl &address, const QString &password)
{
    return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"account", accountOf(address)}, {"password", password}}).toJson(QJsonDocument::Compact));
}

QString passwordFromEntry(const QString &entry, const QUrl &address)
{
    // Text that is not a JSON object parses to an empty object, so a damaged entry yields an empty
    // password, not an error.
    const QJsonObject object = QJsonDocument::fromJson(entry.toUtf8()).object();
    if (object.value(QStringLiteral("account")).toString() != accountOf(address))
        return {};
    return object.value(QStringLiteral("password")).toString();
}

} // namespace

VideoStreamPassword::VideoStreamPassword(QObject *parent)
    : VideoStreamPassword(&SecretStore::instance(), parent)
{
}

VideoStreamPassword::VideoStreamPassword(SecretStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QString VideoStreamPassword::keyringKey(int widgetId)
{
    return QStringLiteral("video-stream-password/%1").arg(widgetId);
}

void VideoStreamPassword::setConfig(VideoSourceConfig *config)
{
    if (config == m_config.data())
        return;
    if (m_config)
        disconnect(m_config, nullptr, this, nullptr);
    m_config = config;
    if (m_config) {
        connect(m_config, &VideoSourceConfig::passwordEdited, this, &VideoStreamPassword::onPasswordEdited);
        connect(m_config, &VideoSourceConfig::passwordLoaded, this, &VideoStreamPassword::onPasswordLoaded);
        connect(m_config, &VideoSourceConfig::urlChanged, this, &VideoStreamPassword::readIfNeeded);
    }
    emit configChanged();
    readIfNeeded();
}

void VideoStreamPassword::setWidgetId(int widgetId)
{
    if (widgetId == m_widgetId)
        return;
    m_widgetId = widgetId;
    emit widgetIdChanged();
    // A password that arrived before the id is written now that its key can be formed. It counts
    // as loaded, so success also emits settingsToStore().
    if (m_widgetId > 0 && !m_pendingLoadedPassword.isEmpty())
        storePassword(m_pendingLoadedPassword, true);
    readIfNeeded();
}

void VideoStreamPassword::onPasswordEdited(const QString &password)
{
    // The user's input decides for this address even when it is empty; otherwise the next read
    // check could ask the keyring again.
    m_settledUrl = m_config ? m_config->url() : QUrl();
    // Advanced before the branches, so the result of a write still under way is also ignored when
    // the password is cleared or cannot be kept.
    ++m_writeGeneration;
    if (password.isEmpty()) {
        if (m_widgetId > 0)
            m_store->remove(keyringKey(m_widgetId));
        setErrorText({});
        return;
    }
    if (m_widgetId <= 0) {
        setErrorText(tr("The stream password cannot be kept: the widget is not stored."));
        return;
    }
    storePassword(password, false);
}

void VideoStreamPassword::onPasswordLoaded(const QString &password)
{
    m_settledUrl = m_config ? m_config->url() : QUrl();
    if (m_widgetId <= 0) {
        m_pendingLoadedPassword = password;
        return;
    }
    storePassword(password, true);
}

void VideoStreamPassword::storePassword(const QString &password, bool replacesStoredAddress)
{
    m_pendingLoadedPassword.clear();
    // Each write captures its own number: if write 4 is answered after write 5 has begun, 4 no
    // longer matches and its result changes nothing.
    const quint64 generation = ++m_writeGeneration;
    const QUrl address = m_config ? m_config->url() : QUrl();
    const QString label =
            SecretStore::entryLabel(QStringLiteral("video stream widget %1 (%2)").arg(m_widgetId).arg(accountOf(address)));
    m_store->write(keyringKey(m_widgetId), entryText(address, password), label, this,
                   [this, generation, replacesStoredAddress](const QString &error) {
                       if (generation != m_writeGeneration)
                           return; // a later edit decides
                       if (!error.isEmpty()) {
                           setErrorText(tr("The stream password could not be stored in the keyring: %1").arg(error));
                           return;
                       }
                       // Only a confirmed write gets here, so the settings that replace a stored
                       // address are not emitted while the keyring lacks its password.
                       setErrorText({});
                       if (replacesStoredAddress && m_config)
                           emit settingsToStore(m_config->settings());
                   });
}

void VideoStreamPassword::readIfNeeded()
{
    if (!m_config || m_widgetId <= 0 || m_busy)
        return;
    const QUrl address = m_config->url();
    if (address.userName().isEmpty() || !m_config->password().isEmpty() || address == m_settledUrl)
        return;
    // Marked before the outcome is known: the check at the end of the callback then stops for the
    // same address instead of reading in a loop, even after an error.
    m_settledUrl = address;
    setBusy(true);
    m_store->read(keyringKey(m_widgetId), this, [this, address](const SecretStore::ReadResult &result) {
        // A value is used only while the configuration still has the address that was asked for
        // and no password, so one typed during the read wins.
        if (!result.error.isEmpty())
            setErrorText(tr("The stream password could not be read from the keyring: %1").arg(result.error));
        else if (result.value && m_config && m_config->url() == address && m_config->password().isEmpty())
            m_config->setPassword(passwordFromEntry(*result.value, address));
        // Cleared after the password is set, so whoever waits for busy finds it in place, and
        // before the next check, which returns at once while busy.
        setBusy(false);
        readIfNeeded(); // the address may have changed meanwhile
    });
}

void VideoStreamPassword::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void VideoStreamPassword::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}
