#pragma once

#include "video/videodevicesource.h"

#include <QAbstractListModel>

// The cameras of the machine for the source dialog, following cameras being plugged in and out
// (always as a whole model reset), and the row to preselect for a stored camera id.
class VideoDeviceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        DescriptionRole = Qt::UserRole + 1,
        DeviceIdRole,
        IsDefaultRole,
    };

    // Lists the system's cameras.
    explicit VideoDeviceModel(QObject *parent = nullptr);
    // Lists the cameras of `devices`, which must outlive the model.
    explicit VideoDeviceModel(VideoDeviceSource *devices, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row with exactly that id; else the last row reporting itself as the default; else 0;
    // -1 without any camera.
    Q_INVOKABLE int indexOfIdOrDefault(const QString &deviceId) const;

private:
    void refresh();

    VideoDeviceSource *m_devices;
    QList<VideoDeviceEntry> m_entries;
};
