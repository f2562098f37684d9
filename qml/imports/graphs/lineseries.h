#pragma once

#include "xyseries.h"

// Points joined by a line, drawn as a triangle strip; a NaN point breaks the line.
class LineSeries : public XYSeries
{
    Q_OBJECT
    QML_ELEMENT
    // Line width in pixels; at least 1 is drawn.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)

public:
    explicit LineSeries(QObject *parent = nullptr);

    qreal width() const { return m_width; }
    void setWidth(qreal width);

signals:
    void widthChanged();

private:
    qreal m_width = 2;
};
