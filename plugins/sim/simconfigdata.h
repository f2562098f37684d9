#pragma once

#include "core/datasignal.h"

#include <QList>
#include <QMetaType>
#include <QString>

// Configuration of one simulated instance. Copied across threads; passed by name to the
// connection manager's slots, hence registered as "SimConfigData".
struct SimConfigData
{
    // Name of the instance.
    QString instanceName;
    // Signals to simulate; their order is the order of the values in every sample.
    QList<DataSignal> dataSignals;
    // Samples per second, 1 to 100.
    int updateRate = 20;
    // 0 Low, 1 Medium, 2 High.
    int signalVariation = 1;
    // Noise scale, 0.0 to 5.0.
    double noiseLevel = 1.0;
    // "Predictable" selects the predictable generator; any other text the realistic simulation.
    QString mode = QStringLiteral("Realistic");
    // Number of signals last requested for the Predictable set, 1 to 20.
    int signalCount = 5;
};

Q_DECLARE_METATYPE(SimConfigData)
