#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QString>

class QQmlEngine;
class QJSEngine;

// One entry of the event log.
struct EventRecord
{
    qint64 timestampMs = 0; ///< epoch milliseconds; 0 = not set, filled in when appended
    int severity = 0;       ///< an Enums::NotificationSeverity value
    QString source;         ///< short name of the originator
    QString message;        ///< one-line text
    QString detail;         ///< optional longer text
    qint64 id = 0;          ///< running number; 0 = not set, filled in when appended
};
Q_DECLARE_METATYPE(EventRecord)

// The application's event log: newest last, at most 500 records, with a count of unread
// warnings and errors. One process-wide instance, created by start-up through create().
class EventLogModel : public QAbstractListModel
{
    Q_OBJECT
    /// Number of records held.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// Unread Warning and Error records.
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadChanged)
    /// Highest severity among the unread records; 0 when none.
    Q_PROPERTY(int highestUnreadSeverity READ highestUnreadSeverity NOTIFY unreadChanged)

public:
    enum Role {
        TimestampMsRole = Qt::UserRole + 1,
        TimeTextRole,
        SeverityRole,
        SourceRole,
        MessageRole,
        DetailRole,
        HasDetailRole,
        EventIdRole,
    };
    Q_ENUM(Role)

    static constexpr int MaxRecords = 500;

    explicit EventLogModel(QObject *parent = nullptr);
    ~EventLogModel() override;

    /// The process-wide instance, constructed without parent on the first call (arguments unused).
    static EventLogModel *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    /// The process-wide instance; null before the first construction.
    static EventLogModel *instance();

    int count() const { return int(m_records.size()); }
    int unreadCount() const { return m_unreadCount; }
    int highestUnreadSeverity() const { return m_highestUnreadSeverity; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    /// Appends a record stamped with the current time and the next id.
    void log(const QString &source, const QString &message, int severity, const QString &detail);
    /// Appends a record without detail.
    void log(const QString &source, const QString &message, int severity);
    /// Marks every record up to the newest as read.
    void markAllRead();
    /// Removes every record; ids keep rising.
    void clear();

signals:
    void countChanged();
    void unreadChanged();
    /// A record was appended, with its time and id filled in.
    void eventAppended(const EventRecord &record);

private:
    void append(EventRecord record);

    QList<EventRecord> m_records;
    qint64 m_nextId = 1;
    qint64 m_lastReadId = 0;
    int m_unreadCount = 0;
    int m_highestUnreadSeverity = 0;

    static EventLogModel *s_instance;
};
