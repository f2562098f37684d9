/*
 * Offers a list of readings to views as read-only rows, replaced as a whole. A new list is first
 * compared with the current one, so that publishing the same values again does not make views
 * rebuild their delegates.
 */
#include "models/signalreadingmodel.h"

// qFuzzyCompare() is relative: 100 and 100.00000000001 count as equal, but 0 equals only an exact
// 0, so a step from 0 to 1e-20 is a change.
bool operator==(const SignalReading &a, const SignalReading &b)
{
    const DataSignal &x = a.m_signal;
    const DataSignal &y = b.m_signal;
    return x.name() == y.name() && x.dataType() == y.dataType() && x.description() == y.description()
        && x.unit() == y.unit() && x.minValue() == y.minValue() && x.maxValue() == y.maxValue()
        && qFuzzyCompare(a.m_value, b.m_value);
}

SignalReadingModel::SignalReadingModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void SignalReadingModel::setSignalReadingList(const QList<SignalReading> &readings)
{
    // Lists of different length or order differ as well, since readings are compared by position.
    if (readings == m_readings)
        return;
    beginResetModel();
    m_readings = readings;
    endResetModel();
    emit signalReadingListChanged();
}

int SignalReadingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_readings.size());
}

QVariant SignalReadingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_readings.size())
        return {};
    const SignalReading &reading = m_readings.at(index.row());
    switch (role) {
    case SignalNameRole:
        return reading.signal().name();
    case SignalValueRole:
        return reading.value();
    case SignalDataTypeRole:
        // Given as the enumeration's number, not as text.
        return int(reading.signal().dataType());
    case SignalMinValueRole:
        return reading.signal().minValue();
    case SignalMaxValueRole:
        return reading.signal().maxValue();
    default:
        return {};
    }
}

QHash<int, QByteArray> SignalReadingModel::roleNames() const
{
    return {{SignalNameRole, "signalName"},
            {SignalValueRole, "signalValue"},
            {SignalDataTypeRole, "signalDataType"},
            {SignalMinValueRole, "signalMinValue"},
            {SignalMaxValueRole, "signalMaxValue"}};
}
