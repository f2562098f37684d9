/*
 * Turns data points into triangle vertices in pixels. A PlotMapping scales and clamps each point,
 * and the append functions add the result to the end of the caller's VertexList. Lines and areas
 * come out as triangle strips whose pieces are bridged by flat triangles, while point squares and
 * rectangles come out as separate triangles, so the two kinds need different drawing modes.
 * writeLineStrip is written twice, with SSE2 and in plain C++, and both follow the same steps.
 * Functions that are given an invalid mapping add nothing.
 */
#include "graphgeometry.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// For pixel positions handed in directly, which have not gone through the clamp of PlotMapping.
double clampCoordinate(double v)
{
    return std::clamp(v, -coordinateLimit, coordinateLimit);
}

// 0.4, 0, negative values, NaN and infinity all give 1, so half of the result is at least 0.5 and
// a line or square cannot collapse.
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
    // The caller must push (x, y) once more as the first vertex of its piece. After a strip ending
    // in b this gives b, b, n, n, so every triangle across the gap has two equal corners and
    // covers nothing.
    out.push_back(out.back());
    push(out, x, y);
}

} // namespace

// Precomputes pixels per data unit. With x from 0 to 10 on a plot 200 wide whose left edge is 50,
// the scale is 20 and the value 2.5 lands on 50 + 2.5 * 20 = 100.
PlotMapping::PlotMapping(double xMin, double xMax, double yMin, double yMax, const QRectF &plot)
    : m_xMin(xMin), m_yMin(yMin), m_plot(plot)
{
    const bool rangesOk = std::isfinite(xMin) && std::isfinite(xMax) && xMax > xMin
            && std::isfinite(yMin) && std::isfinite(yMax) && yMax > yMin;
    // Written as negated comparisons so that a NaN width or height is refused too. Returning here
    // leaves m_valid false and the scales 0.
    if (!rangesOk || !(plot.width() > 0) || !(plot.height() > 0))
        return;
    m_xScale = plot.width() / (xMax - xMin);
    m_yScale = plot.height() / (yMax - yMin);
    m_left = plot.left();
    m_bottom = plot.bottom();
    // A span that overflows or underflows leaves no usable scale.
    m_valid = std::isfinite(m_xScale) && std::isfinite(m_yScale) && m_xScale > 0 && m_yScale > 0;
}

#if defined(__SSE2__)

namespace {

// The data-to-pixel mapping applied to x and y at once, kept in registers while a strip is built.
class PairMapping
{
public:
    // _mm_set_pd takes the upper lane first, so x sits in the lower lane and y in the upper one,
    // as load reads them. The negated y scale added to the bottom edge turns the y axis over.
    PairMapping(const PlotMapping &mapping)
        : m_minimum(_mm_set_pd(mapping.yMinimum(), mapping.xMinimum())),
          m_scale(_mm_set_pd(-mapping.yScale(), mapping.xScale())),
          m_offset(_mm_set_pd(mapping.plot().bottom(), mapping.plot().left())),
          m_low(_mm_set1_pd(-coordinateLimit)),
          m_high(_mm_set1_pd(coordinateLimit))
    {
    }

    // QPointF holds x and y as two adjacent doubles.
    static __m128d load(const QPointF &point) { return _mm_loadu_pd(reinterpret_cast<const double *>(&point)); }
    static bool isFinite(__m128d point)
    {
        const __m128d difference = _mm_sub_pd(point, point); // 0 for finite lanes, NaN otherwise
        // The mask has bit 0 for x and bit 1 for y; a point with only x finite gives 1 and is
        // refused.
        return _mm_movemask_pd(_mm_cmpeq_pd(difference, _mm_setzero_pd())) == 3;
    }
    // Pixel position as floats (x, y, 0, 0).
    __m128 map(__m128d point) const
    {
        // A finite but huge value can overflow to infinity here; the clamp below brings it back to
        // the limit before it is narrowed to float.
        const __m128d pixels = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(point, m_minimum), m_scale), m_offset);
        return _mm_cvtpd_ps(_mm_min_pd(_mm_max_pd(pixels, m_low), m_high));
    }

private:
    __m128d m_minimum;
    __m128d m_scale;
    __m128d m_offset;
    __m128d m_low;
    __m128d m_high;
};

static_assert(sizeof(QPointF) == 2 * sizeof(double), "QPointF is read as two adjacent doubles");

} // namespace

