/*
 * Shows one page of sessions at a time and replaces it whole with each page that is read. Setting
 * the page or the page size leads to loadPage(), which runs the query, swaps the rows inside a
 * model reset and then announces what changed. The reply has the last word on the page index and
 * the total count, while a failed read leaves rows, count and page as they were.
 */
#include "app/sessionlistmodel.h"

#include "core/mediator.h"

SessionListModel::SessionListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_mediator(&Mediator::instance())
{
}

void SessionListModel::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    // The requested page is announced before it is fetched, and the reply may correct it: if page
    // 5 is set and the reply says 3, currentPageChanged is emitted for 5 and again for 3.
    m_currentPage = page;
    emit currentPageChanged();
    loadPage(m_currentPage);
}

void SessionListModel::setPageSize(int pageSize)
{
    if (pageSize == m_pageSize)
        return;
    m_pageSize = pageSize;
    emit pageSizeChanged();
    loadPage(m_currentPage);
}

void SessionListModel::loadPage(int page)
{
    if (page < 0)
        page = m_currentPage;
    setLoading(true);

    // Only an explicit false under "read" counts as a failure. A reply without that key is taken
    // as read, so an empty map yields no rows, a total of 0 and page 0.
    const QVariantMap reply = m_mediator
                                      ->sendQuery(QStringLiteral("session.getPaginated"),
                                                  QVariantMap{{QStringLiteral("page"), page},
                                                              {QStringLiteral("pageSize"), m_pageSize}})
                                      .toMap();
    // A page that could not be read keeps the rows shown rather than showing none.
    if (!reply.value(QStringLiteral("read"), true).toBool()) {
        // Set before loading ends, so that a handler of loadingChanged already sees whether the
        // read failed; the successful path below keeps the same order.
        setReadFailed(true);
        setLoading(false);
        return;
    }

    QList<Row> rows;
    const QVariantList items = reply.value(QStringLiteral("items")).toList();
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        rows.append({map.value(QStringLiteral("sessionId")).toInt(), map.value(QStringLiteral("name")).toString(),
                     QDateTime::fromString(map.value(QStringLiteral("createdAt")).toString(), Qt::ISODate)});
    }
    const int totalCount = reply.value(QStringLiteral("totalCount")).toInt();
    const int currentPage = reply.value(QStringLiteral("currentPage")).toInt();

    beginResetModel();
    m_sessions = rows;
    // Both comparisons need the old values and so come before the assignments. The signals wait
    // until after endResetModel(), when rows, total and page all stem from the same reply.
    const bool totalChanged = totalCount != m_totalCount;
    const bool pageChanged = currentPage != m_currentPage;
    m_totalCount = totalCount;
    m_currentPage = currentPage;
    endResetModel();

    if (totalChanged)
        emit totalCountChanged();
    if (pageChanged)
        emit currentPageChanged();
    setReadFailed(false);
    setLoading(false);

    // Views and proxies expect every layout change to be announced before it happens.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    emit dataChanged(index(0), index(int(m_sessions.size()) - 1), {});
}

int SessionListModel::rowCount(const QModelIndex &) const
{
    return int(m_sessions.size());
}

QVariant SessionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_sessions.size())
        return {};
    const Row &row = m_sessions.at(index.row());
    switch (role) {
    case SessionIdRole:
        return row.id;
    case NameRole:
        return row.name;
    case CreatedAtRole:
        return row.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> SessionListModel::roleNames() const
{
    return {{SessionIdRole, "sessionId"}, {NameRole, "name"}, {CreatedAtRole, "createdAt"}};
}

void SessionListModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void SessionListModel::setReadFailed(bool readFailed)
{
    if (readFailed == m_readFailed)
        return;
    m_readFailed = readFailed;
    emit readFailedChanged();
}
