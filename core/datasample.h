#pragma once

#include <QList>
#include <QMetaType>

// The latest value of every signal of one instance, in signal-list order.
using SignalValuesList = QList<double>;

// One row of values of one interface.
struct DataSample
{
    // Microseconds since the epoch, from the process clock of the deliverable that made it.
    qint64 timestamp = 0;
    // One value per signal, in signal-list order.
    QList<double> values;
};

Q_DECLARE_METATYPE(DataSample)
