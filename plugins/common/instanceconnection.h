#pragma once

#include "core/databatch.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QObject>
#include <QString>

// One instance's link, living on its plug-in's connection-manager thread. The manager starts it with
// a connect of the plug-in's own configuration type; everything it reports carries the instance name.
class InstanceConnection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Stops the link; nothing when it is not running.
    virtual void disconnect() = 0;
    // Whether the link runs, so that a disconnect has something to stop.
    virtual bool isActive() const = 0;
    // Stops the link and whatever threads it keeps; run before the connection is removed.
    virtual void cleanup() = 0;

signals:
    // Samples of the instance.
    void dataReceived(const QString &instanceName, const DataBatch &batch);
    // One raw frame of the instance.
    void rawDataReceived(const QString &instanceName, const RawFrame &frame);
    // The instance's state changed.
    void comStateChanged(const QString &instanceName, Enums::ComState state);
    // The instance failed.
    void errorOccurred(const QString &instanceName, const QString &message);
};
