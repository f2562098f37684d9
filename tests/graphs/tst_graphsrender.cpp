// Draws a graph with OpenGL on a real (virtual) screen, saves the picture as a test artefact and
// checks that lines, points, the area, the gaps and the axis labels are really there.
#include "qml/imports/graphs/xyseries.h"
#include "tests/support/artefacts.h"
#include "tests/support/clockwaits.h"
#include "tests/support/quickwaits.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest>

#include <cmath>

Q_IMPORT_QML_PLUGIN(imports_graphsPlugin)

namespace {

bool near(QRgb pixel, const QColor &color, int tolerance = 40)
{
    return qAbs(qRed(pixel) - color.red()) <= tolerance && qAbs(qGreen(pixel) - color.green()) <= tolerance
            && qAbs(qBlue(pixel) - color.blue()) <= tolerance;
}

int countPixels(const QImage &image, const QRect &area, const QColor &color, int tolerance = 40)
{
    int count = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += near(image.pixel(x, y), color, tolerance) ? 1 : 0;
    }
    return count;
}

// A wave through the middle of the vertical range over [x0, x0 + 10].
QList<QPointF> wave(double x0)
{
    QList<QPointF> points;
    for (int i = 0; i <= 200; ++i)
        points.append(QPointF(x0 + i / 20.0, 1.0 + std::sin(i / 15.0)));
    return points;
}

} // namespace

class TestGraphsRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsSeriesGapsAndLabels();
    void replyPointListsReachSeriesUnconverted();
    void drawsSeriesFilledWhileShown_data();
    void drawsSeriesFilledWhileShown();

private:
    QQuickView m_view;
};

void TestGraphsRender::initTestCase()
{
    QTest::failOnWarning(QRegularExpression("."));
    m_view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
    m_view.setSource(QUrl::fromLocalFile(QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/graphs/data/GraphScene.qml")));
    QCOMPARE(m_view.status(), QQuickView::Ready);
    m_view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_view));
}

void TestGraphsRender::drawsSeriesGapsAndLabels()
{
    QQuickItem *graph = m_view.rootObject()->property("graph").value<QQuickItem *>();
    QVERIFY(graph);
    const QRectF plot = graph->property("plotArea").toRectF();
    QVERIFY(plot.width() > 600 && plot.height() > 350);

    QImage image;
    TM_TRY_VERIFY_WITHIN((image = m_view.grabWindow(), countPixels(image, plot.toRect(), QColor("#ff3030")) > 0),
                         10000);
    const QString file = artefactPath(QStringLiteral("graphs-view.png"));
    QVERIFY(image.save(file));
    qInfo("graph picture saved as %s", qPrintable(QDir::cleanPath(file)));

    const QRect plotRect = plot.toRect();
    // The wave: a 2 px line across about 700 px of plot.
    QVERIFY(countPixels(image, plotRect, QColor("#ff3030")) > 700);
    // Ten 8 px squares.
    QVERIFY(countPixels(image, plotRect, QColor("#30ff30")) >= 10 * 8 * 8 * 3 / 4);
    // The band fills about 1.5 units of 6 over most of the plot width.
    QVERIFY(countPixels(image, plotRect, QColor("#3060ff")) > int(plot.width() * plot.height() * 0.15));

    // The gap from 4.5 to 5.5 leaves the middle column free of the wave and of the band.
    const int gapX = int(plot.left() + plot.width() * 0.5);
    const QRect gapColumn(gapX - 3, plotRect.top(), 7, plotRect.height());
    QCOMPARE(countPixels(image, gapColumn, QColor("#ff3030")), 0);
    QCOMPARE(countPixels(image, gapColumn, QColor("#3060ff")), 0);
    // ... while the same strip just before the gap shows both.
    const QRect beforeGap(int(plot.left() + plot.width() * 0.4) - 3, plotRect.top(), 7, plotRect.height());
    QVERIFY(countPixels(image, beforeGap, QColor("#ff3030")) > 0);
    QVERIFY(countPixels(image, beforeGap, QColor("#3060ff")) > 0);

    // Tick labels and titles are text items placed beside the plot.
    QStringList texts;
    for (QQuickItem *child : graph->childItems()) {
        if (child->isVisible() && child->metaObject()->indexOfProperty("text") >= 0)
            texts.append(child->property("text").toString());
    }
    for (const QString &expected : {QStringLiteral("0.0"), QStringLiteral("5.0"), QStringLiteral("10.0"),
                                    QStringLiteral("-3"), QStringLiteral("3"), QStringLiteral("Time (s)"),
                                    QStringLiteral("Value")})
        QVERIFY2(texts.contains(expected), qPrintable(expected + " missing in " + texts.join(u'|')));
    // Labels are light text on the dark background below the plot.
    const QRect belowPlot(plotRect.left(), plotRect.bottom() + 6, plotRect.width(), 14);
    QVERIFY(countPixels(image, belowPlot, QColor("#e0e0e0"), 60) > 20);
}

