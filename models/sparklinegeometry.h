#pragma once

#include <QColor>
#include <QtGlobal>

// Vertex maths of the single-signal sparkline, kept apart from the scene graph so it can be
// checked without a renderer.
namespace Sparkline {

struct Point
{
    float x;
    float y;
};

struct Rgba
{
    uchar r;
    uchar g;
    uchar b;
    uchar a;
};

// Positions of count samples (oldest first) right-aligned in a w x h item that has maxPoints
// sample positions across: the newest lands at x = w, yMin at the bottom edge, yMax at the top.
// A range yMax - yMin <= 0 puts every point on the bottom edge. Writes count points to out.
void linePoints(const float *values, int count, int maxPoints, float w, float h, double yMin, double yMax,
                Point *out);

// Colour of the area at the line: the fill colour (or the line colour when the fill colour is
// invalid) premultiplied by the opacity byte (fillOpacity clamped to 0..1 x 255, truncated).
Rgba fillVertexColor(const QColor &fillColor, const QColor &lineColor, double fillOpacity);

} // namespace Sparkline
