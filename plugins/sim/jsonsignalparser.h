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
// never runs with a list that silently lacks a signal. Files larger than MaxFileBytes or with more
// than MaxSignals entries are refused before any entry is looked at. The faults of a refused file
// are summarised in one sentence: the first MaxListedFaults, each naming its entry
// ("dataSignals[3]"), then "(and N more faults)". That sentence is both the reason handed back
// and the one warning written to the log with the file's path.
//
// Parsing may take a while for a large file: plug-ins read files through SignalListFileReader,
// which calls parse on a thread of its own. parse itself touches no shared state.
//
// The simulated, serial, S7 and UDP plug-ins all link this parser (target tm_jsonsignalparser).
class JsonSignalParser
{
public:
    // The largest signal-list file that is read, in bytes.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    // The most entries a signal-list file may hold.
    static constexpr int MaxSignals = 2000;
    // How many faults the summary of a refused file names before it only counts the rest.
    static constexpr int MaxListedFaults = 3;

    // Returns the signals of the file at filePath in file order, or an empty list when the file
    // cannot be opened, exceeds a limit, is not JSON, has no "dataSignals" array, holds no signal
    // or holds a faulty entry. When errorMessage is given it receives a sentence on why the list
    // is empty.
    static QList<ComSignalConfig> parse(const QString &filePath, QString *errorMessage = nullptr);
};
