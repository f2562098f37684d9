/*
 * Turns the axes, theme, margins and series of the view into scene graph geometry in three stages.
 * Any change of look, axis or size goes to relayout, which computes the plot area at once and asks
 * for a polish. updatePolish then derives the value mapping, ticks, line vertices and label items
 * from that area and raises m_layoutRevision. Last, updatePaintNode copies the stored results into
 * nodes, skipping what its revision numbers show to be current. A change inside a series skips the
 * first two stages and only requests a repaint.
 */
#include "graphsview.h"

#include "areaseries.h"
#include "graphnodes.h"
#include "graphstheme.h"
#include "lineseries.h"
#include "scatterseries.h"
#include "valueaxis.h"

#include <QFontMetricsF>
#include <QtQml/QQmlListReference>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace {

// Pixel distances shared by relayout, which reserves the room, and by the code that draws ticks
// and places labels; both must use the same values or the labels leave their reserved strip.
constexpr double majorTickLength = 5;
constexpr double minorTickLength = 3;
constexpr double labelGap = 3;
constexpr double labelSpacing = 4;
// The vertical axis keeps room for labels this wide, whatever they say, so that stacked graphs
// with the same margins line their plot areas up.
const QString reservedYLabel = QStringLiteral("-000.0");

bool hasUsableRange(const ValueAxis *axis)
{
    // The last test catches ends that are finite but too far apart: -1e308 to 1e308 has an
    // infinite difference, which pixelX and pixelY would divide by.
    return std::isfinite(axis->min()) && std::isfinite(axis->max()) && axis->max() > axis->min()
            && std::isfinite(axis->max() - axis->min());
}

// Keeps a NaN or infinite margin from spreading through the plot area into every coordinate
// derived from it.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

// The default theme and axes are children of the view and live as long as it does, so the
// effective getters have something to return when nothing was set.
GraphsView::GraphsView(QQuickItem *parent)
    : QQuickItem(parent),
      m_defaultTheme(new GraphsTheme(this)),
      m_defaultAxisX(new ValueAxis(this)),
      m_defaultAxisY(new ValueAxis(this)),
      m_labelsX(this),
      m_labelsY(this),
      m_titleX(this),
      m_titleY(this)
{
    // Qt Quick calls updatePaintNode only for items with this flag.
    setFlag(ItemHasContents, true);
    connect(m_defaultTheme, &GraphsTheme::themeChanged, this, &GraphsView::relayout);
    connect(m_defaultTheme, &GraphsTheme::colorSchemeChanged, this, &GraphsView::relayout);
    connect(m_defaultAxisX, &ValueAxis::axisChanged, this, &GraphsView::relayout);
    connect(m_defaultAxisY, &ValueAxis::axisChanged, this, &GraphsView::relayout);
    relayout();
}

GraphsView::~GraphsView() = default;

void GraphsView::setTheme(GraphsTheme *theme)
{
    if (m_theme == theme)
        return;
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    // Being a QPointer, m_theme is already null when destroyed is emitted, so the relayout
    // connected to that signal falls back to the default theme.
    m_theme = theme;
    if (theme) {
        connect(theme, &GraphsTheme::themeChanged, this, &GraphsView::relayout);
        connect(theme, &GraphsTheme::colorSchemeChanged, this, &GraphsView::relayout);
        connect(theme, &QObject::destroyed, this, &GraphsView::relayout);
    }
    relayout();
    emit themeChanged();
}

void GraphsView::setAxisX(ValueAxis *axis)
{
    if (m_axisX == axis)
        return;
    // Must run before m_axisX is replaced, since it needs the old axis to disconnect it.
    watchAxis(m_axisX, axis, m_axisY);
    m_axisX = axis;
    relayout();
    emit axisXChanged();
}

void GraphsView::setAxisY(ValueAxis *axis)
{
    if (m_axisY == axis)
        return;
    watchAxis(m_axisY, axis, m_axisX);
    m_axisY = axis;
    relayout();
    emit axisYChanged();
}

void GraphsView::watchAxis(ValueAxis *oldAxis, ValueAxis *newAxis, ValueAxis *otherAxis)
{
    // One axis object may serve both directions; keep its connection while the other one uses it.
    if (oldAxis && oldAxis != otherAxis)
        disconnect(oldAxis, nullptr, this, nullptr);
    if (newAxis) {
        // UniqueConnection matters when the new axis already serves the other direction. With axis
        // A as axisY, setting axisX to A as well adds no second connection, and one change of A
        // still causes one relayout.
        connect(newAxis, &ValueAxis::axisChanged, this, &GraphsView::relayout, Qt::UniqueConnection);
        connect(newAxis, &QObject::destroyed, this, &GraphsView::relayout, Qt::UniqueConnection);
    }
}

