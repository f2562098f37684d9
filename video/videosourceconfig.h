#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// What one video widget plays: a stream or media file given by its address, or a camera of the
// machine, with a mute flag. It converts between its properties and the four-key settings map that
// the widget stores ("sourceType", "url", "cameraId", "muted") and tells the user's edits (signal
// `edited`) apart from settings loaded from storage (no signal).
//
// A password in an address is never part of the address or of the settings map: it is held apart,
// put back only into the address the player opens (`playbackUrl`), and announced through
// `passwordEdited` / `passwordLoaded` so that its keeper can move it into the keyring.
class VideoSourceConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SourceType sourceType READ sourceType WRITE setSourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)
    // The address as shown to the user: a local file as its plain path, anything else in full.
    Q_PROPERTY(QString urlText READ urlText NOTIFY urlChanged)
    // Device id of the camera; empty means the system's default camera.
    Q_PROPERTY(QString cameraId READ cameraId WRITE setCameraId NOTIFY cameraIdChanged)
    Q_PROPERTY(bool muted READ isMuted WRITE setMuted NOTIFY mutedChanged)
    // A camera, or an address that is not empty.
    Q_PROPERTY(bool configured READ isConfigured NOTIFY settingsChanged)
    // The four-key settings map; every write replaces the whole state and never emits `edited`.
    Q_PROPERTY(QVariantMap settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    enum SourceType {
        Url = 0,
        LocalCamera = 1,
    };
    Q_ENUM(SourceType)

    explicit VideoSourceConfig(QObject *parent = nullptr);

    SourceType sourceType() const { return SourceType(m_sourceType); }
    void setSourceType(SourceType sourceType);

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url);
    QString urlText() const;

    QString cameraId() const { return m_cameraId; }
    void setCameraId(const QString &cameraId);

    bool isMuted() const { return m_muted; }
    void setMuted(bool muted);

    bool isConfigured() const;

    QVariantMap settings() const;
    void setSettings(const QVariantMap &settings);

    // The user's choice from the source dialog: all four values in one batch, one `edited` at most.
    Q_INVOKABLE void applyEdit(VideoSourceConfig::SourceType sourceType, const QString &urlText, const QString &cameraId,
                               bool muted);

    // The password of the address, held apart from it; empty when there is none.
    QString password() const { return m_password; }
    // Puts back a password read from the keyring; emits `playbackUrlChanged`, never `edited`.
    void setPassword(const QString &password);
    // The address with its password: what the player opens, never shown or stored.
    QUrl playbackUrl() const;

signals:
    void sourceTypeChanged();
    void urlChanged();
    void cameraIdChanged();
    void mutedChanged();
    void settingsChanged();
    // A change made by the user, with the complete new settings map to store.
    void edited(const QVariantMap &settings);
    // The address the player opens changed (the address or its password).
    void playbackUrlChanged();
    // The user typed a new password, or changed to an address that the held password does not belong
    // to (then the text is empty).
    void passwordEdited(const QString &password);
    // A stored settings map carried a password in its address.
    void passwordLoaded(const QString &password);

private:
    enum class Origin { Edit, Load };

    void notifyChange(void (VideoSourceConfig::*valueSignal)());
    bool storeSourceType(int sourceType);
    void storeAddress(const QUrl &address, Origin origin);
    bool storeCameraId(const QString &cameraId);
    bool storeMuted(bool muted);

    int m_sourceType = Url;
    QUrl m_url;
    QString m_cameraId;
    bool m_muted = true;
    QString m_password;
    bool m_loading = false;
    bool m_editBatch = false;
    bool m_editPending = false;
};
