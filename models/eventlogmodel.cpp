/*
 * Collects events from two sources, the application context's eventLogged signal and direct log()
 * calls, and sends both through append(). That method fills in time and id, trims the oldest rows
 * and updates the unread state before it announces the record. Read state is a single id mark:
 * records at or below it are read, which works because ids only rise, even across clear(). The
 * static instance pointer is set by the constructor, so create() and instance() agree on the
 * object.
 */
#include "models/eventlogmodel.h"

#include "core/applicationcontext.h"
#include "core/enums.h"

#include <QCoreApplication>
#include <QDateTime>

EventLogModel *EventLogModel::s_instance = nullptr;

EventLogModel::EventLogModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Set here and not in create(), so an instance constructed directly is found by instance() as
    // well.
    s_instance = this;

    // Passing this as context ends the connection when the model is destroyed, so the lambda
    // cannot run on a dead object. The two zeros ask append() to fill in time and id.
    connect(&ApplicationContext::instance(), &ApplicationContext::eventLogged, this,
            [this](const QString &source, const QString &message, Enums::NotificationSeverity severity,
                   const QString &detail) { append({0, int(severity), source, message, detail, 0}); });

    append({0, int(Enums::NotificationSeverity::Info), QStringLiteral("App"),
            QStringLiteral("Tandemix %1 started").arg(QCoreApplication::applicationVersion()), QString(), 0});
}

EventLogModel::~EventLogModel()
{
    // A later construction may have taken over the pointer; only the current holder resets it.
    if (s_instance == this)
        s_instance = nullptr;
}

EventLogModel *EventLogModel::create(QQmlEngine *, QJSEngine *)
{
    // The result of new is not stored here because the constructor itself sets s_instance.
    if (!s_instance)
        new EventLogModel(nullptr);
    return s_instance;
}

EventLogModel *EventLogModel::instance()
{
    return s_instance;
}

int EventLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant EventLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return {};
    const EventRecord &record = m_records.at(index.row());
    switch (role) {
    case TimestampMsRole:
        return record.timestampMs;
    case TimeTextRole:
        // Formatted on each request in local time; the record stores just the milliseconds.
        return QDateTime::fromMSecsSinceEpoch(record.timestampMs).toString(QStringLiteral("HH:mm:ss"));
    case SeverityRole:
        return record.severity;
    case SourceRole:
        return record.source;
    case MessageRole:
        return record.message;
    case DetailRole:
        return record.detail;
    case HasDetailRole:
        return !record.detail.isEmpty();
    case EventIdRole:
        return record.id;
    default:
        return {};
    }
}

QHash<int, QByteArray> EventLogModel::roleNames() const
{
    return {
        {TimestampMsRole, "timestampMs"}, {TimeTextRole, "timeText"}, {SeverityRole, "severity"},
        {SourceRole, "source"},           {MessageRole, "message"},   {DetailRole, "detail"},
        {HasDetailRole, "hasDetail"},     {EventIdRole, "eventId"},
    };
}

void EventLogModel::log(const QString &source, const QString &message, int severity, const QString &detail)
{
    append({0, severity, source, message, detail, 0});
}

void EventLogModel::log(const QString &source, const QString &message, int severity)
{
    append({0, severity, source, message, QString(), 0});
}

void EventLogModel::markAllRead()
{
    if (m_unreadCount == 0 && m_highestUnreadSeverity == 0)
        return;
    // With an empty list the last id handed out is the one before m_nextId.
    m_lastReadId = m_records.isEmpty() ? m_nextId - 1 : m_records.constLast().id;
    m_unreadCount = 0;
    m_highestUnreadSeverity = 0;
    emit unreadChanged();
}

void EventLogModel::clear()
{
    if (m_records.isEmpty())
        return;
    beginResetModel();
    m_records.clear();
    endResetModel();
    m_unreadCount = 0;
    m_highestUnreadSeverity = 0;
    // Moves the read mark past all ids given so far. m_nextId is not reset, so the next record is
    // above the mark and can count as unread.
    m_lastReadId = m_nextId - 1;
    emit countChanged();
    emit unreadChanged();
}

void EventLogModel::append(EventRecord record)
{
    if (record.timestampMs == 0)
        record.timestampMs = QDateTime::currentMSecsSinceEpoch();
    if (record.id == 0)
        record.id = m_nextId++;

    const int row = int(m_records.size());
    beginInsertRows(QModelIndex(), row, row);
    m_records.append(record);
    endInsertRows();

    // The new row is announced before the old ones go, so views briefly see one row more than
    // MaxRecords. At 501 records excess is 1 and rows 0 to 0 are removed.
    if (m_records.size() > MaxRecords) {
        const int excess = int(m_records.size()) - MaxRecords;
        beginRemoveRows(QModelIndex(), 0, excess - 1);
        m_records.remove(0, excess);
        endRemoveRows();
    }

    const int warning = int(Enums::NotificationSeverity::Warning);
    const int error = int(Enums::NotificationSeverity::Error);
    // Other severities are stored but leave the unread state untouched. The highest severity is
    // found by comparing the enum's numeric values.
    if ((record.severity == warning || record.severity == error) && record.id > m_lastReadId) {
        ++m_unreadCount;
        if (record.severity > m_highestUnreadSeverity)
            m_highestUnreadSeverity = record.severity;
        emit unreadChanged();
    }

    // Sent last, when rows, id and unread state are all up to date for listeners that query the
    // model.
    emit countChanged();
    emit eventAppended(record);
}
