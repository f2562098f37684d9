#pragma once

#include "core/datasignal.h"

#include <QAbstractListModel>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

// The interfaces of the current signal lists, one row each, with the interface's signals as
// DataSignal values: what the dashboard's signal panel lists and lets the user drag onto widgets.
// Holds a converted copy of the last map it was given; connected to nothing itself.
class ComInterfacesSignalsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        InterfaceNameRole = Qt::UserRole + 1,
        DataSignalsRole,
    };
    Q_ENUM(Role)

    explicit ComInterfacesSignalsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    // Replaces the content with a map of interface name to a list of signal configuration maps, each
    // read by dataSignalFromMap (an entry that is no map reads as an empty one), or to a list of
    // configurations, such as the ComSignalConfigList in a QVariant that
    // Backend::signalConfigsChanged hands over.
    void updateInterfaces(const QVariantMap &map);

private:
    QStringList m_interfaces;
    QMap<QString, QList<DataSignal>> m_signalsByInterface;
};
