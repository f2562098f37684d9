#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Common part of every series a GraphsView draws: a name, a visibility and a colour. The view
// redraws a series when its revision moves on, so a burst of changes costs one geometry update.
class AbstractSeries : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Name of the series (for the owner's use; the view draws no legend).
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // Whether the view draws the series; a hidden series keeps its points.
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    // Main colour; when not set, the view's theme picks one by the series' place in the view.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit AbstractSeries(QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Increases with every change that alters what the series draws.
    quint64 revision() const { return m_revision; }

signals:
    void nameChanged();
    void visibleChanged();
    void colorChanged();
    // Emitted after every change that alters what the series draws.
    void updated();

protected:
    void markUpdated();

private:
    QString m_name;
    QColor m_color;
    bool m_visible = true;
    quint64 m_revision = 0;
};
