#pragma once

#include "video/videosourceconfig.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class SecretStore;

// Keeps the password of one video widget's stream address in the keyring, under the widget's id,
// so that the stored widget configuration never holds it: a password the user types is written
// there, a password found in a stored address is moved there (and the address stored without it),
// and for an address with a user name the saved password is read back into the configuration.
class VideoStreamPassword : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VideoSourceConfig *config READ config WRITE setConfig NOTIFY configChanged)
    // The stored id of the widget; nothing is read or written while it is 0 or less.
    Q_PROPERTY(int widgetId READ widgetId WRITE setWidgetId NOTIFY widgetIdChanged)
    // A keyring read is outstanding; the stream waits for it.
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    // Why the password could not be kept or read; empty when all is well.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    // Uses the application's keyring.
    explicit VideoStreamPassword(QObject *parent = nullptr);
    // Uses the given store, which must outlive this object.
    explicit VideoStreamPassword(SecretStore *store, QObject *parent = nullptr);

    // The keyring entry of a widget's stream password; it holds a compact JSON object with the
    // "account" the password belongs to (scheme://user@host:port) and the "password".
    static QString keyringKey(int widgetId);

    VideoSourceConfig *config() const { return m_config; }
    void setConfig(VideoSourceConfig *config);

    int widgetId() const { return m_widgetId; }
    void setWidgetId(int widgetId);

    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_errorText; }

signals:
    void configChanged();
    void widgetIdChanged();
    void busyChanged();
    void errorTextChanged();
    // The password of a stored address is in the keyring now: store these settings in its place.
    void settingsToStore(const QVariantMap &settings);

private:
    void onPasswordEdited(const QString &password);
    void onPasswordLoaded(const QString &password);
    void storePassword(const QString &password, bool replacesStoredAddress);
    void queueReadCheck();
    void readIfNeeded();
    void setBusy(bool busy);
    void setErrorText(const QString &text);

    SecretStore *m_store;
    QPointer<VideoSourceConfig> m_config;
    int m_widgetId = -1;
    bool m_busy = false;
    bool m_readCheckQueued = false;
    QString m_errorText;
    QString m_pendingLoadedPassword; // found before the widget id was known
    QUrl m_settledUrl; // the address whose password needs no keyring read any more
    quint64 m_writeGeneration = 0;
};
