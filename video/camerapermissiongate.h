#pragma once

#include <QObject>

#include <functional>

// Whether the application may use the camera. Qt 6.5 brought a permission API (QCameraPermission);
// before it there is nothing to ask, and a camera the user may not open shows as a camera error.
// Tests put a double in place to drive the undetermined and refused paths.
class CameraPermissionGate : public QObject
{
    Q_OBJECT

public:
    enum class Status {
        Undetermined,
        Granted,
        Denied,
    };
    Q_ENUM(Status)

    using Answer = std::function<void(Status status)>;

    using QObject::QObject;

    virtual Status check() const;
    // Asks the user; the answer comes once, from the event loop, and is dropped when `context` dies first.
    virtual void request(QObject *context, Answer answer);
};
