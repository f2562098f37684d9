/*
 * Turns the manager's latest samples into two scene graph nodes, a filled strip and the line above
 * it. Setters and history changes only store state and call update(); the drawing data is made
 * later in updatePaintNode(), which Qt Quick runs while the GUI thread is blocked, so it can read
 * the members without a lock. The nodes are built once and then reused, with their vertices
 * written afresh on each pass.
 */
#include "models/singlesignalgraphrenderer.h"

#include "models/singlesignalmanager.h"
#include "models/sparklinegeometry.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace {

// qFuzzyCompare() finds 0 equal only to an exact 0, so a zero side is compared by absolute
// difference instead: 0 and 1e-13 count as unchanged, 0 and 0.5 do not.
bool dimensionUnchanged(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return qFuzzyCompare(a, b);
}

// The ownership flags make the node delete its geometry and material along with itself. The
// geometry starts without vertices; updatePaintNode() allocates them.
QSGGeometryNode *makeNode(const QSGGeometry::AttributeSet &attributes, unsigned int mode, QSGMaterial *material)
{
    auto *geometry = new QSGGeometry(attributes, 0, 0, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(mode);
    auto *node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

} // namespace

SingleSignalGraphRenderer::SingleSignalGraphRenderer(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode() for the item.
    setFlag(ItemHasContents, true);
    setClip(true);
}

void SingleSignalGraphRenderer::setManager(SingleSignalManager *manager)
{
    if (manager == m_manager)
        return;
    // The old manager must be disconnected first, or its history would go on triggering repaints
    // here. A null manager is allowed and leaves the graph empty.
    if (m_manager)
        disconnect(m_manager, &SingleSignalManager::historyChanged, this, &SingleSignalGraphRenderer::onHistoryChanged);
    m_manager = manager;
    if (manager)
        connect(manager, &SingleSignalManager::historyChanged, this, &SingleSignalGraphRenderer::onHistoryChanged);
    emit managerChanged();
    update();
}

void SingleSignalGraphRenderer::setMaxPoints(int maxPoints)
{
    // Raised before the comparison, so asking for 1 while the value is 2 changes and emits
    // nothing.
    maxPoints = std::max(maxPoints, 2);
    if (maxPoints == m_maxPoints)
        return;
    m_maxPoints = maxPoints;
    m_buffer.resize(maxPoints);
    emit maxPointsChanged();
    update();
}

void SingleSignalGraphRenderer::setYMin(double value)
{
    if (qFuzzyCompare(value, m_yMin))
        return;
    m_yMin = value;
    emit yMinChanged();
    update();
}

void SingleSignalGraphRenderer::setYMax(double value)
{
    if (qFuzzyCompare(value, m_yMax))
        return;
    m_yMax = value;
    emit yMaxChanged();
    update();
}

void SingleSignalGraphRenderer::setLineColor(const QColor &colour)
{
    if (colour == m_lineColor)
        return;
    m_lineColor = colour;
    emit lineColorChanged();
    update();
}

void SingleSignalGraphRenderer::setLineWidth(double width)
{
    if (qFuzzyCompare(width, m_lineWidth))
        return;
    m_lineWidth = width;
    emit lineWidthChanged();
    update();
}

void SingleSignalGraphRenderer::setFillColor(const QColor &colour)
{
    if (colour == m_fillColor)
        return;
    m_fillColor = colour;
    emit fillColorChanged();
    update();
}

void SingleSignalGraphRenderer::setFillOpacity(double opacity)
{
    // Clamped before the comparison: 1.5 is stored as 1, and setting 1.5 again emits nothing.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, m_fillOpacity))
        return;
    m_fillOpacity = opacity;
    emit fillOpacityChanged();
    update();
}

void SingleSignalGraphRenderer::onHistoryChanged()
{
    update();
}

void SingleSignalGraphRenderer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new vertices, since they are relative to the item.
    if (!dimensionUnchanged(newGeometry.width(), oldGeometry.width())
        || !dimensionUnchanged(newGeometry.height(), oldGeometry.height()))
        update();
}

