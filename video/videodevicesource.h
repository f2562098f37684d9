#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;

// One camera as the system lists it.
struct VideoDeviceEntry
{
    QByteArray id; // the device id as Qt Multimedia reports it (UTF-8)
    QString description;
    bool isDefault = false;
};

// One opened camera. The production form wraps a QCamera; tests drive a fake.
class VideoCamera : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QByteArray deviceId() const = 0;
    virtual bool isActive() const = 0;
    virtual bool hasError() const = 0;
    virtual QString errorString() const = 0;
    virtual void setActive(bool active) = 0;
    // Joins the camera to the capture session, or (null) takes it out of the session it is in.
    virtual void attach(QMediaCaptureSession *session) = 0;

signals:
    void activeChanged();
    void errorOccurred();
};

// The cameras of the machine: their list, its change notice, and opening one of them.
class VideoDeviceSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<VideoDeviceEntry> videoInputs() const = 0;
    // A camera for the device of that id, owned by `parent`; null when the device is not listed.
    virtual VideoCamera *openCamera(const QByteArray &id, QObject *parent) = 0;

    // The entry that reports itself as the default, else the first; an empty id when there is none.
    VideoDeviceEntry defaultVideoInput() const;

signals:
    void videoInputsChanged();
};

// The system's cameras through QMediaDevices and QCamera.
class SystemVideoDevices : public VideoDeviceSource
{
    Q_OBJECT

public:
    explicit SystemVideoDevices(QObject *parent = nullptr);

    QList<VideoDeviceEntry> videoInputs() const override;
    VideoCamera *openCamera(const QByteArray &id, QObject *parent) override;

private:
    QMediaDevices *m_mediaDevices;
};
