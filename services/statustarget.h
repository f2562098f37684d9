#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Status {

// One monitoring endpoint. The URL and the header values are credentials: they are not part of
// this record (the reporter keeps them in memory and in the keyring); `headers` holds the names.
struct StatusTarget
{
    // Stored
    QString id;
    QString name;
    bool enabled = true;
    int preset = 0;
    QString method = QStringLiteral("POST");
    QVariantMap headers;
    QString bodyTemplate;
    int intervalMinutes = 15;

    // Runtime, written by the reporter only
    QString urlMasked;
    bool hasUrl = false;
    bool inFlight = false;
    bool hasResult = false;
    bool lastOk = false;
    QString lastResultText;
    qint64 lastAttemptMs = 0;
    qint64 nextDueMs = 0;
    int consecutiveFailures = 0;
    bool failing = false;
    bool retryPending = false;

    QJsonObject toJson() const;
    static StatusTarget fromJson(const QJsonObject &object);

    bool isActive() const { return enabled && hasUrl; }
    qint64 intervalMs() const { return qint64(intervalMinutes) * 60000; }
};

/// The preset names in preset order; preset 0 is the Healthchecks.io service.
QStringList presetNames();
QString defaultMethod(int preset);
QString defaultContentType(int preset);
int defaultIntervalMinutes(int preset);
QString defaultBodyTemplate(int preset);

/// "scheme://host/…" plus the last four characters of a longer URL: enough to recognise it.
QString maskedUrl(const QString &url);

/// The stored list text: compact JSON, without URLs, header values or runtime fields.
QString targetsToJsonText(const QList<StatusTarget> &targets);
/// Reads the stored list; anything but a JSON array gives no targets, entries without id are dropped.
QList<StatusTarget> targetsFromJsonText(const QString &text);

class StatusTargetModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        NameRole,
        EnabledRole,
        PresetRole,
        MethodRole,
        HeadersRole,
        BodyTemplateRole,
        IntervalMinutesRole,
        UrlMaskedRole,
        HasUrlRole,
        InFlightRole,
        HasResultRole,
        LastOkRole,
        LastResultTextRole,
        LastAttemptTextRole,
    };
    Q_ENUM(Roles)

    explicit StatusTargetModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<StatusTarget> &targets() const { return m_targets; }
    void setTargets(QList<StatusTarget> targets);
    void addTarget(const StatusTarget &target);
    bool removeTarget(const QString &id);
    int indexOf(const QString &id) const;
    StatusTarget *find(const QString &id);
    StatusTarget *targetAt(int row);
    void refreshRow(int row);

private:
    QList<StatusTarget> m_targets;
};

} // namespace Status
