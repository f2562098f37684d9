#pragma once

#include "core/comsignalconfig.h"

#include <QList>

#include <optional>

// A signal of the given type with an optional S7 address, as a signal-list file gives it.
inline ComSignalConfig s7Signal(const QString &name, DataType type, std::optional<int> db,
                                std::optional<int> byteOffset, std::optional<int> bit = std::nullopt)
{
    ComSignalConfig signal;
    signal.dataSignal = DataSignalBuilder().setName(name).setDataType(type).setDescription(QString()).build();
    if (db || byteOffset || bit)
        signal.simatic = SimaticSignalConfig{db, byteOffset, bit};
    return signal;
}
