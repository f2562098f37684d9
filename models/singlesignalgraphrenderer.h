#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QVector>

#include "models/singlesignalmanager.h"

// Draws the recent history of one SingleSignalManager as a sparkline: a line through the newest
// samples, right-aligned so the newest sits at the right edge, over an area that fades from the
// fill colour at the line to transparent at the bottom. Repaints on every history change.
class SingleSignalGraphRenderer : public QQuickItem
{
    Q_OBJECT
    // The history source; not owned.
    Q_PROPERTY(SingleSignalManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    // Sample positions across the width; at least 2.
    Q_PROPERTY(int maxPoints READ maxPoints WRITE setMaxPoints NOTIFY maxPointsChanged)
    // Value at the bottom edge.
    Q_PROPERTY(double yMin READ yMin WRITE setYMin NOTIFY yMinChanged)
    // Value at the top edge.
    Q_PROPERTY(double yMax READ yMax WRITE setYMax NOTIFY yMaxChanged)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor NOTIFY lineColorChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    // Colour of the area; an invalid colour means the line colour.
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    // Opacity of the area at the line, 0 to 1.
    Q_PROPERTY(double fillOpacity READ fillOpacity WRITE setFillOpacity NOTIFY fillOpacityChanged)

public:
    explicit SingleSignalGraphRenderer(QQuickItem *parent = nullptr);

    SingleSignalManager *manager() const { return m_manager.data(); }
    void setManager(SingleSignalManager *manager);
    int maxPoints() const { return m_maxPoints; }
    void setMaxPoints(int maxPoints);
    double yMin() const { return m_yMin; }
    void setYMin(double value);
    double yMax() const { return m_yMax; }
    void setYMax(double value);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &colour);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &colour);
    double fillOpacity() const { return m_fillOpacity; }
    void setFillOpacity(double opacity);

signals:
    void managerChanged();
    void maxPointsChanged();
    void yMinChanged();
    void yMaxChanged();
    void lineColorChanged();
    void lineWidthChanged();
    void fillColorChanged();
    void fillOpacityChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private slots:
    void onHistoryChanged();

private:
    QPointer<SingleSignalManager> m_manager;
    int m_maxPoints = 260;
    double m_yMin = -200.0;
    double m_yMax = 300.0;
    QColor m_lineColor = QColor(0x3D, 0x8A, 0xFF);
    double m_lineWidth = 2.0;
    QColor m_fillColor;
    double m_fillOpacity = 0.3;
    QVector<float> m_buffer = QVector<float>(260, 0.0f);
    int m_count = 0;
};
