/*
 * Turns one map of interface names to signal lists into a flat, read-only list of rows.
 * updateInterfaces does all the conversion up front, into a row order and a lookup by name, and
 * data then only picks a name by row and finds its signals by that name. Both containers are
 * replaced inside one model reset, so a view never sees them disagree.
 */
#include "models/cominterfacessignalsmodel.h"

#include "core/comsignalconfig.h"

ComInterfacesSignalsModel::ComInterfacesSignalsModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ComInterfacesSignalsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : int(m_interfaces.size());
}

QVariant ComInterfacesSignalsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_interfaces.size())
        return {};
    const QString &name = m_interfaces.at(index.row());
    switch (role) {
    case InterfaceNameRole:
        return name;
    case DataSignalsRole:
        return QVariant::fromValue(m_signalsByInterface.value(name));
    default:
        return {};
    }
}

QHash<int, QByteArray> ComInterfacesSignalsModel::roleNames() const
{
    return {{InterfaceNameRole, "interfacename"}, {DataSignalsRole, "datasignals"}};
}

void ComInterfacesSignalsModel::updateInterfaces(const QVariantMap &map)
{
    beginResetModel();
    m_signalsByInterface.clear();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QList<DataSignal> signalList;
        // The wrapped list is its own metatype, so it is unpacked here; the check for plain lists
        // below would give it no entries.
        if (it.value().metaType() == QMetaType::fromType<ComSignalConfigList>()) {
            for (const ComSignalConfig &config : it.value().value<ComSignalConfigList>().configs)
                signalList.append(config.dataSignal);
            m_signalsByInterface.insert(it.key(), signalList);
            continue;
        }
        // QVariant::toList would turn a lone text into a one-element list; only lists count.
        const int type = it.value().metaType().id();
        const bool isList = type == QMetaType::QVariantList || type == QMetaType::QStringList;
        const QVariantList entries = isList ? it.value().toList() : QVariantList();
        signalList.reserve(entries.size());
        for (const QVariant &entry : entries) {
            if (entry.metaType() == QMetaType::fromType<ComSignalConfig>())
                signalList.append(entry.value<ComSignalConfig>().dataSignal);
            else if (const std::optional<DataSignal> signal = dataSignalFromMap(entry.toMap()))
                signalList.append(*signal);
        }
        m_signalsByInterface.insert(it.key(), signalList);
    }
    // Map keys come sorted, so rows stand in name order. An interface whose value held no usable
    // signals still gets its row, with an empty list.
    m_interfaces = map.keys();
    endResetModel();
}
