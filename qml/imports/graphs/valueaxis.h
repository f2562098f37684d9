#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One numeric axis of a GraphsView: its range, where its ticks fall and how they are labelled.
// Any value may be set; a range that is not finite and ascending simply draws nothing.
class ValueAxis : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Value at the start (left or bottom) of the axis.
    Q_PROPERTY(qreal min READ min WRITE setMin NOTIFY minChanged)
    // Value at the end (right or top) of the axis.
    Q_PROPERTY(qreal max READ max WRITE setMax NOTIFY maxChanged)
    // Distance between major ticks; 0 (or any value that is not a positive number) picks one.
    Q_PROPERTY(qreal tickInterval READ tickInterval WRITE setTickInterval NOTIFY tickIntervalChanged)
    // A value that a major tick falls on; the other ticks lie whole intervals away from it.
    Q_PROPERTY(qreal tickAnchor READ tickAnchor WRITE setTickAnchor NOTIFY tickAnchorChanged)
    // Number of minor ticks between two major ticks.
    Q_PROPERTY(int subTickCount READ subTickCount WRITE setSubTickCount NOTIFY subTickCountChanged)
    // printf-style label format with one number conversion, such as "%.1f"; empty uses labelDecimals.
    Q_PROPERTY(QString labelFormat READ labelFormat WRITE setLabelFormat NOTIFY labelFormatChanged)
    // Decimals of the labels when labelFormat is empty; -1 derives them from the tick interval.
    Q_PROPERTY(int labelDecimals READ labelDecimals WRITE setLabelDecimals NOTIFY labelDecimalsChanged)
    // Whether the tick labels are shown.
    Q_PROPERTY(bool labelsVisible READ labelsVisible WRITE setLabelsVisible NOTIFY labelsVisibleChanged)
    // Whether the axis line and its tick marks are drawn.
    Q_PROPERTY(bool lineVisible READ lineVisible WRITE setLineVisible NOTIFY lineVisibleChanged)
    // Whether grid lines are drawn at the major ticks.
    Q_PROPERTY(bool gridVisible READ gridVisible WRITE setGridVisible NOTIFY gridVisibleChanged)
    // Whether grid lines are drawn at the minor ticks.
    Q_PROPERTY(bool subGridVisible READ subGridVisible WRITE setSubGridVisible NOTIFY subGridVisibleChanged)
    // Title written beside the axis; empty shows none.
    Q_PROPERTY(QString titleText READ titleText WRITE setTitleText NOTIFY titleTextChanged)
    // Whether the axis (line, ticks, labels and title) is shown and takes room; the grid stays.
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)

public:
    explicit ValueAxis(QObject *parent = nullptr);

    qreal min() const { return m_min; }
    void setMin(qreal value);
    qreal max() const { return m_max; }
    void setMax(qreal value);
    qreal tickInterval() const { return m_tickInterval; }
    void setTickInterval(qreal value);
    qreal tickAnchor() const { return m_tickAnchor; }
    void setTickAnchor(qreal value);
    int subTickCount() const { return m_subTickCount; }
    void setSubTickCount(int value);
    QString labelFormat() const { return m_labelFormat; }
    void setLabelFormat(const QString &value);
    int labelDecimals() const { return m_labelDecimals; }
    void setLabelDecimals(int value);
    bool labelsVisible() const { return m_labelsVisible; }
    void setLabelsVisible(bool value);
    bool lineVisible() const { return m_lineVisible; }
    void setLineVisible(bool value);
    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool value);
    bool subGridVisible() const { return m_subGridVisible; }
    void setSubGridVisible(bool value);
    QString titleText() const { return m_titleText; }
    void setTitleText(const QString &value);
    bool isVisible() const { return m_visible; }
    void setVisible(bool value);

signals:
    void minChanged();
    void maxChanged();
    void tickIntervalChanged();
    void tickAnchorChanged();
    void subTickCountChanged();
    void labelFormatChanged();
    void labelDecimalsChanged();
    void labelsVisibleChanged();
    void lineVisibleChanged();
    void gridVisibleChanged();
    void subGridVisibleChanged();
    void titleTextChanged();
    void visibleChanged();
    // Emitted after any of the properties above changed; the view lays itself out again.
    void axisChanged();

private:
    qreal m_min = 0;
    qreal m_max = 10;
    qreal m_tickInterval = 0;
    qreal m_tickAnchor = 0;
    int m_subTickCount = 0;
    QString m_labelFormat;
    int m_labelDecimals = -1;
    bool m_labelsVisible = true;
    bool m_lineVisible = true;
    bool m_gridVisible = true;
    bool m_subGridVisible = true;
    QString m_titleText;
    bool m_visible = true;
};
