/*
 * Keeps the scene graph nodes of a graph and refills their vertex buffers in place. GraphRootNode
 * builds a fixed tree whose child order is the drawing order, and holds one SeriesNode per series
 * under a clip node. FlatColorNode sizes its buffer first, then writes the vertices and marks what
 * changed for the renderer. Revision numbers start at all ones, so a fresh node does not count as
 * up to date until markCurrent stores real ones.
 */
#include "graphnodes.h"

#include <QtQuick/QSGClipNode>

#include <algorithm>
#include <cstring>

// Geometry and material are members, so the node is given their addresses but not the flags that
// would make it delete them.
FlatColorNode::FlatColorNode(unsigned int drawingMode)
    : m_geometry(QSGGeometry::defaultAttributes_Point2D(), 0)
{
    m_geometry.setDrawingMode(drawingMode);
    m_geometry.setVertexDataPattern(QSGGeometry::DynamicPattern);
    setGeometry(&m_geometry);
    setMaterial(&m_material);
}

void FlatColorNode::setVertices(const GraphGeometry::VertexList &vertices, const QColor &color)
{
    const int count = color.alpha() > 0 ? int(vertices.size()) : 0;
    // Has to come before the copy, as allocating may replace the buffer that vertexData returns.
    resize(count);
    if (count > 0)
        std::memcpy(m_geometry.vertexData(), vertices.data(), size_t(count) * sizeof(GraphGeometry::Vertex));
    setColor(color);
}

void FlatColorNode::setLineStrip(const QPointF *points, qsizetype count, const GraphGeometry::PlotMapping &mapping,
                                 double width, const QColor &color)
{
    // joinsOn is false because the strip starts at the very beginning of the buffer.
    const qsizetype bound = color.alpha() > 0 && mapping.isValid() ? GraphGeometry::lineStripBound(count, false) : 0;
    resize(int(bound));
    if (bound > 0) {
        auto *first = static_cast<GraphGeometry::Vertex *>(m_geometry.vertexData());
        GraphGeometry::Vertex *end = GraphGeometry::writeLineStrip(first, first, points, count, mapping, width);
        // Fills the places the strip left unused, which would otherwise draw old or undefined
        // vertices. Five points with a NaN in the middle write 10 of 16 vertices, and the last one
        // is repeated 6 times. If nothing was written, all of them become (0, 0).
        std::fill(end, first + bound, end == first ? GraphGeometry::Vertex{0, 0} : end[-1]);
    }
    setColor(color);
}

void FlatColorNode::resize(int count)
{
    const bool gainsVertices = m_geometry.vertexCount() == 0 && count > 0;
    if (m_geometry.vertexCount() != count)
        m_geometry.allocate(count);
    // The renderer leaves a node without vertices out of its batches, and a later change of the
    // geometry alone does not make it look at the node again: the node would stay undrawn until
    // something else on the window rebuilt the batches. A change of material on a node outside
    // every batch does make it rebuild them.
    markDirty(gainsVertices ? QSGNode::DirtyGeometry | QSGNode::DirtyMaterial : QSGNode::DirtyGeometry);
}

void FlatColorNode::setColor(const QColor &color)
{
    if (m_material.color() != color) {
        m_material.setColor(color);
        markDirty(QSGNode::DirtyMaterial);
    }
}

// The mode must suit the vertices: strips for lines and areas, triangles for appendPointQuads.
void FlatColorNode::setDrawingMode(unsigned int drawingMode)
{
    if (m_geometry.drawingMode() != drawingMode) {
        m_geometry.setDrawingMode(drawingMode);
        markDirty(QSGNode::DirtyGeometry);
    }
}

SeriesNode::SeriesNode()
    : m_fill(new FlatColorNode(QSGGeometry::DrawTriangleStrip)),
      m_border(new FlatColorNode(QSGGeometry::DrawTriangleStrip))
{
    // Deleting the series node deletes both children. The border is appended second, so it is
    // drawn over the fill.
    m_fill->setFlag(QSGNode::OwnedByParent);
    m_border->setFlag(QSGNode::OwnedByParent);
    appendChildNode(m_fill);
    appendChildNode(m_border);
}

bool SeriesNode::isCurrent(quint64 seriesRevision, quint64 layoutRevision) const
{
    return m_seriesRevision == seriesRevision && m_layoutRevision == layoutRevision;
}

void SeriesNode::markCurrent(quint64 seriesRevision, quint64 layoutRevision)
{
    m_seriesRevision = seriesRevision;
    m_layoutRevision = layoutRevision;
}

GraphRootNode::GraphRootNode()
    : subGrid(new FlatColorNode(QSGGeometry::DrawTriangles)),
      mainGrid(new FlatColorNode(QSGGeometry::DrawTriangles)),
      plotClip(new QSGClipNode),
      axisXSubTicks(new FlatColorNode(QSGGeometry::DrawTriangles)),
      axisYSubTicks(new FlatColorNode(QSGGeometry::DrawTriangles)),
      axisXLines(new FlatColorNode(QSGGeometry::DrawTriangles)),
      axisYLines(new FlatColorNode(QSGGeometry::DrawTriangles)),
      m_clipGeometry(QSGGeometry::defaultAttributes_Point2D(), 4)
{
    // Only the children of plotClip are clipped, so the grid and the axis nodes may reach beyond
    // the plot.
    plotClip->setIsRectangular(true);
    plotClip->setGeometry(&m_clipGeometry);
    for (QSGNode *node : {static_cast<QSGNode *>(subGrid), static_cast<QSGNode *>(mainGrid),
                          static_cast<QSGNode *>(plotClip), static_cast<QSGNode *>(axisXSubTicks),
                          static_cast<QSGNode *>(axisYSubTicks), static_cast<QSGNode *>(axisXLines),
                          static_cast<QSGNode *>(axisYLines)}) {
        node->setFlag(QSGNode::OwnedByParent);
        appendChildNode(node);
    }
}

void GraphRootNode::setPlotRect(const QRectF &rect)
{
    if (plotClip->clipRect() == rect)
        return;
    // The clip rectangle and its four-vertex geometry describe the same area and must change
    // together.
    plotClip->setClipRect(rect);
    QSGGeometry::updateRectGeometry(&m_clipGeometry, rect);
    plotClip->markDirty(QSGNode::DirtyGeometry);
}

// Only the generation decides: a different count under the same generation changes nothing. New
// nodes match no revision yet, so their contents must be filled in again.
void GraphRootNode::setSeries(int count, quint64 generation)
{
    if (generation == m_seriesGeneration)
        return;
    m_seriesGeneration = generation;
    // Detaching the nodes does not free them, hence the deletes that follow.
    plotClip->removeAllChildNodes();
    for (SeriesNode *node : m_seriesNodes)
        delete node;
    m_seriesNodes.clear();
    for (int i = 0; i < count; ++i) {
        auto *node = new SeriesNode;
        plotClip->appendChildNode(node);
        m_seriesNodes.push_back(node);
    }
}
