/*
 * Puts sessions with higher ids first and finds the active row by its session id, so the answer
 * stays right when rows move.
 */
#include "app/sessionproxymodel.h"

#include "app/sessionlistmodel.h"

SessionProxyModel::SessionProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // QSortFilterProxyModel keeps the source order until a sort column is set.
    sort(0, Qt::AscendingOrder);
}

void SessionProxyModel::setActiveSessionId(int id)
{
    if (id == m_activeSessionId)
        return;
    m_activeSessionId = id;
    emit activeSessionIdChanged();
    invalidate();
}

bool SessionProxyModel::isActiveSession(int row) const
{
    const QModelIndex proxyIndex = index(row, 0);
    if (!proxyIndex.isValid())
        return false;
    return data(proxyIndex, SessionListModel::SessionIdRole).toInt() == m_activeSessionId;
}

QHash<int, QByteArray> SessionProxyModel::roleNames() const
{
    if (auto *sessions = qobject_cast<SessionListModel *>(sourceModel()))
        return sessions->roleNames();
    return {};
}

bool SessionProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The higher id counts as the lesser one, so the ascending sort turns 3, 9, 5 into 9, 5, 3.
    return left.data(SessionListModel::SessionIdRole).toInt() > right.data(SessionListModel::SessionIdRole).toInt();
}
