#pragma once

#include "xyseries.h"

// Points drawn as filled squares centred on each value.
class ScatterSeries : public XYSeries
{
    Q_OBJECT
    QML_ELEMENT
    // Edge length of each square in pixels; at least 1 is drawn.
    Q_PROPERTY(qreal markerSize READ markerSize WRITE setMarkerSize NOTIFY markerSizeChanged)

public:
    explicit ScatterSeries(QObject *parent = nullptr);

    qreal markerSize() const { return m_markerSize; }
    void setMarkerSize(qreal size);

signals:
    void markerSizeChanged();

private:
    qreal m_markerSize = 6;
};