void GraphsView::setMarginTop(qreal margin)
{
    setMargin(m_marginTop, margin, &GraphsView::marginTopChanged);
}

void GraphsView::setMarginBottom(qreal margin)
{
    setMargin(m_marginBottom, margin, &GraphsView::marginBottomChanged);
}

void GraphsView::setMarginLeft(qreal margin)
{
    setMargin(m_marginLeft, margin, &GraphsView::marginLeftChanged);
}

void GraphsView::setMarginRight(qreal margin)
{
    setMargin(m_marginRight, margin, &GraphsView::marginRightChanged);
}

// Shared body of the four margin setters: the caller passes the field by reference together with
// its signal. The relayout comes before the signal, so handlers of the margin change already read
// the new plotArea.
void GraphsView::setMargin(qreal &margin, qreal value, void (GraphsView::*notify)())
{
    if (margin == value)
        return;
    margin = value;
    relayout();
    emit (this->*notify)();
}

void GraphsView::setZoomAreaEnabled(bool enabled)
{
    // One flag for the whole process: however many views set the property, the warning appears
    // once.
    static bool warned = false;
    if (enabled && !warned) {
        warned = true;
        qWarning("GraphsView::setZoomAreaEnabled - the view has no zoom area; the setting is ignored");
    }
}

QQmlListProperty<QObject> GraphsView::seriesList()
{
    // The callbacks get no data pointer; they find the view through list->object.
    return QQmlListProperty<QObject>(this, nullptr, &GraphsView::listAppend, &GraphsView::listCount,
                                     &GraphsView::listAt, &GraphsView::listClear);
}

void GraphsView::addSeries(QObject *object)
{
    auto *series = qobject_cast<AbstractSeries *>(object);
    if (!series) {
        qWarning() << "GraphsView::addSeries - not a series:" << object;
        return;
    }
    // A series may appear only once, because removal takes out a single entry and a second entry
    // would be left behind.
    if (m_series.contains(series))
        return;
    m_series.append(series);
    // Series data has no influence on the plot area or ticks, so a repaint without relayout is
    // enough.
    connect(series, &AbstractSeries::updated, this, &QQuickItem::update);
    connect(series, &QObject::destroyed, this, [this](QObject *gone) {
        // By the time destroyed arrives the object is no longer an AbstractSeries, so a
        // qobject_cast would fail; only the addresses are compared. The entry has to go before the
        // next paint, because m_series holds plain pointers.
        if (m_series.removeIf([gone](AbstractSeries *s) { return static_cast<QObject *>(s) == gone; }) > 0) {
            ++m_seriesGeneration;
            update();
            emit seriesListChanged();
        }
    });
    // The count alone can't reveal a swap: removing one of two series and adding another before
    // the next frame leaves two, but moves the generation on by two.
    ++m_seriesGeneration;
    update();
    emit seriesListChanged();
}

void GraphsView::removeSeries(QObject *object)
{
    auto *series = qobject_cast<AbstractSeries *>(object);
    if (!series || !m_series.removeOne(series))
        return;
    // Also drops the destroyed handler installed by addSeries, so the later death of a removed
    // series no longer concerns this view.
    disconnect(series, nullptr, this, nullptr);
    ++m_seriesGeneration;
    update();
    emit seriesListChanged();
}

// Receives whatever QML declares inside the view, because seriesList is the default property.
// Testing the type first keeps ordinary children from triggering the warning in addSeries.
void GraphsView::seriesAppend(QObject *object)
{
    if (qobject_cast<AbstractSeries *>(object)) {
        addSeries(object);
        return;
    }
    // Anything else declared inside the view (handlers, items) is an ordinary child of the item.
    QQmlListReference data(this, "data");
    data.append(object);
}

void GraphsView::listAppend(QQmlListProperty<QObject> *list, QObject *object)
{
    static_cast<GraphsView *>(list->object)->seriesAppend(object);
}

// Counts series only; an appended object that went to the item's data leaves the count as it was.
qsizetype GraphsView::listCount(QQmlListProperty<QObject> *list)
{
    return static_cast<GraphsView *>(list->object)->m_series.size();
}

