/*
 * Mirrors the communication manager's interface instances as rows and keeps a running count of the
 * connected ones. A change of names goes through synchronise, which adds and removes single rows,
 * and a change of state goes through onComStateChanged, which updates one row in place. Both end
 * in recount, so connectedCount follows every change to the rows.
 */
#include "models/cominterfacesstatemodel.h"

#include "com/commanager.h"

ComInterfacesStateModel::ComInterfacesStateModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_comManager(&Com::ComManager::instance())
{
    connect(m_comManager, &Com::ComManager::stateChanged, this, &ComInterfacesStateModel::onComStateChanged);
    connect(m_comManager, &Com::ComManager::activeComInterfaceNamesChanged, this,
            &ComInterfacesStateModel::onComInterfaceNamesChanged);
    // The names are read directly because a virtual call in a constructor runs this class's
    // instanceNames, not a subclass's. A subclass with a narrower set has to call synchronise
    // itself to narrow the first rows.
    synchronise(m_comManager->activeComInterfaceNames());
}

QString ComInterfacesStateModel::stateText(Enums::ComState state)
{
    switch (state) {
    case Enums::ComState::DisConnected:
        return QStringLiteral("Disconnected");
    case Enums::ComState::Connecting:
        return QStringLiteral("Connecting");
    case Enums::ComState::Connected:
        return QStringLiteral("Connected");
    case Enums::ComState::DisConnecting:
        return QStringLiteral("Disconnecting");
    case Enums::ComState::ConnectError:
        return QStringLiteral("Connection failed...");
    case Enums::ComState::NotReceivingData:
        return QStringLiteral("Not receiving data!");
    case Enums::ComState::ConnectionLost:
        return QStringLiteral("Connection lost!");
    case Enums::ComState::WaitingForData:
        return QStringLiteral("Waiting for data...");
    case Enums::ComState::Reconnecting:
        return QStringLiteral("Reconnecting...");
    }
    // Reached only by a value outside the cases above. Without a default in the switch, a compiler
    // can warn when a new state has no text.
    return QStringLiteral("Unknown");
}

int ComInterfacesStateModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ComInterfacesStateModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.name;
    case ComStateRole:
        return QVariant::fromValue(row.state);
    case ComStateStrRole:
        return stateText(row.state);
    case IsConnectedRole:
        return row.state == Enums::ComState::Connected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ComInterfacesStateModel::roleNames() const
{
    return {{NameRole, "name"}, {ComStateRole, "comState"}, {ComStateStrRole, "comStateStr"},
            {IsConnectedRole, "isConnected"}};
}

void ComInterfacesStateModel::onComStateChanged(const QString &instanceName, Enums::ComState state)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).name == instanceName) {
            m_rows[i].state = state;
            const QModelIndex changed = index(i);
            emit dataChanged(changed, changed, {ComStateRole, ComStateStrRole, IsConnectedRole});
            // Names are unique among the rows, since synchronise appends only unknown ones. An
            // instance without a row changes nothing.
            break;
        }
    }
    recount();
}

void ComInterfacesStateModel::onComInterfaceNamesChanged()
{
    synchronise(instanceNames());
}

QStringList ComInterfacesStateModel::instanceNames() const
{
    return m_comManager->activeComInterfaceNames();
}

void ComInterfacesStateModel::synchronise(const QStringList &names)
{
    // Going backwards, a removal shifts only rows that were already checked. With rows A, B, C and
    // names A, C, D, B goes at index 1 and D is later appended as row 2.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!names.contains(m_rows.at(i).name)) {
            beginRemoveRows(QModelIndex(), i, i);
            m_rows.removeAt(i);
            endRemoveRows();
            emit countChanged();
        }
    }
    for (const QString &name : names) {
        // Checked against the growing rows, so a name that occurs twice in names gets one row.
        // Known rows keep their place and state, so the row order can differ from that of names.
        const bool known = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                       [&name](const Row &row) { return row.name == name; });
        if (known)
            continue;
        const int row = int(m_rows.size());
        beginInsertRows(QModelIndex(), row, row);
        // A row made after its instance connected (the model made later) shows it connected.
        m_rows.append({name, m_comManager->comState(name)});
        endInsertRows();
        emit countChanged();
    }
    // Removing a connected row or adding one changes the count without any state change being
    // reported.
    recount();
}

void ComInterfacesStateModel::recount()
{
    const int connected = int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &row) {
        return row.state == Enums::ComState::Connected;
    }));
    // Compares totals only: one connected row replaced by another within the same synchronise
    // emits nothing.
    if (connected != m_connectedCount) {
        m_connectedCount = connected;
        emit connectedCountChanged();
    }
}
