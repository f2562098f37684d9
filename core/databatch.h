#pragma once

#include "core/datasample.h"

#include <QList>
#include <QMetaType>
#include <QString>

// What an interface delivers at once.
struct DataBatch
{
    // The instance that produced the batch.
    QString instanceName;
    // Samples in time order; the recorder gets the batch only when there are any.
    QList<DataSample> samples;
    // Latest value of every signal in signal-list order; may be empty, then the live views take
    // the values of the last sample.
    SignalValuesList latestValues;
};

Q_DECLARE_METATYPE(DataBatch)
