/*
 * Serves a hard-coded list of networks to a view through named roles. The constructor fills the
 * rows, data() picks one field per role, and roleNames() gives the names by which QML reaches
 * them. The bar text is not stored but worked out from the signal strength on each read.
 */
#include "models/wifinetworkmodel.h"

WifiNetworkModel::WifiNetworkModel(QObject *parent)
    : QAbstractListModel(parent)
{
    const QString infra = QStringLiteral("Infra");
    const QString wpa2 = QStringLiteral("WPA2");
    const QString wpa12 = QStringLiteral("WPA1 WPA2");
    // Values follow the field order of WifiNetworkRow, so reordering that struct means reordering
    // each row here. The in-use flag and the category are separate fields and have to agree. Rows
    // run from the strongest signal to the weakest and include both sides of each signalBars step:
    // 80 and 79, 55 and 54, 30 and 29, 1 and 0. Two rows share a network name, so only the BSSID
    // tells rows apart.
    m_rows = {
        {true, QStringLiteral("3C:A6:2F:11:8B:40"), QStringLiteral("Lab-Net"), infra, 36, QStringLiteral("540 Mbit/s"), 92, wpa2, InUse},
        {false, QStringLiteral("3C:A6:2F:11:8B:41"), QStringLiteral("Lab-Net"), infra, 6, QStringLiteral("195 Mbit/s"), 80, wpa2, Saved},
        {false, QStringLiteral("F4:EC:38:02:7A:19"), QStringLiteral("Workshop"), infra, 11, QStringLiteral("130 Mbit/s"), 79, wpa12, Saved},
        {false, QStringLiteral("00:1D:7E:44:C0:02"), QStringLiteral("Test-Bench-2"), infra, 1, QStringLiteral("54 Mbit/s"), 71, wpa2, Available},
        {false, QStringLiteral("9C:C9:EB:5A:10:E3"), QString(), infra, 44, QStringLiteral("270 Mbit/s"), 64, wpa2, Available},
        {false, QStringLiteral("B0:BE:76:9D:21:0F"), QStringLiteral("Guest"), infra, 6, QStringLiteral("65 Mbit/s"), 55, wpa12, Available},
        {false, QStringLiteral("AC:84:C6:13:F0:5A"), QStringLiteral("Office-2G"), infra, 11, QStringLiteral("144 Mbit/s"), 54, wpa2, Saved},
        {false, QStringLiteral("D8:07:B6:6E:33:84"), QStringLiteral("Office-5G"), infra, 149, QStringLiteral("866 Mbit/s"), 48, wpa2, Available},
        {false, QStringLiteral("E4:8D:8C:70:5B:C6"), QStringLiteral("Printer-Direct"), infra, 1, QStringLiteral("72 Mbit/s"), 41, wpa2, Available},
        {false, QStringLiteral("10:7B:44:A2:9E:01"), QStringLiteral("Sensor-Gateway"), infra, 13, QStringLiteral("58 Mbit/s"), 30, wpa12, Available},
        {false, QStringLiteral("2C:3A:FD:18:62:BD"), QString(), infra, 100, QStringLiteral("405 Mbit/s"), 29, wpa2, Available},
        {false, QStringLiteral("50:C7:BF:0E:D4:77"), QStringLiteral("Cafe"), infra, 9, QStringLiteral("54 Mbit/s"), 22, wpa12, Available},
        {false, QStringLiteral("74:DA:38:C1:05:9A"), QStringLiteral("Warehouse"), infra, 5, QStringLiteral("130 Mbit/s"), 15, wpa2, Saved},
        {false, QStringLiteral("C0:25:E9:4B:A8:3E"), QStringLiteral("Yard-AP"), infra, 157, QStringLiteral("300 Mbit/s"), 8, wpa2, Available},
        {false, QStringLiteral("18:E8:29:7F:6C:D0"), QStringLiteral("Old-Router"), infra, 3, QStringLiteral("11 Mbit/s"), 1, wpa12, Available},
        {false, QStringLiteral("60:38:E0:B2:47:15"), QStringLiteral("Basement"), infra, 40, QStringLiteral("240 Mbit/s"), 0, wpa2, Available},
    };
}

int WifiNetworkModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WifiNetworkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const WifiNetworkRow &row = m_rows.at(index.row());
    switch (role) {
    case InUseRole:
        return row.inUse;
    case BssidRole:
        return row.bssid;
    case SsidRole:
        // An empty name is replaced only on the way out; the stored row keeps it empty.
        return row.ssid.isEmpty() ? QStringLiteral("--") : row.ssid;
    case ModeRole:
        return row.mode;
    case ChanRole:
        return row.chan;
    case RateRole:
        return row.rate;
    case SignalRole:
        return row.signal;
    case BarsRole:
        return signalBars(row.signal);
    case SecurityRole:
        return row.security;
    case CategoryRole:
        // Passed as a plain int, which QML can compare with the enum values.
        return int(row.category);
    default:
        // Qt::DisplayRole ends here too, so a view gets text only through the named roles.
        return {};
    }
}

QHash<int, QByteArray> WifiNetworkModel::roleNames() const
{
    // A role missing from this table cannot be reached by name from QML, so a new entry in Roles
    // needs one here and a case in data().
    return {
        {InUseRole, "inUse"},       {BssidRole, "bssid"},   {SsidRole, "ssid"},
        {ModeRole, "mode"},         {ChanRole, "chan"},     {RateRole, "rate"},
        {SignalRole, "signal"},     {BarsRole, "bars"},     {SecurityRole, "security"},
        {CategoryRole, "category"},
    };
}

// Steps are tested from the top down, so the first match is the highest one reached: 79 fails the
// first test and gives three blocks, while 0 gives none.
QString WifiNetworkModel::signalBars(int signal)
{
    if (signal >= 80)
        return QStringLiteral("\u2582\u2584\u2586\u2588");
    if (signal >= 55)
        return QStringLiteral("\u2582\u2584\u2586_");
    if (signal >= 30)
        return QStringLiteral("\u2582\u2584__");
    if (signal >= 1)
        return QStringLiteral("\u2582___");
    return QStringLiteral("____");
}
