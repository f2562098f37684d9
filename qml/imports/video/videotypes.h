#pragma once

// The video types of the video library as the QML types of this module.

#include "video/videodevicemodel.h"
#include "video/videosourceconfig.h"
#include "video/videostreamcontroller.h"
#include "video/videostreampassword.h"

#include <QtQml/qqml.h>

struct VideoSourceConfigQml
{
    Q_GADGET
    QML_FOREIGN(VideoSourceConfig)
    QML_NAMED_ELEMENT(VideoSourceConfig)
};

struct VideoDeviceModelQml
{
    Q_GADGET
    QML_FOREIGN(VideoDeviceModel)
    QML_NAMED_ELEMENT(VideoDeviceModel)
};

struct VideoStreamControllerQml
{
    Q_GADGET
    QML_FOREIGN(VideoStreamController)
    QML_NAMED_ELEMENT(VideoStreamController)
};

struct VideoStreamPasswordQml
{
    Q_GADGET
    QML_FOREIGN(VideoStreamPassword)
    QML_NAMED_ELEMENT(VideoStreamPassword)
};
