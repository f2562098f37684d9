/*
 * Setters ignore an equal value, so repeated writes emit nothing. Visibility and colour changes
 * also call markUpdated(); a name is not drawn and leaves the revision alone.
 */
#include "abstractseries.h"

AbstractSeries::AbstractSeries(QObject *parent) : QObject(parent) {}

void AbstractSeries::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void AbstractSeries::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
    markUpdated();
}

void AbstractSeries::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    markUpdated();
}

void AbstractSeries::markUpdated()
{
    // Raised before the signal, so that slots already read the new revision.
    ++m_revision;
    emit updated();
}