// A data source's reply carries its point lists as QVariant(QList<QPointF>) inside a map; a QML
// handler that hands such an entry to replace() must not turn it into a JavaScript array on the way
// (a million points would cost a million conversions): the series ends up sharing the very list.
void TestGraphsRender::replyPointListsReachSeriesUnconverted()
{
    QQmlComponent component(m_view.engine());
    component.setData(R"(
        import QtQuick
        import imports.graphs
        QtObject {
            property LineSeries series: LineSeries {}
            signal windowReady(var series)
            onWindowReady: series => root.apply(series)
            id: root
            function apply(reply) { root.series.replace(reply["a"]) }
        })", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *series = qobject_cast<XYSeries *>(object->property("series").value<QObject *>());
    QVERIFY(series);

    QList<QPointF> points;
    points.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        points.append(QPointF(i, i % 7 == 0 ? qQNaN() : double(i % 100)));
    const QVariantMap reply {{QStringLiteral("a"), QVariant::fromValue(points)}};

    QVERIFY(QMetaObject::invokeMethod(object.get(), "windowReady", Q_ARG(QVariant, reply)));
    QCOMPARE(series->count(), points.size());
    QCOMPARE(series->points().constData(), points.constData());
}

void TestGraphsRender::drawsSeriesFilledWhileShown_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("shownWithPoints");
    // Shown empty, then the first reply: the first window of a freshly opened recording.
    QTest::newRow("line, first window") << "line" << QColor("#ff3030") << false;
    // Shown, emptied, moved to another window and filled by the reply: a jump to a found event.
    QTest::newRow("line, jump") << "line" << QColor("#ff3030") << true;
    QTest::newRow("points, jump") << "points" << QColor("#30ff30") << true;
    QTest::newRow("area, jump") << "upperEdge" << QColor("#3060ff") << true;
}

// A series filled while the view is on screen is drawn at the next frame, without anything else
// on the window changing, also when the frames before drew it with no points at all.
void TestGraphsRender::drawsSeriesFilledWhileShown()
{
    QFETCH(QString, series);
    QFETCH(QColor, color);
    QFETCH(bool, shownWithPoints);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
    view.setSource(QUrl::fromLocalFile(QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/graphs/data/RefillScene.qml")));
    QCOMPARE(view.status(), QQuickView::Ready);
    auto *target = qobject_cast<XYSeries *>(view.rootObject()->property(qPrintable(series)).value<QObject *>());
    QVERIFY(target);
    auto *graph = view.rootObject()->property("graph").value<QQuickItem *>();
    QObject *axisX = graph->property("axisX").value<QObject *>();
    double x0 = 0;
    if (shownWithPoints)
        target->replace(wave(x0));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QRect plot = graph->property("plotArea").toRectF().toRect();

    if (shownWithPoints) {
        QVERIFY(QuickWaits::framesShown(&view, 2));
        QVERIFY2(countPixels(view.grabWindow(), plot, color) > 500, "the series was not drawn before it was emptied");
        // Emptied, and the window moves on: new tick labels come with the frame that draws the empty series.
        target->clear();
        x0 = 100;
        axisX->setProperty("min", x0);
        axisX->setProperty("max", x0 + 10);
    }
    QVERIFY(QuickWaits::framesShown(&view, 2));

    target->replace(wave(x0));
    QVERIFY(QuickWaits::framesShown(&view, 2));
    const QImage image = view.grabWindow();
    const int drawn = countPixels(image, plot, color);
    if (drawn <= 500)
        image.save(artefactPath(QStringLiteral("graphs-refill-%1.png").arg(QTest::currentDataTag()).replace(' ', '-')));
    QVERIFY2(drawn > 500, qPrintable(QStringLiteral("%1 pixels of the series drawn").arg(drawn)));
}

QTEST_MAIN(TestGraphsRender)
#include "tst_graphsrender.moc"
