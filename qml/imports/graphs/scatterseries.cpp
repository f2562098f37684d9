/*
 * Stores the marker size and passes a change on only when it differs.
 */
#include "scatterseries.h"

ScatterSeries::ScatterSeries(QObject *parent) : XYSeries(parent) {}

void ScatterSeries::setMarkerSize(qreal size)
{
    if (m_markerSize == size)
        return;
    m_markerSize = size;
    emit markerSizeChanged();
    markUpdated();
}
