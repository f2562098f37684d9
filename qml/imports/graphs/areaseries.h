#pragma once

#include "abstractseries.h"
#include "lineseries.h"

#include <QPointer>

// The area between two line series, paired point by point: point i of the upper series with point i
// of the lower one (without a lower series, the value 0). A NaN in either leaves a gap in the area.
// The two line series only lend their points; they need not be part of the view.
class AreaSeries : public AbstractSeries
{
    Q_OBJECT
    QML_ELEMENT
    // Series of the upper edge; without it nothing is drawn.
    Q_PROPERTY(LineSeries *upperSeries READ upperSeries WRITE setUpperSeries NOTIFY upperSeriesChanged)
    // Series of the lower edge; without it the area reaches down to 0.
    Q_PROPERTY(LineSeries *lowerSeries READ lowerSeries WRITE setLowerSeries NOTIFY lowerSeriesChanged)
    // Colour of the outline of each filled piece; when not set, the fill colour.
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    // Width in pixels of the outline; 0 draws none.
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)

public:
    explicit AreaSeries(QObject *parent = nullptr);

    LineSeries *upperSeries() const;
    void setUpperSeries(LineSeries *series);
    LineSeries *lowerSeries() const;
    void setLowerSeries(LineSeries *series);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

signals:
    void upperSeriesChanged();
    void lowerSeriesChanged();
    void borderColorChanged();
    void borderWidthChanged();

private:
    void follow(QPointer<LineSeries> &slot, LineSeries *series);

    QPointer<LineSeries> m_upper;
    QPointer<LineSeries> m_lower;
    QColor m_borderColor;
    qreal m_borderWidth = 1;
};