// Each segment becomes a quad of its own: both edges at its start, then both at its end. The
// caller must provide room for lineStripBound vertices, as the room is not checked here; first
// serves only to tell whether a vertex precedes v.
Vertex *writeLineStrip(Vertex *first, Vertex *v, const QPointF *points, qsizetype count, const PlotMapping &mapping,
                       double width)
{
    if (!mapping.isValid() || !points || count < 2)
        return v;
    const PairMapping map(mapping);
    const __m128 half = _mm_set1_ps(float(atLeastOnePixel(width) / 2.0));
    const __m128 perpendicularSign = _mm_set_ps(0.0f, 0.0f, 1.0f, -1.0f);

    qsizetype i = 0;
    while (i < count) {
        // The first finite point starts a piece.
        __m128 previous = _mm_setzero_ps();
        for (; i < count; ++i) {
            const __m128d point = PairMapping::load(points[i]);
            if (PairMapping::isFinite(point)) {
                previous = map.map(point);
                break;
            }
        }
        bool joined = false;
        // Breaking on a NaN leaves i on that point; the search above then steps over it to the
        // next finite one. Skipped infinities leave previous alone, so the line runs straight from
        // the point before to the point after.
        for (++i; i < count; ++i) {
            const __m128d point = PairMapping::load(points[i]);
            if (!PairMapping::isFinite(point)) {
                if (hasNaN(points[i]))
                    break; // a NaN ends the piece
                continue;  // an infinity is dropped
            }
            const __m128 current = map.map(point);
            const __m128 delta = _mm_sub_ps(current, previous);
            const __m128 squares = _mm_mul_ps(delta, delta);
            // Adds dy * dy from lane 1 to dx * dx in lane 0; only lane 0 is used from here to the
            // refined root.
            const __m128 lengthSquared = _mm_add_ss(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(1, 1, 1, 1)));
            if (!(_mm_cvtss_f32(lengthSquared) > 1e-12f))
                continue;
            // Half the width over the length, from the reciprocal square root refined by one Newton step.
            const __m128 estimate = _mm_rsqrt_ss(lengthSquared);
            // For a length of 5 the squared length is 25 and the exact root 0.2 stays put: 0.2 *
            // (1.5 - 0.5 * 25 * 0.04) = 0.2. An estimate slightly off is pulled towards it.
            const __m128 refined = _mm_mul_ss(
                    estimate, _mm_sub_ss(_mm_set_ss(1.5f), _mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), lengthSquared),
                                                                      _mm_mul_ss(estimate, estimate))));
            const __m128 scale = _mm_mul_ps(_mm_shuffle_ps(refined, refined, 0), half);
            // (-dy, dx) scaled to half the width: the offset from the centre line to its edges.
            const __m128 normal =
                    _mm_mul_ps(_mm_mul_ps(_mm_shuffle_ps(delta, delta, _MM_SHUFFLE(3, 2, 0, 1)), perpendicularSign), scale);
            const __m128 previousPlus = _mm_add_ps(previous, normal);
            if (!joined) {
                // Joins the new piece to what the strip holds with two zero-area triangles.
                if (v != first) {
                    *v = v[-1];
                    // Stores just the lower two floats, one vertex. It equals the first vertex of
                    // the quad that follows, which keeps the join flat.
                    _mm_storel_pi(reinterpret_cast<__m64 *>(v + 1), previousPlus);
                    v += 2;
                }
                joined = true;
            }
            // One quad per segment; the strip's two triangles between consecutive quads fill the joint.
            _mm_storeu_ps(reinterpret_cast<float *>(v), _mm_movelh_ps(previousPlus, _mm_sub_ps(previous, normal)));
            // Each of the two stores writes 16 bytes, exactly two vertices, so a quad never writes
            // past its own four.
            _mm_storeu_ps(reinterpret_cast<float *>(v + 2),
                          _mm_movelh_ps(_mm_add_ps(current, normal), _mm_sub_ps(current, normal)));
            v += 4;
            previous = current;
        }
    }
    return v;
}

#else

// The same strip without SSE2: positions are narrowed to float before they are subtracted, and
// skipping, gaps and joins follow the same rules.
Vertex *writeLineStrip(Vertex *first, Vertex *v, const QPointF *points, qsizetype count, const PlotMapping &mapping,
                       double width)
{
    if (!mapping.isValid() || !points || count < 2)
        return v;
    const float half = float(atLeastOnePixel(width) / 2.0);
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
            // Points on the same spot give no direction to offset along and would divide by zero.
            // px and py stay as they are, so the next point is measured from the last one drawn.
            if (!(lengthSquared > 1e-12f))
                continue;
            // With a width of 2 and a step of (3, 4), half is 1 and the length 5, so scale is 0.2
            // and the offset (-0.8, 0.6), one pixel long at a right angle to the segment.
            const float scale = half / std::sqrt(lengthSquared);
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
    return v;
}

