#pragma once

#include "graphgeometry.h"

#include <QColor>
#include <QtQuick/QSGFlatColorMaterial>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGNode>

#include <vector>

class QSGClipNode;

// A geometry node of one flat colour whose vertices are replaced wholesale; the vertex buffer is
// reallocated only when the vertex count changes.
class FlatColorNode : public QSGGeometryNode
{
public:
    explicit FlatColorNode(unsigned int drawingMode);

    // Replaces the vertices; a transparent colour draws nothing.
    void setVertices(const GraphGeometry::VertexList &vertices, const QColor &color);
    // Replaces the vertices with the line strip of the points (GraphGeometry::appendLineStrip),
    // written straight into the node's own buffer. The buffer holds lineStripBound vertices, so that
    // its size changes only with the number of points: what the strip leaves of it repeats the last
    // vertex (triangles without area).
    void setLineStrip(const QPointF *points, qsizetype count, const GraphGeometry::PlotMapping &mapping,
                      double width, const QColor &color);
    void setDrawingMode(unsigned int drawingMode);

private:
    // Gives the geometry count vertices (reallocating only when the count changes) and marks it dirty.
    void resize(int count);
    void setColor(const QColor &color);

    QSGGeometry m_geometry;
    QSGFlatColorMaterial m_material;
};

// The nodes of one series: a fill (line, points or area) and an optional border.
class SeriesNode : public QSGNode
{
public:
    SeriesNode();

    FlatColorNode *fill() const { return m_fill; }
    FlatColorNode *border() const { return m_border; }
    // Whether the nodes already show this revision of the series under this layout.
    bool isCurrent(quint64 seriesRevision, quint64 layoutRevision) const;
    void markCurrent(quint64 seriesRevision, quint64 layoutRevision);

private:
    FlatColorNode *m_fill;
    FlatColorNode *m_border;
    quint64 m_seriesRevision = ~quint64(0);
    quint64 m_layoutRevision = ~quint64(0);
};

// The whole node tree of a graph, bottom to top: grid, series clipped to the plot, axes.
class GraphRootNode : public QSGNode
{
public:
    GraphRootNode();

    FlatColorNode *subGrid;
    FlatColorNode *mainGrid;
    QSGClipNode *plotClip;
    FlatColorNode *axisXSubTicks;
    FlatColorNode *axisYSubTicks;
    FlatColorNode *axisXLines;
    FlatColorNode *axisYLines;
    // Layout revision of the view that the grid and axis nodes show.
    quint64 layoutRevision = ~quint64(0);

    void setPlotRect(const QRectF &rect);
    // The series nodes in drawing order; rebuilt when the view's series list changes.
    const std::vector<SeriesNode *> &seriesNodes() const { return m_seriesNodes; }
    // Makes count fresh series nodes when the view's series list generation moved on.
    void setSeries(int count, quint64 generation);

private:
    QSGGeometry m_clipGeometry;
    std::vector<SeriesNode *> m_seriesNodes;
    quint64 m_seriesGeneration = ~quint64(0);
};
