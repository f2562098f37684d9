#include "graphgeometry.h"

#include <algorithm>
#include <cmath>

namespace GraphGeometry {

namespace {

bool isFinitePoint(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool hasNaN(const QPointF &p)
{
    return std::isnan(p.x()) || std::isnan(p.y());
}

double clampCoordinate(double v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

double atLeastOnePixel(double size)
{
    return std::isfinite(size) && size > 1.0 ? size : 1.0;
}

void push(std::vector<Vertex> &out, double x, double y)
{
    out.push_back(Vertex{float(x), float(y)});
}

// Joins a new strip piece to what the strip holds already with two zero-area triangles.
void bridgeTo(std::vector<Vertex> &out, double x, double y)
{
    if (out.empty())
        return;
    out.push_back(out.back());
    push(out, x, y);
}

} // namespace

PlotMapping::PlotMapping(double xMin, double xMax, double yMin, double yMax, const QRectF &plot)
    : m_xMin(xMin), m_yMin(yMin), m_plot(plot)
{
    const bool rangesOk = std::isfinite(xMin) && std::isfinite(xMax) && xMax > xMin
            && std::isfinite(yMin) && std::isfinite(yMax) && yMax > yMin;
    if (!rangesOk || !(plot.width() > 0) || !(plot.height() > 0))
        return;
    m_xScale = plot.width() / (xMax - xMin);
    m_yScale = plot.height() / (yMax - yMin);
    m_left = plot.left();
    m_bottom = plot.bottom();
    // A span that overflows or underflows leaves no usable scale.
    m_valid = std::isfinite(m_xScale) && std::isfinite(m_yScale) && m_xScale > 0 && m_yScale > 0;
}

double PlotMapping::mapX(double x) const
{
    return clampCoordinate(m_left + (x - m_xMin) * m_xScale);
}

double PlotMapping::mapY(double y) const
{
    return clampCoordinate(m_bottom - (y - m_yMin) * m_yScale);
}

void appendLineStrip(std::vector<Vertex> &out, const QPointF *points, qsizetype count,
                     const PlotMapping &mapping, double width)
{
    if (!mapping.isValid() || !points || count < 2)
        return;
    const double half = atLeastOnePixel(width) / 2.0;
    out.reserve(out.size() + size_t(count) * 4 + 8);

    bool havePrevious = false;
    bool pieceStarted = false;
    double px = 0;
    double py = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF &p = points[i];
        if (hasNaN(p)) {
            havePrevious = false;
            pieceStarted = false;
            continue;
        }
        if (!isFinitePoint(p))
            continue;
        const double x = mapping.mapX(p.x());
        const double y = mapping.mapY(p.y());
        if (!havePrevious) {
            px = x;
            py = y;
            havePrevious = true;
            continue;
        }
        const double dx = x - px;
        const double dy = y - py;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length < 1e-9)
            continue;
        const double nx = -dy / length * half;
        const double ny = dx / length * half;
        if (!pieceStarted) {
            bridgeTo(out, px + nx, py + ny);
            pieceStarted = true;
        }
        // One quad per segment; the strip's two triangles between consecutive quads fill the joint.
        push(out, px + nx, py + ny);
        push(out, px - nx, py - ny);
        push(out, x + nx, y + ny);
        push(out, x - nx, y - ny);
        px = x;
        py = y;
    }
}

void appendPointQuads(std::vector<Vertex> &out, const QPointF *points, qsizetype count,
                      const PlotMapping &mapping, double size)
{
    if (!mapping.isValid() || !points || count < 1)
        return;
    const double half = atLeastOnePixel(size) / 2.0;
    const QRectF visible = mapping.plot().adjusted(-half, -half, half, half);
    out.reserve(out.size() + size_t(count) * 6);
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF &p = points[i];
        if (!isFinitePoint(p))
            continue;
        const double x = mapping.mapX(p.x());
        const double y = mapping.mapY(p.y());
        if (x < visible.left() || x > visible.right() || y < visible.top() || y > visible.bottom())
            continue;
        appendRect(out, x - half, y - half, x + half, y + half);
    }
}

void appendAreaStrip(std::vector<Vertex> &out, const QList<QPointF> &upper, const QList<QPointF> *lower,
                     const PlotMapping &mapping)
{
    if (!mapping.isValid())
        return;
    const qsizetype pairs = lower ? std::min(upper.size(), lower->size()) : upper.size();
    out.reserve(out.size() + size_t(std::max<qsizetype>(pairs, 0)) * 2 + 8);
    bool pieceStarted = false;
    for (qsizetype i = 0; i < pairs; ++i) {
        const QPointF &u = upper[i];
        const QPointF l = lower ? lower->at(i) : QPointF(u.x(), 0.0);
        if (hasNaN(u) || hasNaN(l)) {
            pieceStarted = false;
            continue;
        }
        if (!isFinitePoint(u) || !isFinitePoint(l))
            continue;
        const double ux = mapping.mapX(u.x());
        const double uy = mapping.mapY(u.y());
        if (!pieceStarted) {
            bridgeTo(out, ux, uy);
            pieceStarted = true;
        }
        push(out, ux, uy);
        push(out, mapping.mapX(l.x()), mapping.mapY(l.y()));
    }
}

std::vector<QPointF> areaOutline(const QList<QPointF> &upper, const QList<QPointF> *lower)
{
    std::vector<QPointF> outline;
    const qsizetype pairs = lower ? std::min(upper.size(), lower->size()) : upper.size();
    const QPointF gap(qQNaN(), qQNaN());
    std::vector<qsizetype> piece;
    auto closePiece = [&] {
        if (piece.empty())
            return;
        for (qsizetype i : piece)
            outline.push_back(upper[i]);
        for (auto it = piece.rbegin(); it != piece.rend(); ++it)
            outline.push_back(lower ? lower->at(*it) : QPointF(upper[*it].x(), 0.0));
        outline.push_back(upper[piece.front()]);
        outline.push_back(gap);
        piece.clear();
    };
    for (qsizetype i = 0; i < pairs; ++i) {
        const QPointF l = lower ? lower->at(i) : QPointF(upper[i].x(), 0.0);
        if (hasNaN(upper[i]) || hasNaN(l))
            closePiece();
        else if (isFinitePoint(upper[i]) && isFinitePoint(l))
            piece.push_back(i);
    }
    closePiece();
    return outline;
}

void appendRect(std::vector<Vertex> &out, double left, double top, double right, double bottom)
{
    left = clampCoordinate(left);
    right = clampCoordinate(right);
    top = clampCoordinate(top);
    bottom = clampCoordinate(bottom);
    push(out, left, top);
    push(out, right, top);
    push(out, left, bottom);
    push(out, right, top);
    push(out, right, bottom);
    push(out, left, bottom);
}

void appendVerticalLine(std::vector<Vertex> &out, double x, double top, double bottom, double width)
{
    if (!std::isfinite(x))
        return;
    const double w = std::round(atLeastOnePixel(width));
    const double left = std::round(x - w / 2.0);
    appendRect(out, left, top, left + w, bottom);
}

void appendHorizontalLine(std::vector<Vertex> &out, double y, double left, double right, double width)
{
    if (!std::isfinite(y))
        return;
    const double w = std::round(atLeastOnePixel(width));
    const double top = std::round(y - w / 2.0);
    appendRect(out, left, top, right, top + w);
}

} // namespace GraphGeometry
