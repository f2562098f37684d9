#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QString>

// Reads signal-list files: a JSON object whose "dataSignals" array holds one object per signal
// ("name", "dataType", "description", "unit", "minValue", "maxValue" and the protocol keys "db",
// "byteOffset", "bit", "messageId", "startBit", "length", "byteOrder", "factor", "offset", "topic",
// "jsonPath", "characteristicUuid", "simulationBehavior", "updateRateMs").
//
// A file is taken whole or not at all: when any entry is unusable the result is empty, so a plug-in
// never runs with a list that silently lacks a signal. Every fault is written to the log with the
// file and the entry ("dataSignals[3]") it concerns.
//
// The simulated, serial, S7 and UDP plug-ins all link this parser (target tm_jsonsignalparser).
class JsonSignalParser
{
public:
    // Returns the signals of the file at filePath in file order, or an empty list when the file
    // cannot be opened, is not JSON, has no "dataSignals" array, holds no signal or holds a faulty
    // entry. When errorMessage is given it receives a sentence on why the list is empty.
    static QList<ComSignalConfig> parse(const QString &filePath, QString *errorMessage = nullptr);
};
