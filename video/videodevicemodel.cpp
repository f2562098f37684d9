/*
 * Serves a stored copy of the source's camera list to views and replaces it whenever the source
 * reports a change. Row count, data and the lookup by id read that same copy, so they agree with
 * each other between two resets.
 */
#include "video/videodevicemodel.h"

VideoDeviceModel::VideoDeviceModel(QObject *parent)
    : VideoDeviceModel(new SystemVideoDevices, parent)
{
    // Only the source made here is adopted; one passed in by a caller keeps its owner.
    m_devices->setParent(this);
}

VideoDeviceModel::VideoDeviceModel(VideoDeviceSource *devices, QObject *parent)
    : QAbstractListModel(parent)
    , m_devices(devices)
    , m_entries(devices->videoInputs())
{
    connect(m_devices, &VideoDeviceSource::videoInputsChanged, this, &VideoDeviceModel::refresh);
}

int VideoDeviceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant VideoDeviceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const VideoDeviceEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case DescriptionRole:
        return entry.description;
    case DeviceIdRole:
        // Handed out as UTF-8 text, which indexOfIdOrDefault() turns back into bytes to compare.
        return QString::fromUtf8(entry.id);
    case IsDefaultRole:
        return entry.isDefault;
    default:
        return {};
    }
}

QHash<int, QByteArray> VideoDeviceModel::roleNames() const
{
    return {
        {DescriptionRole, "description"},
        {DeviceIdRole, "deviceId"},
        {IsDefaultRole, "isDefault"},
    };
}

int VideoDeviceModel::indexOfIdOrDefault(const QString &deviceId) const
{
    if (m_entries.isEmpty())
        return -1;
    const QByteArray id = deviceId.toUtf8();
    int result = 0;
    // With a, b (default) and c (default), "a" gives row 0, while "x" or an empty id gives row 2.
    for (int row = 0; row < m_entries.size(); ++row) {
        if (!id.isEmpty() && m_entries.at(row).id == id)
            return row;
        if (m_entries.at(row).isDefault)
            result = row;
    }
    return result;
}

void VideoDeviceModel::refresh()
{
    // The copy is swapped between the two reset calls, so views drop their old indexes.
    beginResetModel();
    m_entries = m_devices->videoInputs();
    endResetModel();
}
