#pragma once

#include <QSortFilterProxyModel>

// Sorts a session list by descending session id and tells which row is the active session.
class SessionProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    /// Id of the active session; -1 for none.
    Q_PROPERTY(int activeSessionId READ activeSessionId WRITE setActiveSessionId NOTIFY activeSessionIdChanged)

public:
    explicit SessionProxyModel(QObject *parent = nullptr);

    int activeSessionId() const { return m_activeSessionId; }
    Q_INVOKABLE void setActiveSessionId(int id);

    /// Whether the proxy row shows the active session; false outside the rows.
    Q_INVOKABLE bool isActiveSession(int row) const;

    QHash<int, QByteArray> roleNames() const override;

signals:
    void activeSessionIdChanged();

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int m_activeSessionId = -1;
};
