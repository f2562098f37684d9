#pragma once

#include <QtQml/qqml.h>

#include "core/enums.h"

// The shared enumerations under this module's own URI, so that its QML reads Enums.Connected
// without importing the application module.
struct ForeignEnums
{
    Q_GADGET
    QML_FOREIGN(Enums)
    QML_NAMED_ELEMENT(Enums)
    QML_UNCREATABLE("Enums is not creatable")
};
