/*
 * Owns the points of a series and passes on their changes. Both replace() methods and clear()
 * reach swapPoints() through setPoints(); there the new list is compared with the old one,
 * exchanged with it and announced. append() bypasses that path and adds to the list directly.
 * countChanged() is emitted before markUpdated(), when the new list is already in place.
 */
#include "xyseries.h"

#include <QJSValue>
#include <QVariantMap>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

// Exactly the same coordinates, gaps (NaN) included.
bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    const auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    // With both end iterators given, lists of different length are unequal and neither is read
    // past its end.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [&same](const QPointF &p, const QPointF &q) { return same(p.x(), q.x()) && same(p.y(), q.y()); });
}

QPointF toPoint(const QVariant &entry, bool *ok)
{
    *ok = true;
    // Maps and JS values are kept off this shortcut so that their x and y are read and checked one
    // by one below.
    if (entry.canConvert<QPointF>() && entry.metaType() != QMetaType::fromType<QVariantMap>()
        && entry.metaType() != QMetaType::fromType<QJSValue>())
        return entry.toPointF();
    const QVariantMap map = entry.metaType() == QMetaType::fromType<QJSValue>()
            ? entry.value<QJSValue>().toVariant().toMap()
            : entry.toMap();
    bool xOk = false;
    bool yOk = false;
    const double x = map.value(QStringLiteral("x")).toDouble(&xOk);
    const double y = map.value(QStringLiteral("y")).toDouble(&yOk);
    if (xOk && yOk)
        return QPointF(x, y);
    *ok = false;
    // The NaN pair keeps the entry's place, so the list stays as long as the input.
    return QPointF(qQNaN(), qQNaN());
}

} // namespace

XYSeries::XYSeries(QObject *parent) : AbstractSeries(parent) {}

void XYSeries::append(qreal x, qreal y)
{
    append(QPointF(x, y));
}

void XYSeries::append(const QPointF &point)
{
    m_points.append(point);
    emit countChanged();
    markUpdated();
}

void XYSeries::replace(const QVariant &points)
{
    if (points.metaType() == QMetaType::fromType<QList<QPointF>>()) {
        replace(points.value<QList<QPointF>>());
        return;
    }
    QVariant list = points;
    if (list.metaType() == QMetaType::fromType<QJSValue>())
        list = list.value<QJSValue>().toVariant();
    // Strings are refused by type, whatever QVariant says about converting them.
    if (!list.canConvert<QVariantList>() || list.metaType() == QMetaType::fromType<QString>()) {
        // Both warnings share this flag, so a series fed bad input at every update logs only once.
        if (!m_warnedAboutInput) {
            m_warnedAboutInput = true;
            qWarning("XYSeries::replace - not a list of points: %s", list.metaType().name());
        }
        return;
    }
    const QVariantList entries = list.toList();
    QList<QPointF> converted;
    converted.reserve(entries.size());
    bool allOk = true;
    for (const QVariant &entry : entries) {
        bool ok = false;
        converted.append(toPoint(entry, &ok));
        allOk = allOk && ok;
    }
    if (!allOk && !m_warnedAboutInput) {
        m_warnedAboutInput = true;
        qWarning("XYSeries::replace - entries without numeric x and y are drawn as gaps");
    }
    setPoints(converted);
}

void XYSeries::replace(const QList<QPointF> &points)
{
    setPoints(points);
}

void XYSeries::swapPoints(QList<QPointF> &points)
{
    // The same points again change nothing on screen: a refresh that finds nothing new draws no frame.
    if (samePoints(points, m_points))
        return;
    const bool countDiffers = points.size() != m_points.size();
    m_points.swap(points);
    if (countDiffers)
        emit countChanged();
    markUpdated();
}

void XYSeries::clear()
{
    if (m_points.isEmpty())
        return;
    setPoints({});
}

void XYSeries::setPoints(const QList<QPointF> &points)
{
    // This copy shares its data with the argument and gives swapPoints() a list it may write to;
    // the old points handed back are released on return.
    QList<QPointF> shared = points;
    swapPoints(shared);
}
