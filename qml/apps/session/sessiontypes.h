#pragma once

// The list models that the session page's stores create, as module apps.session names them.

#include "models/discoverylistmodel.h"
#include "models/signallistmodel.h"

#include <QQmlEngine>

struct SignalListModelQml
{
    Q_GADGET
    QML_FOREIGN(SignalListModel)
    QML_NAMED_ELEMENT(SignalListModel)
};

struct DiscoveryListModelQml
{
    Q_GADGET
    QML_FOREIGN(DiscoveryListModel)
    QML_NAMED_ELEMENT(DiscoveryListModel)
};