QSGNode *SingleSignalGraphRenderer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    QSGNode *root = oldNode;
    if (!root) {
        // The order of the children matters: the fill comes first so that the line is painted over
        // it, and the lookups below rely on indices 0 and 1.
        root = new QSGNode;
        root->appendChildNode(makeNode(QSGGeometry::defaultAttributes_ColoredPoint2D(), QSGGeometry::DrawTriangleStrip,
                                       new QSGVertexColorMaterial));
        auto *lineMaterial = new QSGFlatColorMaterial;
        lineMaterial->setColor(m_lineColor);
        auto *line = makeNode(QSGGeometry::defaultAttributes_Point2D(), QSGGeometry::DrawLineStrip, lineMaterial);
        line->geometry()->setLineWidth(float(m_lineWidth));
        root->appendChildNode(line);
    }
    auto *fillNode = static_cast<QSGGeometryNode *>(root->childAtIndex(0));
    auto *lineNode = static_cast<QSGGeometryNode *>(root->childAtIndex(1));

    auto *lineMaterial = static_cast<QSGFlatColorMaterial *>(lineNode->material());
    if (lineMaterial->color() != m_lineColor) {
        lineMaterial->setColor(m_lineColor);
        lineNode->markDirty(QSGNode::DirtyMaterial);
    }
    // Needs no dirty mark of its own, as both ways out of this method mark the line's geometry
    // dirty.
    lineNode->geometry()->setLineWidth(float(m_lineWidth));

    if (m_buffer.size() != m_maxPoints)
        m_buffer.resize(m_maxPoints);
    m_count = m_manager ? m_manager->copyLatest(m_buffer.data(), m_maxPoints, nullptr) : 0;

    const float w = float(width());
    const float h = float(height());
    QSGGeometry *lineGeometry = lineNode->geometry();
    QSGGeometry *fillGeometry = fillNode->geometry();
    // A line needs two samples and an area to be drawn in. Otherwise both nodes are emptied, so
    // that no earlier curve remains visible.
    if (m_count <= 1 || w <= 0.0f || h <= 0.0f) {
        lineGeometry->allocate(0);
        fillGeometry->allocate(0);
        lineNode->markDirty(QSGNode::DirtyGeometry);
        fillNode->markDirty(QSGNode::DirtyGeometry);
        return root;
    }

    // The renderer leaves a node without vertices out of its batches and does not look at it again
    // for a change of geometry alone; a change of material does make it rebuild them.
    const QSGNode::DirtyState refilled = lineGeometry->vertexCount() == 0
            ? QSGNode::DirtyGeometry | QSGNode::DirtyMaterial
            : QSGNode::DirtyState(QSGNode::DirtyGeometry);
    // The vertex count tested for refilled changes here, so that test has to come before this
    // call.
    lineGeometry->allocate(m_count);
    // The points are written straight into the vertex memory, which requires Sparkline::Point to
    // have the same layout as QSGGeometry::Point2D.
    auto *points = reinterpret_cast<Sparkline::Point *>(lineGeometry->vertexDataAsPoint2D());
    Sparkline::linePoints(m_buffer.constData(), m_count, m_maxPoints, w, h, m_yMin, m_yMax, points);
    lineNode->markDirty(refilled);

    const Sparkline::Rgba top = Sparkline::fillVertexColor(m_fillColor, m_lineColor, m_fillOpacity);
    fillGeometry->allocate(2 * m_count);
    QSGGeometry::ColoredPoint2D *fill = fillGeometry->vertexDataAsColoredPoint2D();
    // Each sample gives a pair of vertices, one on the line and one directly below it on the
    // bottom edge. Three samples make six vertices, and the strip joins them into four triangles.
    for (int i = 0; i < m_count; ++i) {
        fill[2 * i].set(points[i].x, points[i].y, top.r, top.g, top.b, top.a);
        // All components are 0 because the vertex colour material expects premultiplied colours;
        // the blend from the upper vertex produces the fade.
        fill[2 * i + 1].set(points[i].x, h, 0, 0, 0, 0);
    }
    // Both nodes are emptied and filled together, so the test on the line's vertex count holds for
    // the fill too.
    fillNode->markDirty(refilled);
    return root;
}
