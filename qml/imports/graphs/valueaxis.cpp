/*
 * Holds the settings of one axis and reports their changes. Each setter returns early if the value
 * is the same, stores it, emits the property's own signal and then axisChanged(), so a listener
 * needs only that one connection to follow the whole axis. Storing comes before both signals, so
 * directly connected slots already read the new value. No setter checks its value or compares it
 * with another property, so they can be called in any order.
 */
#include "valueaxis.h"

#include <cmath>

namespace {

// NaN never equals itself; treat two NaNs as the same value so that setting NaN twice is no change.
bool sameReal(qreal a, qreal b)
{
    // The comparison is exact, with no tolerance: the smallest difference counts as a change,
    // while 0.0 and -0.0 count as equal.
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

ValueAxis::ValueAxis(QObject *parent) : QObject(parent) {}

void ValueAxis::setMin(qreal value)
{
    if (sameReal(m_min, value))
        return;
    m_min = value;
    emit minChanged();
    // Moving 0..10 to 20..30 with setMin() and then setMax() emits this twice, the first time
    // while the range is the reversed 20..10.
    emit axisChanged();
}

void ValueAxis::setMax(qreal value)
{
    if (sameReal(m_max, value))
        return;
    m_max = value;
    emit maxChanged();
    emit axisChanged();
}

void ValueAxis::setTickInterval(qreal value)
{
    if (sameReal(m_tickInterval, value))
        return;
    m_tickInterval = value;
    emit tickIntervalChanged();
    emit axisChanged();
}

void ValueAxis::setTickAnchor(qreal value)
{
    if (sameReal(m_tickAnchor, value))
        return;
    m_tickAnchor = value;
    emit tickAnchorChanged();
    emit axisChanged();
}

void ValueAxis::setSubTickCount(int value)
{
    if (m_subTickCount == value)
        return;
    m_subTickCount = value;
    emit subTickCountChanged();
    emit axisChanged();
}

void ValueAxis::setLabelFormat(const QString &value)
{
    if (m_labelFormat == value)
        return;
    m_labelFormat = value;
    emit labelFormatChanged();
    emit axisChanged();
}

void ValueAxis::setLabelDecimals(int value)
{
    if (m_labelDecimals == value)
        return;
    m_labelDecimals = value;
    emit labelDecimalsChanged();
    emit axisChanged();
}

void ValueAxis::setLabelsVisible(bool value)
{
    if (m_labelsVisible == value)
        return;
    m_labelsVisible = value;
    emit labelsVisibleChanged();
    emit axisChanged();
}

void ValueAxis::setLineVisible(bool value)
{
    if (m_lineVisible == value)
        return;
    m_lineVisible = value;
    emit lineVisibleChanged();
    emit axisChanged();
}

void ValueAxis::setGridVisible(bool value)
{
    if (m_gridVisible == value)
        return;
    m_gridVisible = value;
    emit gridVisibleChanged();
    emit axisChanged();
}

void ValueAxis::setSubGridVisible(bool value)
{
    if (m_subGridVisible == value)
        return;
    m_subGridVisible = value;
    emit subGridVisibleChanged();
    emit axisChanged();
}

void ValueAxis::setTitleText(const QString &value)
{
    if (m_titleText == value)
        return;
    m_titleText = value;
    emit titleTextChanged();
    emit axisChanged();
}

void ValueAxis::setVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    emit visibleChanged();
    emit axisChanged();
}
