#pragma once

#include <QObject>
#include <QtQml/qqml.h>

// Work put off to the next pass of the event loop, done once however often it was asked for
// before then, and only while the object that asked for it is still there. Declared inside that
// object, with the work in its handler:
//
//     DeferredCall {
//         id: refreshLater
//         onTriggered: root.refresh()
//     }
//     ... refreshLater.schedule()
//
// Qt.callLater cannot be used for work of an object that a view may drop: a view (Repeater,
// ListView, Instantiator) takes a dropped delegate's QML context away at once and deletes the
// delegate only later, and a Qt.callLater queued before then still runs, in the lost context,
// where the first function or id it names is no longer found. A deferred call goes with its
// object: it does nothing once its QML context is gone, and is never run once it is deleted.
class DeferredCall : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    /// Asks for triggered() on the next pass of the event loop; further requests before then are
    /// part of the same one.
    Q_INVOKABLE void schedule();

signals:
    /// The requested call, on the pass after the first request since the last call.
    void triggered();

private:
    void run();

    bool m_scheduled = false;
};
