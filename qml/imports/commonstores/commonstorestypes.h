#pragma once

// The live-data models as module imports.commonstores shows them to the views.

#include "models/cominterfacesstatemodel.h"
#include "models/eventlogmodel.h"
#include "models/rawconsolelines.h"
#include "models/rawframemodel.h"
#include "models/realtimedatamodel.h"
#include "models/sessioninterfacesstatemodel.h"

#include <QQmlEngine>

// One instance shared with start-up; the engine deletes it when it is destroyed.
struct RealtimeDataModelQml
{
    Q_GADGET
    QML_FOREIGN(RealtimeDataModel)
    QML_SINGLETON
    QML_NAMED_ELEMENT(RealtimeDataModel)
public:
    static RealtimeDataModel *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
    {
        return RealtimeDataModel::create(qmlEngine, jsEngine);
    }
};

// One instance shared with start-up; the engine deletes it when it is destroyed.
struct EventLogModelQml
{
    Q_GADGET
    QML_FOREIGN(EventLogModel)
    QML_SINGLETON
    QML_NAMED_ELEMENT(EventLogModel)
public:
    static EventLogModel *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine)
    {
        return EventLogModel::create(qmlEngine, jsEngine);
    }
};

// Created by the engine the first time a view refers to it.
struct RawFrameModelQml
{
    Q_GADGET
    QML_FOREIGN(RawFrameModel)
    QML_SINGLETON
    QML_NAMED_ELEMENT(RawFrameModel)
};

// The raw console's lines, read from the RawFrameModel singleton.
struct RawConsoleLinesQml
{
    Q_GADGET
    QML_FOREIGN(RawConsoleLines)
    QML_NAMED_ELEMENT(RawConsoleLines)
};

struct ComInterfacesStateModelQml
{
    Q_GADGET
    QML_FOREIGN(ComInterfacesStateModel)
    QML_NAMED_ELEMENT(ComInterfacesStateModel)
};

struct SessionInterfacesStateModelQml
{
    Q_GADGET
    QML_FOREIGN(SessionInterfacesStateModel)
    QML_NAMED_ELEMENT(SessionInterfacesStateModel)
};
