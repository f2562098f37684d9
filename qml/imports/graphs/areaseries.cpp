/*
 * Turns every change of either edge series or of the outline into an update of the area itself, so
 * that watching the area is enough. Both edge setters hand their slot to follow(), which moves the
 * connections from the old series to the new one.
 */
#include "areaseries.h"

#include "lineseries.h"

AreaSeries::AreaSeries(QObject *parent) : AbstractSeries(parent) {}

LineSeries *AreaSeries::upperSeries() const
{
    return m_upper.data();
}

void AreaSeries::setUpperSeries(LineSeries *series)
{
    if (m_upper == series)
        return;
    follow(m_upper, series);
    emit upperSeriesChanged();
}

LineSeries *AreaSeries::lowerSeries() const
{
    return m_lower.data();
}

void AreaSeries::setLowerSeries(LineSeries *series)
{
    if (m_lower == series)
        return;
    follow(m_lower, series);
    emit lowerSeriesChanged();
}

void AreaSeries::setBorderColor(const QColor &color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    emit borderColorChanged();
    markUpdated();
}

void AreaSeries::setBorderWidth(qreal width)
{
    if (m_borderWidth == width)
        return;
    m_borderWidth = width;
    emit borderWidthChanged();
    markUpdated();
}

void AreaSeries::follow(QPointer<LineSeries> &slot, LineSeries *series)
{
    if (slot)
        disconnect(slot, nullptr, this, nullptr);
    // May be null, which clears the edge; the update below is still needed then.
    slot = series;
    if (series) {
        connect(series, &XYSeries::updated, this, &AreaSeries::markUpdated);
        // The QPointer is already null when destroyed is emitted, so a redraw after this update no
        // longer sees the series.
        connect(series, &QObject::destroyed, this, &AreaSeries::markUpdated);
    }
    markUpdated();
}
