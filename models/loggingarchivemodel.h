#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The recordings of the logging views, one row per session: a thin list over the groups that
// Backend::loggingArchive returns ({"sessionId", "sessionName", "isOrphan", "runs"}). Remembers
// whether the last read failed, so that a view does not take an unread list for an empty one.
class LoggingArchiveModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool readFailed READ readFailed NOTIFY readFailedChanged)

public:
    enum Role {
        SessionIdRole = Qt::UserRole + 1,
        SessionNameRole,
        IsOrphanRole,
        RunsRole,
    };

    explicit LoggingArchiveModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool readFailed() const { return m_readFailed; }

public slots:
    /// Replaces every group; the model is reset even when the list is unchanged.
    void setArchive(const QVariantList &groups);
    /// The archive could not be read: the rows stay as they were.
    void markReadFailed();

signals:
    void readFailedChanged();

private:
    void setReadFailed(bool failed);

    QVariantList m_groups;
    bool m_readFailed = false;
};
