#pragma once

#include "core/enums.h"

#include <QAbstractListModel>
#include <QList>

namespace Com {
class ComManager;
}

// One row per interface instance of the communication manager with its connection state: each row
// starts in the state the manager holds for its instance (DisConnected for a new one) and follows
// the manager's instances and state changes by itself.
class ComInterfacesStateModel : public QAbstractListModel
{
    Q_OBJECT
    /// Number of rows.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    /// Number of rows in state Connected.
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY connectedCountChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        ComStateRole,
        ComStateStrRole,
        IsConnectedRole,
    };
    Q_ENUM(Role)

    explicit ComInterfacesStateModel(QObject *parent = nullptr);

    int count() const { return int(m_rows.size()); }
    int connectedCount() const { return m_connectedCount; }

    /// Display text of a state ("Connection failed..." and the like).
    static QString stateText(Enums::ComState state);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void connectedCountChanged();

protected:
    /// The names the rows follow: the manager's instances unless a subclass narrows them.
    virtual QStringList instanceNames() const;
    /// Removes the rows whose name is not in names (last row first) and appends the new names, each
    /// in the state the manager holds for it.
    void synchronise(const QStringList &names);

private slots:
    void onComStateChanged(const QString &instanceName, Enums::ComState state);
    void onComInterfaceNamesChanged();

private:
    struct Row
    {
        QString name;
        Enums::ComState state = Enums::ComState::DisConnected;
    };

    void recount();

    QList<Row> m_rows;
    Com::ComManager *m_comManager = nullptr;
    int m_connectedCount = 0;
};
