#pragma once

#include "core/datasignal.h"
#include "models/samplehistory.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <array>

class RealtimeDataModel;

// The data source of one multi-signal graph: 18 fixed slots, three panes of six series (slot s is
// series s % 6 of pane s / 6). Every occupied slot records a timed history of its signal's live
// value, sampled from the hub at most every 41 ms; the panes get point lists reduced to their
// plot width, a y range per pane, a colour per slot from the dashboard palette and legend texts.
// History times are seconds on a monotonic clock since the manager's origin (construction or
// restart), so a wall-clock step cannot disorder them.
class GraphSignalManager : public QObject
{
    Q_OBJECT
    // Display names ("interface.signal") of the active slots in slot order.
    Q_PROPERTY(QStringList activeLegendItems READ activeLegendItems NOTIFY legendChanged)
    Q_PROPERTY(int maxSignals READ maxSignals CONSTANT)
    Q_PROPERTY(int maxPanes READ maxPanes CONSTANT)
    Q_PROPERTY(int maxSignalsPerPane READ maxSignalsPerPane CONSTANT)
    // Number of active slots.
    Q_PROPERTY(int activeSignalCount READ activeSignalCount NOTIFY activeSignalCountChanged)
    // Visibility of each of the 18 slots; a free slot is visible.
    Q_PROPERTY(QList<bool> visibleCurves READ visibleCurves NOTIFY curvesChanged)
    // Decimation of getPointsForSlot: LTTB when true, min/max buckets otherwise.
    Q_PROPERTY(bool useLTTB READ useLTTB WRITE setUseLTTB NOTIFY algorithmChanged)
    // Whether each of the 18 slots is occupied.
    Q_PROPERTY(QList<bool> activeSlots READ activeSlots NOTIFY legendChanged)
    // 18 entries: the display name of an active slot, empty otherwise.
    Q_PROPERTY(QStringList slotNames READ slotNames NOTIFY legendChanged)
    // 18 colours, one per slot.
    Q_PROPERTY(QVariantList slotColors READ slotColors NOTIFY legendChanged)
    // Three string lists: the legend of each pane.
    Q_PROPERTY(QVariantList paneLegends READ paneLegends NOTIFY legendChanged)

public:
    static constexpr int MaxSignals = 18;
    static constexpr int MaxPanes = 3;
    static constexpr int MaxSignalsPerPane = 6;
    static constexpr int MaxPointsPerSlot = 10000;
    static constexpr int SampleIntervalMs = 41;
    static constexpr int PruneIntervalMs = 5000;
    // Histories keep this many seconds (plus a margin of PruneMarginSeconds).
    static constexpr double RetentionSeconds = 300.0;
    static constexpr double PruneMarginSeconds = 5.0;

    explicit GraphSignalManager(QObject *parent = nullptr);
    ~GraphSignalManager() override;

    QStringList activeLegendItems() const;
    int maxSignals() const { return MaxSignals; }
    int maxPanes() const { return MaxPanes; }
    int maxSignalsPerPane() const { return MaxSignalsPerPane; }
    int activeSignalCount() const;
    QList<bool> visibleCurves() const;
    bool useLTTB() const { return m_useLTTB; }
    void setUseLTTB(bool useLTTB);
    QList<bool> activeSlots() const;
    QStringList slotNames() const;
    QVariantList slotColors() const;
    QVariantList paneLegends() const;

