/*
 * Serves a list of session maps as rows whose roles are looked up by name: data() turns the role
 * number into its roleNames() string and uses that as the key into the row's map, so a role string
 * has to match the map key exactly.
 */
#include "models/loggingarchivemodel.h"

LoggingArchiveModel::LoggingArchiveModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int LoggingArchiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_groups.size());
}

QVariant LoggingArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_groups.size())
        return {};
    const QByteArray key = roleNames().value(role);
    if (key.isEmpty())
        return {};
    return m_groups.at(index.row()).toMap().value(QString::fromLatin1(key));
}

QHash<int, QByteArray> LoggingArchiveModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"},
            {SessionNameRole, "sessionName"},
            {IsOrphanRole, "isOrphan"},
            {RunsRole, "runs"}};
}

void LoggingArchiveModel::setArchive(const QVariantList &groups)
{
    beginResetModel();
    m_groups = groups;
    endResetModel();
    // Cleared after the reset, so that a handler of readFailedChanged already sees the new rows.
    setReadFailed(false);
}

void LoggingArchiveModel::markReadFailed()
{
    setReadFailed(true);
}

void LoggingArchiveModel::setReadFailed(bool failed)
{
    if (failed == m_readFailed)
        return;
    m_readFailed = failed;
    emit readFailedChanged();
}
