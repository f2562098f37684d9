/*
 * Stores the line width and marks the series updated on change.
 */
#include "lineseries.h"

LineSeries::LineSeries(QObject *parent) : XYSeries(parent) {}

void LineSeries::setWidth(qreal width)
{
    if (m_width == width)
        return;
    m_width = width;
    emit widthChanged();
    markUpdated();
}