    // Puts the signal into a free slot of the pane, or moves it there when another pane has it.
    Q_INVOKABLE bool addSignal(const QString &interfaceName, const QString &signalName, int paneIndex);
    Q_INVOKABLE bool addSignal(const QString &interfaceName, const QString &signalName);
    // Frees the slot of the named signal.
    Q_INVOKABLE void removeSignal(const QString &name);
    // Moves the named signal with its history, colour and visibility into a free slot of the pane.
    Q_INVOKABLE bool moveSignalToPane(const QString &name, int paneIndex);
    // Pane of the named signal; -1 when no active slot has it.
    Q_INVOKABLE int paneOfSignal(const QString &name) const;
    // Active slots of the pane; 0 for a pane outside 0..2.
    Q_INVOKABLE int paneSignalCount(int paneIndex) const;
    // Display names of the pane's active slots in slot order.
    Q_INVOKABLE QStringList legendItemsForPane(int paneIndex) const;
    // paneIndex x 6 + seriesIndex; -1 outside the limits.
    Q_INVOKABLE int slotForPaneSeries(int paneIndex, int seriesIndex) const;
    // Frees every slot.
    Q_INVOKABLE void clearAllSignals();
    // Empties every history and starts a new time origin; the signals stay.
    Q_INVOKABLE void restart();
    // The slot's history over the last timeRangeSeconds reduced to about targetWidth points
    // (all points of the window for targetWidth <= 0). Min/max buckets are timeRangeSeconds /
    // targetWidth wide on the manager's time base, so that they keep their samples while the
    // window moves on; a refresh reduces only the newly filled ones (SampleHistory::reduceToBuckets).
    Q_INVOKABLE QList<QPointF> getPointsForSlot(int slotIndex, double timeRangeSeconds, int targetWidth) const;
    // Replaces the points of a graph series (an XYSeries of imports.graphs) with
    // getPointsForSlot in one call, or empties it when fewer than leastPoints points are in the
    // window; false when series is no such series.
    Q_INVOKABLE bool updateSeries(QObject *series, int slotIndex, double timeRangeSeconds, int targetWidth,
                                  int leastPoints = 0);
    // updateSeries for a pane's series in one call: entry i of seriesList is the series of slot
    // paneIndex x 6 + i; entries that are no graph series or are hidden are left alone. Saves the
    // script a call per series on every refresh.
    Q_INVOKABLE void updatePaneSeries(const QList<QObject *> &seriesList, int paneIndex, double timeRangeSeconds,
                                      int targetWidth, int leastPoints = 0);
    // One refresh of a pane in one call, as a graph makes it on every tick: updatePaneSeries, then
    // the pane's vertical axis (a ValueAxis of imports.graphs) from autoScaleRangeForPane with
    // autoY, from the manual bounds otherwise. An upper bound not above the lower one becomes the
    // lower one + 1 and the tick interval is an eighth of the range rounded up to a whole number,
    // at least 1; bounds or a range that are not finite give -15 to 20 in steps of 5.
    Q_INVOKABLE void refreshPane(const QList<QObject *> &seriesList, int paneIndex, double timeRangeSeconds,
                                 int targetWidth, int leastPoints, QObject *yAxis, bool autoY, double manualMin,
                                 double manualMax);
    // Puts lower..upper on a pane's vertical axis (a ValueAxis) as refreshPane does, without touching
    // its series: a graph that is paused or has nothing to draw gets no refresh, and shows a typed
    // range through this.
    Q_INVOKABLE void showYRange(QObject *yAxis, double lower, double upper) const;
    // Display name of an active slot; empty otherwise.
    Q_INVOKABLE QString getSignalDisplayName(int slotIndex) const;
    // The slot's colour; white outside 0..17.
    Q_INVOKABLE QColor getSignalColor(int slotIndex) const;
    // The named signal's colour; invalid when no active slot has it.
    Q_INVOKABLE QColor getSignalColorByName(const QString &name) const;
    // (lower, upper) of the values of the pane's visible signals over the last timeRangeSeconds;
    // (-15, 20) when there are none. Non-finite values do not count.
    Q_INVOKABLE QPointF autoScaleRangeForPane(int paneIndex, double timeRangeSeconds) const;
    // Time of the newest sample of any active slot; 0 when none.
    Q_INVOKABLE double latestSampleTime() const;
    // Shows or hides the slot's curve.
    Q_INVOKABLE void modifyCurveVisibility(int index, bool visible);

    // Seconds on the monotonic clock since the time origin.
    double now() const;

    // Replaces an active slot's history (times in seconds on this manager's time base, ascending);
    // false for a free slot or lists of different lengths. For tests and benchmarks.
    bool loadHistory(int slotIndex, const QList<double> &times, const QList<double> &values);

signals:
    void legendChanged();
    void activeSignalCountChanged();
    void dataUpdated();
    void curvesChanged();
    void algorithmChanged();

public slots:
    // Samples every active slot from the hub (at most once per 41 ms).
    void onDataModelUpdated();

private:
    struct GraphSlot
    {
        QString interfaceName;
        DataSignal signal;
        SampleHistory history;
        QColor color;
        bool active = false;
        bool visible = true;
        // The list a refresh fills before it trades it for the series' previous points.
        QList<QPointF> sparePoints;

        QString displayName() const;
    };

    // getPointsForSlot written to points in place of what it held.
    void windowPoints(int slotIndex, double timeRangeSeconds, int targetWidth, QList<QPointF> &points) const;
    void connectHub();
    int indexOfSignal(const QString &name) const;
    int freeSlotOfPane(int paneIndex) const;
    QColor pickSignalColor() const;
    // Makes the slot free and visible with its positional colour; true when its visibility changed.
    bool freeSlot(int slotIndex);
    void refreshPaletteFromSettings();
    void onGraphColorsChanged();
    void pruneSlotHistory();
    static bool isValidPane(int paneIndex) { return paneIndex >= 0 && paneIndex < MaxPanes; }
    static bool isValidSlot(int slotIndex) { return slotIndex >= 0 && slotIndex < MaxSignals; }

    std::array<GraphSlot, MaxSignals> m_slots;
    QList<QColor> m_palette;
    QPointer<RealtimeDataModel> m_dataModel;
    bool m_useLTTB = false;
    QElapsedTimer m_origin;
    QElapsedTimer m_sampleTimer;
    QTimer m_pruneTimer;
};
