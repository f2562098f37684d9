#pragma once

#include "abstractseries.h"

#include <QList>
#include <QPointF>
#include <QVariant>

// A series of (x, y) points in the order given. A point with a NaN coordinate marks a gap;
// a point with an infinite coordinate is not drawn.
class XYSeries : public AbstractSeries
{
    Q_OBJECT
    QML_ANONYMOUS
    // Number of points held.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit XYSeries(QObject *parent = nullptr);

    int count() const { return int(m_points.size()); }
    const QList<QPointF> &points() const { return m_points; }

    // Appends one point.
    Q_INVOKABLE void append(qreal x, qreal y);
    Q_INVOKABLE void append(const QPointF &point);
    // Replaces all points with a list: a list of points, or of objects with numeric "x" and "y".
    // An entry that is neither leaves a gap; a value that is not a list is refused with a warning.
    Q_INVOKABLE void replace(const QVariant &points);
    // Replaces all points at once (the fast path for C++ callers: the list is shared, not copied).
    void replace(const QList<QPointF> &points);
    // Replaces all points with those of points and hands the previous ones back in it: a caller
    // that refills the same list for every update allocates nothing from one update to the next.
    // The same points as before change nothing: points stays as it is and nothing is redrawn.
    void swapPoints(QList<QPointF> &points);
    // Removes all points.
    Q_INVOKABLE void clear();

signals:
    void countChanged();

private:
    void setPoints(const QList<QPointF> &points);

    QList<QPointF> m_points;
    bool m_warnedAboutInput = false;
};
