#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

class Mediator;

// One page of the stored sessions, fetched through the mediator query "session.getPaginated".
class SessionListModel : public QAbstractListModel
{
    Q_OBJECT
    /// Number of stored sessions, as the last reply gave it.
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    /// Page index, from 0; setting it loads that page.
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    /// Sessions per page; setting it reloads the current page.
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    /// True while a page is being fetched.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The last page could not be read (another program holds the database): the rows shown are
    /// those read before, and the list is no empty one. Cleared by the next page that is read.
    Q_PROPERTY(bool readFailed READ readFailed NOTIFY readFailedChanged)

public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        NameRole,
        CreatedAtRole,
    };
    Q_ENUM(Role)

    explicit SessionListModel(QObject *parent = nullptr);

    int totalCount() const { return m_totalCount; }
    int currentPage() const { return m_currentPage; }
    void setCurrentPage(int page);
    int pageSize() const { return m_pageSize; }
    void setPageSize(int pageSize);
    bool loading() const { return m_loading; }
    bool readFailed() const { return m_readFailed; }

    /// Fetches a page; a negative page means the current one.
    Q_INVOKABLE void loadPage(int page = -1);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void totalCountChanged();
    void currentPageChanged();
    void pageSizeChanged();
    void loadingChanged();
    void readFailedChanged();

private:
    struct Row
    {
        int id = 0;
        QString name;
        QDateTime createdAt;
    };

    void setLoading(bool loading);
    void setReadFailed(bool readFailed);

    Mediator *m_mediator = nullptr;
    QList<Row> m_sessions;
    int m_totalCount = 0;
    int m_currentPage = 0;
    int m_pageSize = 10;
    bool m_loading = false;
    bool m_readFailed = false;
};
