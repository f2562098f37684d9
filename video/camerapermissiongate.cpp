/*
 * Translates Qt's camera permission into the gate's own states; where Qt is older than 6.5, both
 * methods answer Granted. check() reads the present state without asking, while request() hands
 * its result to the callback.
 */
#include "video/camerapermissiongate.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QPermissions>
#endif

CameraPermissionGate::Status CameraPermissionGate::check() const
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (qApp->checkPermission(QCameraPermission{})) {
    case Qt::PermissionStatus::Granted:
        return Status::Granted;
    case Qt::PermissionStatus::Denied:
        return Status::Denied;
    case Qt::PermissionStatus::Undetermined:
        break;
    }
    return Status::Undetermined;
#else
    return Status::Granted;
#endif
}

void CameraPermissionGate::request(QObject *context, Answer answer)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    qApp->requestPermission(QCameraPermission{}, context, [answer](const QPermission &permission) {
        // Whatever is not a grant counts as Denied here, so the callback never receives
        // Undetermined.
        answer(permission.status() == Qt::PermissionStatus::Granted ? Status::Granted : Status::Denied);
    });
#else
    // The zero timer keeps the callback from running before request() has returned.
    QTimer::singleShot(0, context, [answer] { answer(Status::Granted); });
#endif
}