#endif // __SSE2__

qsizetype lineStripBound(qsizetype count, bool joinsOn)
{
    // Five points give at most 16 vertices. If the middle one is NaN, two segments remain and the
    // strip takes 4 + 2 + 4 = 10.
    return count < 2 ? 0 : 4 * (count - 1) + (joinsOn ? 2 : 0);
}

void appendLineStrip(VertexList &out, const QPointF *points, qsizetype count, const PlotMapping &mapping,
                     double width)
{
    if (!mapping.isValid() || !points || count < 2)
        return;
    const size_t start = out.size();
    // Grows to the upper bound before the data pointer is taken, since growing may move the
    // buffer. The final resize only shrinks it to what was written.
    out.resize(start + size_t(lineStripBound(count, start > 0)));
    Vertex *const first = out.data();
    out.resize(size_t(writeLineStrip(first, first + start, points, count, mapping, width) - first));
}

void appendPointQuads(VertexList &out, const QPointF *points, qsizetype count, const PlotMapping &mapping,
                      double size)
{
    if (!mapping.isValid() || !points || count < 1)
        return;
    const double half = atLeastOnePixel(size) / 2.0;
    const QRectF plot = mapping.plot();
    // The plot is widened by half a square so that a square partly inside is kept. With a size of
    // 5 and a left edge at 0, a centre at -2 is drawn and one at -3 is dropped.
    const double left = plot.left() - half;
    const double right = plot.right() + half;
    const double top = plot.top() - half;
    const double bottom = plot.bottom() + half;
    const size_t start = out.size();
    // Room for all points; v moves on only for the squares kept, and the last resize cuts off the
    // rest.
    out.resize(start + size_t(count) * 6);
    Vertex *v = out.data() + start;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF &p = points[i];
        if (!isFinitePoint(p))
            continue;
        const double x = mapping.mapX(p.x());
        const double y = mapping.mapY(p.y());
        if (x < left || x > right || y < top || y > bottom)
            continue;
        const auto x0 = float(x - half);
        const auto x1 = float(x + half);
        const auto y0 = float(y - half);
        const auto y1 = float(y + half);
        v[0] = Vertex{x0, y0};
        v[1] = Vertex{x1, y0};
        v[2] = Vertex{x0, y1};
        // The second triangle repeats two corners of the first, because this is a plain triangle
        // list without indices. It must not be drawn as a strip.
        v[3] = Vertex{x1, y0};
        v[4] = Vertex{x1, y1};
        v[5] = Vertex{x0, y1};
        v += 6;
    }
    out.resize(size_t(v - out.data()));
}

void appendAreaStrip(VertexList &out, const QList<QPointF> &upper, const QList<QPointF> *lower,
                     const PlotMapping &mapping)
{
    if (!mapping.isValid())
        return;
    const qsizetype pairs = lower ? std::min(upper.size(), lower->size()) : upper.size();
    // Two vertices per pair. The spare room covers the first bridge; each later bridge fits in the
    // two places its gap pair left unused.
    out.reserve(out.size() + size_t(std::max<qsizetype>(pairs, 0)) * 2 + 8);
    bool pieceStarted = false;
    for (qsizetype i = 0; i < pairs; ++i) {
        const QPointF &u = upper[i];
        const QPointF l = lower ? lower->at(i) : QPointF(u.x(), 0.0);
        if (hasNaN(u) || hasNaN(l)) {
            pieceStarted = false;
            continue;
        }
        // Unlike a NaN, an infinity leaves pieceStarted alone, so the fill spans from the pair
        // before to the pair after.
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
    // Pairs 0 and 1 give u0, u1, l1, l0, u0 and the gap. Repeating u0 closes the outline, and an
    // empty piece adds nothing, so several NaN pairs in a row leave one gap.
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
    // The last piece has no NaN after it to close it.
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
    // Rounding the width and the left edge, then adding the one to the other, gives lines of equal
    // width the same number of pixels wherever they fall. With x = 10.3 and width 1, left is
    // round(9.8) = 10 and the line covers 10 to 11.
    const double w = std::round(atLeastOnePixel(width));
    const double left = std::round(x - w / 2.0);
    appendRect(out, left, top, left + w, bottom);
}

void appendHorizontalLine(VertexList &out, double y, double left, double right, double width)
{
    // An infinite position is dropped here; appendRect would otherwise clamp it to a line at the
    // limit.
    if (!std::isfinite(y))
        return;
    const double w = std::round(atLeastOnePixel(width));
    const double top = std::round(y - w / 2.0);
    appendRect(out, left, top, right, top + w);
}

} // namespace GraphGeometry
