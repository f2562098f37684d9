/*
 * Holds the colours, widths and label fonts of a graph and reports changes by signal. The grid and
 * the two axes each have a GraphsLine whose changed signal is passed on as themeChanged, so a
 * listener needs only the theme. The colour scheme picks a dark or light set of defaults, which is
 * handed to all three lines.
 */
#include "graphstheme.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

GraphsLine::GraphsLine(QObject *parent) : QObject(parent) {}

void GraphsLine::setMainColor(const QColor &color)
{
    if (m_main == color)
        return;
    m_main = color;
    emit changed();
}

void GraphsLine::setSubColor(const QColor &color)
{
    if (m_sub == color)
        return;
    m_sub = color;
    emit changed();
}

// The width is stored as given, without a lower limit; the line functions of GraphGeometry draw
// anything under one pixel as one pixel.
void GraphsLine::setMainWidth(qreal width)
{
    if (m_mainWidth == width)
        return;
    m_mainWidth = width;
    emit changed();
}

void GraphsLine::setSubWidth(qreal width)
{
    if (m_subWidth == width)
        return;
    m_subWidth = width;
    emit changed();
}

void GraphsLine::setLabelTextColor(const QColor &color)
{
    if (m_label == color)
        return;
    m_label = color;
    emit changed();
}

// Replaces only the defaults: colours stored by the setters stay. There is no comparison, so
// changed is emitted even for equal defaults.
void GraphsLine::setDefaults(const Colors &defaults)
{
    m_defaults = defaults;
    emit changed();
}

GraphsTheme::GraphsTheme(QObject *parent)
    : QObject(parent), m_grid(new GraphsLine(this)), m_axisX(new GraphsLine(this)), m_axisY(new GraphsLine(this))
{
    m_axisXLabelFont.setPixelSize(12);
    m_axisYLabelFont.setPixelSize(12);
    for (GraphsLine *line : {m_grid, m_axisX, m_axisY})
        connect(line, &GraphsLine::changed, this, &GraphsTheme::themeChanged);
    applySchemeDefaults();
}

void GraphsTheme::setColorScheme(ColorScheme scheme)
{
    if (m_colorScheme == scheme)
        return;
    m_colorScheme = scheme;
    // Must follow the assignment, because isDark reads m_colorScheme. The three lines then raise
    // themeChanged themselves, before colorSchemeChanged is emitted.
    applySchemeDefaults();
    emit colorSchemeChanged();
}

void GraphsTheme::setAxisXLabelFont(const QFont &font)
{
    if (m_axisXLabelFont == font)
        return;
    m_axisXLabelFont = font;
    emit axisXLabelFontChanged();
    emit themeChanged();
}

void GraphsTheme::setAxisYLabelFont(const QFont &font)
{
    if (m_axisYLabelFont == font)
        return;
    m_axisYLabelFont = font;
    emit axisYLabelFontChanged();
    emit themeChanged();
}

bool GraphsTheme::isDark() const
{
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark; 0x333333
    // has 51.
    if (m_colorScheme == ColorScheme::Automatic)
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return m_colorScheme == ColorScheme::Dark;
}

QColor GraphsTheme::seriesColor(int index, bool dark)
{
    static const std::array<QColor, 6> darkColors = {QColor(0x64b5f6), QColor(0xffb74d), QColor(0x81c784),
                                                     QColor(0xe57373), QColor(0xba68c8), QColor(0x4dd0e1)};
    static const std::array<QColor, 6> lightColors = {QColor(0x1565c0), QColor(0xef6c00), QColor(0x2e7d32),
                                                      QColor(0xc62828), QColor(0x6a1b9a), QColor(0x00838f)};
    const auto &palette = dark ? darkColors : lightColors;
    // Indexes past the sixth colour wrap round: 6 gives the first colour again and 7 the second. A
    // negative index counts by its size, so -1 gives the same as 1.
    return palette[size_t(qAbs(index)) % palette.size()];
}

void GraphsTheme::applySchemeDefaults()
{
    const bool dark = isDark();
    const GraphsLine::Colors grid = dark ? GraphsLine::Colors{QColor(0x4a4a4a), QColor(0x333333), QColor(0xd0d0d0)}
                                         : GraphsLine::Colors{QColor(0xd0d0d0), QColor(0xeaeaea), QColor(0x404040)};
    const GraphsLine::Colors axis = dark ? GraphsLine::Colors{QColor(0x8a8a8a), QColor(0x5a5a5a), QColor(0xd0d0d0)}
                                         : GraphsLine::Colors{QColor(0x606060), QColor(0xa0a0a0), QColor(0x404040)};
    m_grid->setDefaults(grid);
    // Both axes get the same set, so they look alike until one is given colours of its own.
    m_axisX->setDefaults(axis);
    m_axisY->setDefaults(axis);
}
