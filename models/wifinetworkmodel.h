#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// A fixed table of sample wireless networks in the columns a network scan lists; the dashboard's
// table widget shows it. Nothing scans or updates the rows.
class WifiNetworkModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Category {
        Available = 0,
        Saved = 1,
        InUse = 2,
    };
    Q_ENUM(Category)

    enum Roles {
        InUseRole = Qt::UserRole + 1,
        BssidRole,
        SsidRole,
        ModeRole,
        ChanRole,
        RateRole,
        SignalRole,
        BarsRole,
        SecurityRole,
        CategoryRole,
    };

    explicit WifiNetworkModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Four characters of rising blocks, one per reached strength step, low lines for the rest.
    static QString signalBars(int signal);

private:
    struct WifiNetworkRow
    {
        bool inUse;
        QString bssid;
        QString ssid;
        QString mode;
        int chan;
        QString rate;
        int signal;
        QString security;
        Category category;
    };

    QList<WifiNetworkRow> m_rows;
};
