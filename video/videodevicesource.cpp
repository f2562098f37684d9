/*
 * Connects the camera interfaces to Qt Multimedia. SystemVideoDevices keeps no list: each call
 * reads the devices afresh, and opening looks the id up again, so a camera unplugged since it was
 * listed yields null. An opened camera is wrapped in a SystemCamera, which passes calls and
 * signals through and holds no state besides its QCamera.
 */
#include "video/videodevicesource.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>

namespace {

class SystemCamera : public VideoCamera
{
public:
    // The QCamera is a child of the wrapper and is deleted with it. Opening does not start it;
    // that takes setActive(true).
    SystemCamera(const QCameraDevice &device, QObject *parent)
        : VideoCamera(parent)
        , m_camera(new QCamera(device, this))
    {
        connect(m_camera, &QCamera::activeChanged, this, &VideoCamera::activeChanged);
        connect(m_camera, &QCamera::errorOccurred, this, &VideoCamera::errorOccurred);
    }

    QByteArray deviceId() const override { return m_camera->cameraDevice().id(); }
    bool isActive() const override { return m_camera->isActive(); }
    bool hasError() const override { return m_camera->error() != QCamera::NoError; }
    QString errorString() const override { return m_camera->errorString(); }
    void setActive(bool active) override { m_camera->setActive(active); }

    void attach(QMediaCaptureSession *session) override
    {
        if (session) {
            // Detaching needs no session from the caller: the camera is asked which one it belongs
            // to, and without one nothing happens.
            session->setCamera(m_camera);
        } else if (QMediaCaptureSession *current = m_camera->captureSession()) {
            current->setCamera(nullptr);
        }
    }

private:
    QCamera *m_camera;
};

} // namespace

// The first default wins, whereas VideoDeviceModel::indexOfIdOrDefault() takes the last: with a, b
// (default) and c (default), this returns b.
VideoDeviceEntry VideoDeviceSource::defaultVideoInput() const
{
    const QList<VideoDeviceEntry> inputs = videoInputs();
    for (const VideoDeviceEntry &entry : inputs) {
        if (entry.isDefault)
            return entry;
    }
    // Without a default this is the first camera, and for an empty list a default-constructed
    // entry.
    return inputs.value(0);
}

SystemVideoDevices::SystemVideoDevices(QObject *parent)
    : VideoDeviceSource(parent)
    , m_mediaDevices(new QMediaDevices(this))
{
    // The object is held for this signal; the lists themselves come from static functions.
    connect(m_mediaDevices, &QMediaDevices::videoInputsChanged, this, &VideoDeviceSource::videoInputsChanged);
}

QList<VideoDeviceEntry> SystemVideoDevices::videoInputs() const
{
    QList<VideoDeviceEntry> entries;
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    entries.reserve(devices.size());
    for (const QCameraDevice &device : devices)
        entries.append({device.id(), device.description(), device.isDefault()});
    return entries;
}

// The id must match exactly; there is no falling back to the default camera. The new camera
// belongs to the given parent.
VideoCamera *SystemVideoDevices::openCamera(const QByteArray &id, QObject *parent)
{
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    for (const QCameraDevice &device : devices) {
        if (device.id() == id)
            return new SystemCamera(device, parent);
    }
    return nullptr;
}
