#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QtQuick/QSGGeometry>

#include <memory>
#include <utility>
#include <vector>

// Vertex generation for the graph module. Every function here is pure: it reads points and a
// mapping and appends vertices, so it runs unchanged in the renderer, the tests and the benchmark.
namespace GraphGeometry {

using Vertex = QSGGeometry::Point2D;

// Leaves new elements uninitialised, so that a vertex list can be grown to an upper bound, written
// through a pointer and cut back to what was written without first clearing the memory.
template <typename T>
struct UninitializedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

using VertexList = std::vector<Vertex, UninitializedAllocator<Vertex>>;

// Mapped coordinates are clamped to this many pixels so that a far-away value cannot overflow
// the float vertex format; such points lie outside the clipped plot anyway.
inline constexpr double coordinateLimit = 1.0e6;

// Maps data values to pixels inside a plot rectangle (y grows upwards in data, downwards on screen).
class PlotMapping
{
public:
    PlotMapping() = default;
    PlotMapping(double xMin, double xMax, double yMin, double yMax, const QRectF &plot);

    // True when both ranges are finite and ascending and the plot has an area; otherwise nothing is drawn.
    bool isValid() const { return m_valid; }
    double mapX(double x) const { return clampCoordinate(m_left + (x - m_xMin) * m_xScale); }
    double mapY(double y) const { return clampCoordinate(m_bottom - (y - m_yMin) * m_yScale); }
    const QRectF &plot() const { return m_plot; }
    double xMinimum() const { return m_xMin; }
    double yMinimum() const { return m_yMin; }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }

private:
    static double clampCoordinate(double v) { return v < -coordinateLimit ? -coordinateLimit : v > coordinateLimit ? coordinateLimit : v; }

    bool m_valid = false;
    double m_xMin = 0;
    double m_yMin = 0;
    double m_xScale = 0;
    double m_yScale = 0;
    double m_left = 0;
    double m_bottom = 0;
    QRectF m_plot;
};

// Appends a triangle strip of width max(1, width) pixels through the points, in order.
// A point with a NaN coordinate ends the line (the next finite point starts a new piece, joined to the
// previous piece by degenerate triangles); a point with an infinite coordinate is skipped; a piece of
// a single point draws nothing.
void appendLineStrip(VertexList &out, const QPointF *points, qsizetype count,
                     const PlotMapping &mapping, double width);

// The most vertices the strip of count points can have: each segment 4, and 2 to join the first
// piece on when joinsOn (there are vertices before it). Each further piece needs a gap point, which
// takes away more segments than its 2 joining vertices add.
qsizetype lineStripBound(qsizetype count, bool joinsOn);

// The strip of appendLineStrip written from v on in a buffer that starts at first (a piece is joined
// on when v is not first), with room for lineStripBound vertices; returns the end of what was written.
Vertex *writeLineStrip(Vertex *first, Vertex *v, const QPointF *points, qsizetype count,
                       const PlotMapping &mapping, double width);

// Appends two triangles (a square of max(1, size) pixels) per finite point; points whose square
// lies wholly outside the plot are left out.
void appendPointQuads(VertexList &out, const QPointF *points, qsizetype count,
                      const PlotMapping &mapping, double size);

// Appends a triangle strip filling between upper[i] and lower[i], pairing the points by index (the
// longer list's extra points are left out). Without a lower list (nullptr) the area reaches down to the
// value 0. A NaN in either point of a pair leaves a gap; a pair with an infinite coordinate is skipped.
void appendAreaStrip(VertexList &out, const QList<QPointF> &upper, const QList<QPointF> *lower,
                     const PlotMapping &mapping);

// The closed outline of every filled piece of an area (upper points forward, lower points back),
// pieces separated by a NaN point, ready for appendLineStrip.
std::vector<QPointF> areaOutline(const QList<QPointF> &upper, const QList<QPointF> *lower);

// Appends two triangles covering an axis-aligned rectangle given in pixels.
void appendRect(VertexList &out, double left, double top, double right, double bottom);

// Appends a vertical (or horizontal) line of max(1, width) pixels at pixel position x (or y),
// snapped to whole pixels so that thin grid lines stay sharp.
void appendVerticalLine(VertexList &out, double x, double top, double bottom, double width);
void appendHorizontalLine(VertexList &out, double y, double left, double right, double width);

} // namespace GraphGeometry
