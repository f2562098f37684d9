#pragma once

// The live-data types that the dashboard views create or obtain in module apps.dashboard.

#include "models/cominterfacessignalsmodel.h"
#include "models/dashboardmanager.h"
#include "models/graphsignalmanager.h"
#include "models/singlesignalgraphrenderer.h"
#include "models/singlesignalmanager.h"
#include "models/singlesignalmanagerregistry.h"
#include "models/throttledvalueproxy.h"
#include "models/wifinetworkmodel.h"

#include <QQmlEngine>

// Created and owned by the engine on first use.
struct SingleSignalManagerRegistryQml
{
    Q_GADGET
    QML_FOREIGN(SingleSignalManagerRegistry)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SingleSignalManagerRegistry)
};

struct SingleSignalManagerQml
{
    Q_GADGET
    QML_FOREIGN(SingleSignalManager)
    QML_NAMED_ELEMENT(SingleSignalManager)
    QML_UNCREATABLE("Obtained from SingleSignalManagerRegistry")
};

struct ThrottledValueProxyQml
{
    Q_GADGET
    QML_FOREIGN(ThrottledValueProxy)
    QML_NAMED_ELEMENT(ThrottledValueProxy)
};

struct SingleSignalGraphRendererQml
{
    Q_GADGET
    QML_FOREIGN(SingleSignalGraphRenderer)
    QML_NAMED_ELEMENT(SingleSignalGraphRenderer)
};

struct GraphSignalManagerQml
{
    Q_GADGET
    QML_FOREIGN(GraphSignalManager)
    QML_NAMED_ELEMENT(GraphSignalManager)
};

struct ComInterfacesSignalsModelQml
{
    Q_GADGET
    QML_FOREIGN(ComInterfacesSignalsModel)
    QML_NAMED_ELEMENT(ComInterfacesSignalsModel)
};

// Created by the engine; the canvas snaps drops and moves to cells through it.
struct GridSnapHelperQml
{
    Q_GADGET
    QML_FOREIGN(GridSnapHelper)
    QML_SINGLETON
    QML_NAMED_ELEMENT(GridSnapHelper)
};

// Sample rows for the table content.
struct WifiModelQml
{
    Q_GADGET
    QML_FOREIGN(WifiNetworkModel)
    QML_NAMED_ELEMENT(WifiModel)
};
