#pragma once

#include "abstractseries.h"
#include "axisticks.h"
#include "graphgeometry.h"
#include "graphstheme.h"
#include "textitempool.h"
#include "valueaxis.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QtQml/QQmlListProperty>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <vector>


// A two-dimensional graph drawn on the scene graph: a plot area with grid lines, a horizontal and a
// vertical value axis with tick labels, and any number of line, scatter and area series drawn in the
// order they were added. Series declared inside the view are added to it; other objects declared
// inside it (pointer handlers, items) become its children as usual.
class GraphsView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_CLASSINFO("DefaultProperty", "seriesList")
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    // Colours, line widths and label fonts; without one the view uses a default theme.
    Q_PROPERTY(GraphsTheme *theme READ theme WRITE setTheme NOTIFY themeChanged)
    // The horizontal axis; without one the view uses a default axis from 0 to 10.
    Q_PROPERTY(ValueAxis *axisX READ axisX WRITE setAxisX NOTIFY axisXChanged)
    // The vertical axis; without one the view uses a default axis from 0 to 10.
    Q_PROPERTY(ValueAxis *axisY READ axisY WRITE setAxisY NOTIFY axisYChanged)
    // Empty room in pixels between each edge of the view and the axes.
    Q_PROPERTY(qreal marginTop READ marginTop WRITE setMarginTop NOTIFY marginTopChanged)
    Q_PROPERTY(qreal marginBottom READ marginBottom WRITE setMarginBottom NOTIFY marginBottomChanged)
    Q_PROPERTY(qreal marginLeft READ marginLeft WRITE setMarginLeft NOTIFY marginLeftChanged)
    Q_PROPERTY(qreal marginRight READ marginRight WRITE setMarginRight NOTIFY marginRightChanged)
    // The view offers no panning or zooming of its own; these only state so.
    Q_PROPERTY(PanStyle panStyle READ panStyle WRITE setPanStyle NOTIFY panStyleChanged)
    Q_PROPERTY(ZoomStyle zoomStyle READ zoomStyle WRITE setZoomStyle NOTIFY zoomStyleChanged)
    Q_PROPERTY(bool zoomAreaEnabled READ zoomAreaEnabled WRITE setZoomAreaEnabled NOTIFY zoomAreaEnabledChanged)
    // The rectangle of the plot inside the view: the view less its margins and the room of the axes.
    Q_PROPERTY(QRectF plotArea READ plotArea NOTIFY plotAreaChanged)
    // The series of the view, in drawing order.
    Q_PROPERTY(QQmlListProperty<QObject> seriesList READ seriesList NOTIFY seriesListChanged)

public:
    enum class PanStyle { None };
    Q_ENUM(PanStyle)
    enum class ZoomStyle { None };
    Q_ENUM(ZoomStyle)

    explicit GraphsView(QQuickItem *parent = nullptr);
    ~GraphsView() override;

    GraphsTheme *theme() const { return m_theme; }
    void setTheme(GraphsTheme *theme);
    ValueAxis *axisX() const { return m_axisX; }
    void setAxisX(ValueAxis *axis);
    ValueAxis *axisY() const { return m_axisY; }
    void setAxisY(ValueAxis *axis);
    qreal marginTop() const { return m_marginTop; }
    void setMarginTop(qreal margin);
    qreal marginBottom() const { return m_marginBottom; }
    void setMarginBottom(qreal margin);
    qreal marginLeft() const { return m_marginLeft; }
    void setMarginLeft(qreal margin);
    qreal marginRight() const { return m_marginRight; }
    void setMarginRight(qreal margin);
    PanStyle panStyle() const { return PanStyle::None; }
    void setPanStyle(PanStyle) {}
    ZoomStyle zoomStyle() const { return ZoomStyle::None; }
    void setZoomStyle(ZoomStyle) {}
    bool zoomAreaEnabled() const { return false; }
    void setZoomAreaEnabled(bool enabled);
    QRectF plotArea() const { return m_plotArea; }
    QQmlListProperty<QObject> seriesList();

    // Adds a line, scatter or area series to the end of the drawing order (once).
    Q_INVOKABLE void addSeries(QObject *series);
    // Removes a series from the view; the series itself lives on.
    Q_INVOKABLE void removeSeries(QObject *series);

signals:
    void themeChanged();
    void axisXChanged();
    void axisYChanged();
    void marginTopChanged();
    void marginBottomChanged();
    void marginLeftChanged();
    void marginRightChanged();
    void panStyleChanged();
    void zoomStyleChanged();
    void zoomAreaEnabledChanged();
    void plotAreaChanged();
    void seriesListChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;

private:
    // Axis and theme in effect: the ones set, or the defaults.
    ValueAxis *effectiveAxisX() const;
    ValueAxis *effectiveAxisY() const;
    GraphsTheme *effectiveTheme() const;
    void watchAxis(ValueAxis *oldAxis, ValueAxis *newAxis, ValueAxis *otherAxis);
    // Pixel position of a value on an axis with a usable range.
    double pixelX(double value) const;
    double pixelY(double value) const;
    void setMargin(qreal &margin, qreal value, void (GraphsView::*notify)());
    // Recomputes the plot area (synchronously, so that bindings read it at once) and schedules a layout.
    void relayout();
    void layoutLabels();
    void buildAxisVertices();
    void seriesAppend(QObject *object);
    static void listAppend(QQmlListProperty<QObject> *list, QObject *object);
    static qsizetype listCount(QQmlListProperty<QObject> *list);
    static QObject *listAt(QQmlListProperty<QObject> *list, qsizetype index);
    static void listClear(QQmlListProperty<QObject> *list);

    QPointer<GraphsTheme> m_theme;
    QPointer<ValueAxis> m_axisX;
    QPointer<ValueAxis> m_axisY;
    GraphsTheme *m_defaultTheme;
    ValueAxis *m_defaultAxisX;
    ValueAxis *m_defaultAxisY;
    qreal m_marginTop = 20;
    qreal m_marginBottom = 20;
    qreal m_marginLeft = 20;
    qreal m_marginRight = 20;
    QRectF m_plotArea;
    QList<AbstractSeries *> m_series;
    // Moves on whenever series are added or removed, so that the scene graph rebuilds their nodes.
    quint64 m_seriesGeneration = 0;

    // Layout results, written in updatePolish and read when the scene graph syncs.
    GraphGeometry::PlotMapping m_mapping;
    AxisTicks::TickSet m_ticksX;
    AxisTicks::TickSet m_ticksY;
    quint64 m_layoutRevision = 0;
    // Whether the theme's scheme is dark, resolved on the GUI thread (it may read the application palette).
    bool m_darkScheme = false;
    GraphGeometry::VertexList m_mainGridVertices;
    GraphGeometry::VertexList m_subGridVertices;
    GraphGeometry::VertexList m_axisXVertices;
    GraphGeometry::VertexList m_axisYVertices;
    GraphGeometry::VertexList m_subTickXVertices;
    GraphGeometry::VertexList m_subTickYVertices;
    // Scratch buffer of the render pass, kept to reuse its capacity.
    GraphGeometry::VertexList m_scratch;

    TextItemPool m_labelsX;
    TextItemPool m_labelsY;
    TextItemPool m_titleX;
    TextItemPool m_titleY;
};
