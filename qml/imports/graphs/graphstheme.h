#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Colours and widths of one family of lines (the grid, or one axis): main lines at the major ticks,
// sub lines at the minor ticks, and the colour of that axis's labels. A colour that is not set
// follows the theme's colour scheme.
class GraphsLine : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Colour of the main lines (major grid lines, or the axis line and its major tick marks).
    Q_PROPERTY(QColor mainColor READ mainColor WRITE setMainColor NOTIFY changed)
    // Colour of the sub lines (minor grid lines, or the minor tick marks).
    Q_PROPERTY(QColor subColor READ subColor WRITE setSubColor NOTIFY changed)
    // Width in pixels of the main lines; at least 1 is drawn.
    Q_PROPERTY(qreal mainWidth READ mainWidth WRITE setMainWidth NOTIFY changed)
    // Width in pixels of the sub lines; at least 1 is drawn.
    Q_PROPERTY(qreal subWidth READ subWidth WRITE setSubWidth NOTIFY changed)
    // Colour of the tick labels and the title of the axis.
    Q_PROPERTY(QColor labelTextColor READ labelTextColor WRITE setLabelTextColor NOTIFY changed)

public:
    struct Colors
    {
        QColor main;
        QColor sub;
        QColor label;
    };

    explicit GraphsLine(QObject *parent = nullptr);

    QColor mainColor() const { return m_main.value_or(m_defaults.main); }
    void setMainColor(const QColor &color);
    QColor subColor() const { return m_sub.value_or(m_defaults.sub); }
    void setSubColor(const QColor &color);
    qreal mainWidth() const { return m_mainWidth; }
    void setMainWidth(qreal width);
    qreal subWidth() const { return m_subWidth; }
    void setSubWidth(qreal width);
    QColor labelTextColor() const { return m_label.value_or(m_defaults.label); }
    void setLabelTextColor(const QColor &color);

    // The colours used where none was set (the theme sets them from its colour scheme).
    void setDefaults(const Colors &defaults);

signals:
    void changed();

private:
    Colors m_defaults;
    std::optional<QColor> m_main;
    std::optional<QColor> m_sub;
    std::optional<QColor> m_label;
    qreal m_mainWidth = 1;
    qreal m_subWidth = 1;
};

// The look of a GraphsView: colour scheme, grid and axis lines, and the fonts of the axis labels.
class GraphsTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    // Light or dark defaults; Automatic follows the application palette.
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme WRITE setColorScheme NOTIFY colorSchemeChanged)
    // The grid lines of the plot.
    Q_PROPERTY(GraphsLine *grid READ grid CONSTANT)
    // The horizontal axis: its line, tick marks and labels.
    Q_PROPERTY(GraphsLine *axisX READ axisX CONSTANT)
    // The vertical axis: its line, tick marks and labels.
    Q_PROPERTY(GraphsLine *axisY READ axisY CONSTANT)
    // Font of the labels and title of the horizontal axis.
    Q_PROPERTY(QFont axisXLabelFont READ axisXLabelFont WRITE setAxisXLabelFont NOTIFY axisXLabelFontChanged)
    // Font of the labels and title of the vertical axis.
    Q_PROPERTY(QFont axisYLabelFont READ axisYLabelFont WRITE setAxisYLabelFont NOTIFY axisYLabelFontChanged)

public:
    enum class ColorScheme { Automatic, Light, Dark };
    Q_ENUM(ColorScheme)

    explicit GraphsTheme(QObject *parent = nullptr);

    ColorScheme colorScheme() const { return m_colorScheme; }
    void setColorScheme(ColorScheme scheme);
    GraphsLine *grid() const { return m_grid; }
    GraphsLine *axisX() const { return m_axisX; }
    GraphsLine *axisY() const { return m_axisY; }
    QFont axisXLabelFont() const { return m_axisXLabelFont; }
    void setAxisXLabelFont(const QFont &font);
    QFont axisYLabelFont() const { return m_axisYLabelFont; }
    void setAxisYLabelFont(const QFont &font);

    // Whether the scheme in effect is dark (Automatic resolved against the application palette).
    bool isDark() const;
    // Colour of the index-th series that sets no colour of its own, in a light or a dark scheme.
    static QColor seriesColor(int index, bool dark);

signals:
    void colorSchemeChanged();
    void axisXLabelFontChanged();
    void axisYLabelFontChanged();
    // Emitted after anything that changes how the graph looks.
    void themeChanged();

private:
    void applySchemeDefaults();

    ColorScheme m_colorScheme = ColorScheme::Automatic;
    GraphsLine *m_grid;
    GraphsLine *m_axisX;
    GraphsLine *m_axisY;
    QFont m_axisXLabelFont;
    QFont m_axisYLabelFont;
};
