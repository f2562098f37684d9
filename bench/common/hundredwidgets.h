#pragma once

#include <QList>
#include <QString>

/// The benchmarks' big dashboard: 100 widgets on the 24 x 24 grid, band by band. One band is count
/// widgets of one type side by side, wrapping at 24 columns.
struct WidgetBand
{
    const char *type;
    int count;
    int colSpan;
    int rowSpan;
};

constexpr WidgetBand hundredWidgetBands[] = {
    {"multiGraph", 4, 6, 4}, {"vertTape", 12, 2, 6}, {"singleGraph", 12, 2, 3}, {"gauge", 12, 2, 3},
    {"metric", 12, 2, 2},    {"textDisplay", 12, 2, 2}, {"boolGrid", 12, 2, 2}, {"boolean", 24, 1, 2},
};

struct WidgetPlacement
{
    QString type;
    int col;
    int row;
    int colSpan;
    int rowSpan;
};

/// The 100 widgets filling the grid band by band, in that order.
inline QList<WidgetPlacement> hundredWidgetPlacements()
{
    QList<WidgetPlacement> list;
    int row = 0;
    for (const WidgetBand &band : hundredWidgetBands) {
        int col = 0;
        for (int i = 0; i < band.count; ++i) {
            if (col + band.colSpan > 24) {
                col = 0;
                row += band.rowSpan;
            }
            list.append({QString::fromLatin1(band.type), col, row, band.colSpan, band.rowSpan});
            col += band.colSpan;
        }
        row += band.rowSpan;
    }
    return list;
}