QObject *GraphsView::listAt(QQmlListProperty<QObject> *list, qsizetype index)
{
    // value() gives null for an index out of range, where at() would assert.
    return static_cast<GraphsView *>(list->object)->m_series.value(index);
}

void GraphsView::listClear(QQmlListProperty<QObject> *list)
{
    auto *view = static_cast<GraphsView *>(list->object);
    // Iterates over a copy, since removeSeries changes m_series during the loop. Children that
    // were passed on to the item's data stay.
    const auto series = view->m_series;
    for (AbstractSeries *s : series)
        view->removeSeries(s);
}

ValueAxis *GraphsView::effectiveAxisX() const
{
    return m_axisX ? m_axisX.data() : m_defaultAxisX;
}

ValueAxis *GraphsView::effectiveAxisY() const
{
    return m_axisY ? m_axisY.data() : m_defaultAxisY;
}

GraphsTheme *GraphsView::effectiveTheme() const
{
    return m_theme ? m_theme.data() : m_defaultTheme;
}

void GraphsView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The plot area is in the view's own coordinates, so moving the view without resizing it
    // changes nothing here.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

// Starts from the margins and takes off the room of each visible axis. For a 400 by 300 view with
// margins of 20, both axes labelled but untitled, a font height of 16 and a reserved label width
// of 40, left is 20+5+3+40 = 68 and bottom is 300-20-5-3-16 = 256, giving a plot 312 wide and 236
// high.
void GraphsView::relayout()
{
    const GraphsTheme *theme = effectiveTheme();
    const ValueAxis *axisX = effectiveAxisX();
    const ValueAxis *axisY = effectiveAxisY();

    double left = finiteOrZero(m_marginLeft);
    double top = finiteOrZero(m_marginTop);
    double right = width() - finiteOrZero(m_marginRight);
    double bottom = height() - finiteOrZero(m_marginBottom);
    if (axisY->isVisible()) {
        const QFontMetricsF metrics(theme->axisYLabelFont());
        left += majorTickLength;
        if (axisY->labelsVisible())
            left += labelGap + metrics.horizontalAdvance(reservedYLabel);
        // The vertical title is drawn rotated, so it needs the font's height here, not the width
        // of its text.
        if (!axisY->titleText().isEmpty())
            left += labelGap + metrics.height();
    }
    if (axisX->isVisible()) {
        const QFontMetricsF metrics(theme->axisXLabelFont());
        bottom -= majorTickLength;
        if (axisX->labelsVisible())
            bottom -= labelGap + metrics.height();
        if (!axisX->titleText().isEmpty())
            bottom -= labelGap + metrics.height();
    }
    // A view too small for its margins and axes gets a size of zero, never a negative one; the
    // later stages test for that and draw no lines or tick labels.
    const QRectF area(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
    // Signalling only real changes lets a binding that feeds plotArea back into a margin come to
    // rest.
    if (area != m_plotArea) {
        m_plotArea = area;
        emit plotAreaChanged();
    }
    // Both requests are needed: polish() leads to updatePolish, and update() to updatePaintNode,
    // which hands the new vertices to the nodes. Repeated calls before a frame are merged.
    polish();
    update();
}

// The order counts: vertices and labels are built from the ticks, and the revision rises last,
// once all results are in place.
void GraphsView::updatePolish()
{
    const ValueAxis *axisX = effectiveAxisX();
    const ValueAxis *axisY = effectiveAxisY();
    m_mapping = GraphGeometry::PlotMapping(axisX->min(), axisX->max(), axisY->min(), axisY->max(), m_plotArea);
    // An unusable range yields no ticks, so pixelX and pixelY are never called for it and can't
    // divide by zero. The axis line itself still appears, as it depends only on the plot's edges.
    m_ticksX = hasUsableRange(axisX) ? AxisTicks::computeTicks(axisX->min(), axisX->max(), axisX->tickInterval(),
                                                               axisX->tickAnchor(), axisX->subTickCount())
                                     : AxisTicks::TickSet();
    m_ticksY = hasUsableRange(axisY) ? AxisTicks::computeTicks(axisY->min(), axisY->max(), axisY->tickInterval(),
                                                               axisY->tickAnchor(), axisY->subTickCount())
                                     : AxisTicks::TickSet();
    m_darkScheme = effectiveTheme()->isDark();
    buildAxisVertices();
    layoutLabels();
    ++m_layoutRevision;
}

// Linear interpolation over the plot's width: on an axis from 0 to 10 with the plot starting at 68
// and 312 wide, 5 lands at 68 + 0.5 * 312 = 224.
double GraphsView::pixelX(double value) const
{
    const ValueAxis *axis = effectiveAxisX();
    return m_plotArea.left() + (value - axis->min()) / (axis->max() - axis->min()) * m_plotArea.width();
}

// Item coordinates grow downwards, so the offset is taken from the bottom: on an axis from 0 to 10
// with bottom 256 and height 236, 2.5 lands at 256 - 59 = 197.
double GraphsView::pixelY(double value) const
{
    const ValueAxis *axis = effectiveAxisY();
    return m_plotArea.bottom() - (value - axis->min()) / (axis->max() - axis->min()) * m_plotArea.height();
}

// Sorts the lines into one list per colour, because each list later goes to a node with a single
// colour. Major tick marks therefore share the list of their axis line, while minor ones have
// their own.
void GraphsView::buildAxisVertices()
{
    using namespace GraphGeometry;
    const GraphsTheme *theme = effectiveTheme();
    const ValueAxis *axisX = effectiveAxisX();
    const ValueAxis *axisY = effectiveAxisY();
    const QRectF &plot = m_plotArea;
    // Clearing comes before the early return, so a plot that shrinks to nothing also loses its old
    // lines.
    for (auto *vertices : {&m_mainGridVertices, &m_subGridVertices, &m_axisXVertices, &m_axisYVertices,
                           &m_subTickXVertices, &m_subTickYVertices})
        vertices->clear();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    const GraphsLine *grid = theme->grid();
    // Grid lines don't depend on isVisible(): hiding an axis removes its line, ticks and labels
    // but leaves its grid.
    if (axisX->gridVisible()) {
        for (double v : std::as_const(m_ticksX.major))
            appendVerticalLine(m_mainGridVertices, pixelX(v), plot.top(), plot.bottom(), grid->mainWidth());
    }
    if (axisX->subGridVisible()) {
        for (double v : std::as_const(m_ticksX.minor))
            appendVerticalLine(m_subGridVertices, pixelX(v), plot.top(), plot.bottom(), grid->subWidth());
    }
    if (axisY->gridVisible()) {
        for (double v : std::as_const(m_ticksY.major))
            appendHorizontalLine(m_mainGridVertices, pixelY(v), plot.left(), plot.right(), grid->mainWidth());
    }
    if (axisY->subGridVisible()) {
        for (double v : std::as_const(m_ticksY.minor))
            appendHorizontalLine(m_subGridVertices, pixelY(v), plot.left(), plot.right(), grid->subWidth());
    }

    // Tick marks point out of the plot, here downwards. Turning off only the line removes them
    // too, though relayout still reserves their length.
    if (axisX->isVisible() && axisX->lineVisible()) {
        const GraphsLine *line = theme->axisX();
        appendHorizontalLine(m_axisXVertices, plot.bottom(), plot.left(), plot.right(), line->mainWidth());
        for (double v : std::as_const(m_ticksX.major))
            appendVerticalLine(m_axisXVertices, pixelX(v), plot.bottom(), plot.bottom() + majorTickLength,
                               line->mainWidth());
        for (double v : std::as_const(m_ticksX.minor))
            appendVerticalLine(m_subTickXVertices, pixelX(v), plot.bottom(), plot.bottom() + minorTickLength,
                               line->subWidth());
    }
    if (axisY->isVisible() && axisY->lineVisible()) {
        const GraphsLine *line = theme->axisY();
        appendVerticalLine(m_axisYVertices, plot.left(), plot.top(), plot.bottom(), line->mainWidth());
        for (double v : std::as_const(m_ticksY.major))
            appendHorizontalLine(m_axisYVertices, pixelY(v), plot.left() - majorTickLength, plot.left(),
                                 line->mainWidth());
        for (double v : std::as_const(m_ticksY.minor))
            appendHorizontalLine(m_subTickYVertices, pixelY(v), plot.left() - minorTickLength, plot.left(),
                                 line->subWidth());
    }
}

// In each of the four blocks, shown numbers the used pool items without gaps; hideFrom then
// receives the first index not needed this time, so leftovers of an earlier, longer layout
// disappear. It runs even when a block is skipped.
void GraphsView::layoutLabels()
{
    const GraphsTheme *theme = effectiveTheme();
    const ValueAxis *axisX = effectiveAxisX();
    const ValueAxis *axisY = effectiveAxisY();
    const QRectF &plot = m_plotArea;
    const bool hasPlot = plot.width() > 0 && plot.height() > 0;

    int shown = 0;
    if (hasPlot && axisX->isVisible() && axisX->labelsVisible()) {
        const QFont font = theme->axisXLabelFont();
        const QFontMetricsF metrics(font);
        const QColor color = theme->axisX()->labelTextColor();
        // Minus infinity lets the first label pass the overlap test.
        double lastRight = -std::numeric_limits<double>::infinity();
        for (double v : std::as_const(m_ticksX.major)) {
            const QString text = AxisTicks::formatLabel(v, axisX->labelFormat(), axisX->labelDecimals(), m_ticksX.step);
            const double textWidth = metrics.horizontalAdvance(text);
            const double x = pixelX(v) - textWidth / 2;
            // Relies on ticks in ascending order. With labels 30 wide and ticks at 100, 120 and
            // 140, the first covers 85 to 115; the second would start at 105, below 119, and is
            // dropped; the third starts at 125 and is shown.
            if (x < lastRight + labelSpacing)
                continue; // labels never overlap; a crowded axis shows every other one
            lastRight = x + textWidth;
            // Placed by the item's own implicit width, which may differ slightly from the measured
            // one, and rounded to a whole pixel horizontally.
            if (QQuickItem *item = m_labelsX.show(shown++, text, font, color))
                item->setPosition(QPointF(std::round(pixelX(v) - item->implicitWidth() / 2),
                                          plot.bottom() + majorTickLength + labelGap));
        }
    }
    m_labelsX.hideFrom(shown);

    shown = 0;
    if (hasPlot && axisY->isVisible() && axisY->labelsVisible()) {
        const QFont font = theme->axisYLabelFont();
        const QFontMetricsF metrics(font);
        const QColor color = theme->axisY()->labelTextColor();
        // Going up the axis, y shrinks, so this test mirrors the horizontal one and begins at plus
        // infinity.
        double lastTop = std::numeric_limits<double>::infinity();
        for (double v : std::as_const(m_ticksY.major)) {
            const QString text = AxisTicks::formatLabel(v, axisY->labelFormat(), axisY->labelDecimals(), m_ticksY.step);
            const double y = pixelY(v) - metrics.height() / 2;
            // Keeps at least one pixel between labels. With height 16 and ticks at 200, 190 and
            // 180, the first top is 192; the second label would end at 198, past 191, and is
            // dropped; the third ends at 188 and stays.
            if (y + metrics.height() > lastTop - 1)
                continue;
            lastTop = y;
            // Right-aligned 8 pixels left of the plot, so a label wider than the reserved text
            // extends further left.
            if (QQuickItem *item = m_labelsY.show(shown++, text, font, color))
                item->setPosition(QPointF(std::round(plot.left() - majorTickLength - labelGap - item->implicitWidth()),
                                          std::round(pixelY(v) - item->implicitHeight() / 2)));
        }
    }
    m_labelsY.hideFrom(shown);

    shown = 0;
    if (axisX->isVisible() && !axisX->titleText().isEmpty()) {
        const QFont font = theme->axisXLabelFont();
        // Repeats the label room taken off in relayout. With font height 16 the title starts
        // 5+19+3 = 27 pixels below the plot and ends at 43, exactly the room reserved there.
        const double labelRoom = axisX->labelsVisible() ? labelGap + QFontMetricsF(font).height() : 0;
        if (QQuickItem *item = m_titleX.show(shown++, axisX->titleText(), font, theme->axisX()->labelTextColor()))
            item->setPosition(QPointF(std::round(plot.center().x() - item->implicitWidth() / 2),
                                      plot.bottom() + majorTickLength + labelRoom + labelGap));
    }
    m_titleX.hideFrom(shown);

    shown = 0;
    if (axisY->isVisible() && !axisY->titleText().isEmpty()) {
        const QFont font = theme->axisYLabelFont();
        if (QQuickItem *item = m_titleY.show(shown++, axisY->titleText(), font, theme->axisY()->labelTextColor())) {
            // An item rotates about its centre by default, so the unrotated box is placed with its
            // centre where the turned text should have it. A title 100 by 16 with a margin of 20
            // gets centre 28 and x = -22, and after turning covers 20 to 36.
            const QPointF centre(finiteOrZero(m_marginLeft) + QFontMetricsF(font).height() / 2, plot.center().y());
            item->setRotation(-90);
            item->setPosition(QPointF(std::round(centre.x() - item->implicitWidth() / 2),
                                      std::round(centre.y() - item->implicitHeight() / 2)));
        }
    }
    m_titleY.hideFrom(shown);
}

// Runs during the scene graph's sync, while the GUI thread is blocked in the threaded render loop,
// which is why it may read the members directly. The returned root belongs to the scene graph; for
// an empty view the old one is deleted here and null returned.
QSGNode *GraphsView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete oldNode;
        return nullptr;
    }
    auto *root = static_cast<GraphRootNode *>(oldNode);
    if (!root)
        root = new GraphRootNode;

    const GraphsTheme *theme = effectiveTheme();
    // A repaint caused only by a series finds the revision unchanged and leaves grid and axes
    // alone.
    if (root->layoutRevision != m_layoutRevision) {
        root->setPlotRect(m_plotArea);
        root->mainGrid->setVertices(m_mainGridVertices, theme->grid()->mainColor());
        root->subGrid->setVertices(m_subGridVertices, theme->grid()->subColor());
        root->axisXLines->setVertices(m_axisXVertices, theme->axisX()->mainColor());
        root->axisYLines->setVertices(m_axisYVertices, theme->axisY()->mainColor());
        root->axisXSubTicks->setVertices(m_subTickXVertices, theme->axisX()->subColor());
        root->axisYSubTicks->setVertices(m_subTickYVertices, theme->axisY()->subColor());
        root->layoutRevision = m_layoutRevision;
    }

    // Must precede the loop, which looks up the node of each series by its index in m_series.
    root->setSeries(int(m_series.size()), m_seriesGeneration);
    const auto &nodes = root->seriesNodes();
    for (qsizetype i = 0; i < m_series.size(); ++i) {
        const AbstractSeries *series = m_series.at(i);
        SeriesNode *node = nodes[size_t(i)];
        // The layout revision takes part because the points are mapped to pixels: a changed axis
        // range makes every series node outdated, even if its data stayed the same.
        if (node->isCurrent(series->revision(), m_layoutRevision))
            continue;
        node->markCurrent(series->revision(), m_layoutRevision);
        // The fallback colour depends on the position in the list, so removing an earlier series
        // shifts the default colours of those after it.
        const QColor color = series->color().isValid() ? series->color() : GraphsTheme::seriesColor(int(i), m_darkScheme);
        m_scratch.clear();
        GraphGeometry::VertexList border;
        QColor borderColor = color;
        unsigned int mode = QSGGeometry::DrawTriangleStrip;
        // Null for a hidden series as well, which then reaches the empty branch further down.
        const auto *line = series->isVisible() ? qobject_cast<const LineSeries *>(series) : nullptr;
        if (line) {
            // A line, the most common and longest series, is written straight into its node.
            const QList<QPointF> &points = line->points();
            node->fill()->setDrawingMode(mode);
            node->fill()->setLineStrip(points.constData(), points.size(), m_mapping, line->width(), color);
            // The border list is still empty here and is passed on to clear the border node.
            node->border()->setVertices(border, borderColor);
            continue;
        }
        if (!series->isVisible()) {
            // nothing to draw; the node keeps empty geometry
        } else if (const auto *scatter = qobject_cast<const ScatterSeries *>(series)) {
            const QList<QPointF> &points = scatter->points();
            GraphGeometry::appendPointQuads(m_scratch, points.constData(), points.size(), m_mapping,
                                            scatter->markerSize());
            // Markers are separate quads, which a single strip would join together.
            mode = QSGGeometry::DrawTriangles;
        } else if (const auto *area = qobject_cast<const AreaSeries *>(series); area && area->upperSeries()) {
            // A missing lower series is passed on as null. Without an upper series nothing is
            // added, and the area is left with empty geometry.
            const QList<QPointF> &upper = area->upperSeries()->points();
            const QList<QPointF> *lower = area->lowerSeries() ? &area->lowerSeries()->points() : nullptr;
            GraphGeometry::appendAreaStrip(m_scratch, upper, lower, m_mapping);
            if (area->borderWidth() > 0) {
                const std::vector<QPointF> outline = GraphGeometry::areaOutline(upper, lower);
                GraphGeometry::appendLineStrip(border, outline.data(), qsizetype(outline.size()), m_mapping,
                                               area->borderWidth());
                if (area->borderColor().isValid())
                    borderColor = area->borderColor();
            }
        }
        // Reached by every kind but visible lines; writing the lists even when empty replaces
        // whatever the node showed before.
        node->fill()->setDrawingMode(mode);
        node->fill()->setVertices(m_scratch, color);
        node->border()->setVertices(border, borderColor);
    }
    return root;
}
