#pragma once

#include <QAbstractListModel>
#include <QVariantList>

// The recordings of the logging views, one row per session: a thin list over the groups that
// Backend::loggingArchive returns ({"sessionId", "sessionName", "isOrphan", "runs"}).
class LoggingArchiveModel : public QAbstractListModel
{
    Q_OBJECT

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

public slots:
    /// Replaces every group; the model is reset even when the list is unchanged.
    void setArchive(const QVariantList &groups);

private:
    QVariantList m_groups;
};
