#include "graphgeometry.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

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

// 1 / sqrt(value) for a positive value, to about 22 bits: a line's width needs no more.
float inverseSquareRoot(float value)
{
#if defined(__SSE__) || defined(_M_X64)
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
    return estimate * (1.5f - 0.5f * value * estimate * estimate); // one Newton step
#else
    return 1.0f / std::sqrt(value);
#endif
}

double clampCoordinate(double v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

double atLeastOnePixel(double size)
{
    return std::isfinite(size) && size > 1.0 ? size : 1.0;
}

void push(VertexList &out, double x, double y)
{
    out.push_back(Vertex{float(x), float(y)});
}

// Joins a new strip piece to what the strip holds already with two zero-area triangles.
void bridgeTo(VertexList &out, double x, double y)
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

void appendLineStrip(VertexList &out, const QPointF *points, qsizetype count, const PlotMapping &mapping,
                     double width)
{
    if (!mapping.isValid() || !points || count < 2)
        return;
    const float half = float(atLeastOnePixel(width) / 2.0);
    // Each point adds at most one segment of 4 vertices, and each piece 2 more to join it on.
    const size_t start = out.size();
    out.resize(start + size_t(count) * 6 + 2);
    Vertex *const first = out.data();
    Vertex *v = first + start;
    // Local copies keep the mapping in registers while the loop writes vertices.
    const PlotMapping map = mapping;

    qsizetype i = 0;
    while (i < count) {
        // The first finite point starts a piece.
        float px = 0;
        float py = 0;
        for (; i < count; ++i) {
            const QPointF &p = points[i];
            if (isFinitePoint(p)) {
                px = float(map.mapX(p.x()));
                py = float(map.mapY(p.y()));
                break;
            }
        }
        bool joined = false;
        for (++i; i < count; ++i) {
            const double dataX = points[i].x();
            const double dataY = points[i].y();
            // Both differences are 0 exactly when both coordinates are finite.
            if (!(dataX - dataX == 0 && dataY - dataY == 0)) {
                if (std::isnan(dataX) || std::isnan(dataY))
                    break; // a NaN ends the piece
                continue;  // an infinity is dropped
            }
            const auto x = float(map.mapX(dataX));
            const auto y = float(map.mapY(dataY));
            const float dx = x - px;
            const float dy = y - py;
            const float lengthSquared = dx * dx + dy * dy;
            if (!(lengthSquared > 1e-12f))
                continue;
            const float scale = half * inverseSquareRoot(lengthSquared);
            const float nx = -dy * scale;
            const float ny = dx * scale;
            if (!joined) {
                // Joins the new piece to what the strip holds with two zero-area triangles.
                if (v != first) {
                    *v = v[-1];
                    v[1] = Vertex{px + nx, py + ny};
                    v += 2;
                }
                joined = true;
            }
            // One quad per segment; the strip's two triangles between consecutive quads fill the joint.
            v[0] = Vertex{px + nx, py + ny};
            v[1] = Vertex{px - nx, py - ny};
            v[2] = Vertex{x + nx, y + ny};
            v[3] = Vertex{x - nx, y - ny};
            v += 4;
            px = x;
            py = y;
        }
    }
    out.resize(size_t(v - first));
}

void appendPointQuads(VertexList &out, const QPointF *points, qsizetype count,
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

void appendAreaStrip(VertexList &out, const QList<QPointF> &upper, const QList<QPointF> *lower,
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

void appendRect(VertexList &out, double left, double top, double right, double bottom)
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

void appendVerticalLine(VertexList &out, double x, double top, double bottom, double width)
{
    if (!std::isfinite(x))
        return;
    const double w = std::round(atLeastOnePixel(width));
    const double left = std::round(x - w / 2.0);
    appendRect(out, left, top, left + w, bottom);
}

void appendHorizontalLine(VertexList &out, double y, double left, double right, double width)
{
    if (!std::isfinite(y))
        return;
    const double w = std::round(atLeastOnePixel(width));
    const double top = std::round(y - w / 2.0);
    appendRect(out, left, top, right, top + w);
}

} // namespace GraphGeometry
