/*
 * Turns samples into line positions and colours into premultiplied vertex bytes, with no state.
 */
#include "models/sparklinegeometry.h"

namespace Sparkline {

void linePoints(const float *values, int count, int maxPoints, float w, float h, double yMin, double yMax,
                Point *out)
{
    // maxPoints must be above 1. With w = 100, maxPoints = 5 and count = 3, dx is 25 and the
    // points land at 50, 75 and 100.
    const float dx = w / float(maxPoints - 1);
    const float x0 = float(maxPoints - count) * dx;
    const float range = float(yMax - yMin);
    const float scale = range > 0.0f ? h / range : 0.0f;
    const float bottom = float(yMin);
    for (int i = 0; i < count; ++i) {
        out[i].x = float(i) * dx + x0;
        // Values outside yMin to yMax are not clamped and land outside the item.
        out[i].y = h - (values[i] - bottom) * scale;
    }
}

Rgba fillVertexColor(const QColor &fillColor, const QColor &lineColor, double fillOpacity)
{
    const QColor colour = fillColor.isValid() ? fillColor : lineColor;
    int alpha = 0;
    float factor = 0.0f;
    if (fillOpacity > 1.0) {
        alpha = 255;
        factor = 1.0f;
    } else if (fillOpacity >= 0.0) {
        // Opacity 0.5 gives alpha 127, and red 200 becomes 99. NaN stays fully transparent.
        alpha = int(fillOpacity * 255.0);
        factor = float(alpha) / 255.0f;
    }
    return {uchar(float(colour.red()) * factor), uchar(float(colour.green()) * factor),
            uchar(float(colour.blue()) * factor), uchar(alpha)};
}

} // namespace Sparkline
