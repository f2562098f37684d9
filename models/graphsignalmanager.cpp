/*
 * Samples live signal values into a fixed array of slots and turns each slot's history into points
 * for a chart series. The array is divided into equal runs, one per pane, so a slot index encodes
 * both the pane and the series within it. Changes in the data model trigger sampling at a limited
 * rate, a timer prunes old samples, and the chart side pulls points through refreshPane() or
 * updateSeries(). Sample times and display windows share one clock that starts at zero, so
 * histories must be emptied whenever that clock restarts.
 */
#include "models/graphsignalmanager.h"

#include "core/applicationcontext.h"
#include "downsampling/seriesdownsampling.h"
#include "models/realtimedatamodel.h"
#include "qml/imports/graphs/abstractseries.h"
#include "qml/imports/graphs/valueaxis.h"
#include "qml/imports/graphs/xyseries.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Used as a range, not a point: x is the lower bound and y the upper. It serves when there is no
// data to scale to or the bounds are not finite.
const QPointF DefaultRange(-15.0, 20.0);

DataSignal graphSignal(const QString &name)
{
    return DataSignalBuilder()
        .setName(name)
        .setDataType(dataTypeForValueKind(ValueKind::Floating))
        .setDescription(QString())
        .setUnit(QString())
        .setMinValue(0.0)
        .setMaxValue(0.0)
        .build();
}

} // namespace

QString GraphSignalManager::GraphSlot::displayName() const
{
    // This text is also the identity by which indexOfSignal() finds a slot, so callers must pass
    // names in the same interface.signal form.
    return QStringLiteral("%1.%2").arg(interfaceName, signal.name());
}

GraphSignalManager::GraphSignalManager(QObject *parent)
    : QObject(parent)
{
    m_origin.start();
    // The palette has to be filled before the loop below, which takes a remainder by its size.
    refreshPaletteFromSettings();
    for (int i = 0; i < MaxSignals; ++i)
        m_slots[i].color = m_palette.at(i % m_palette.size());
    connect(&ApplicationContext::instance(), &ApplicationContext::graphColorsChanged, this,
            &GraphSignalManager::onGraphColorsChanged);
    m_pruneTimer.setInterval(PruneIntervalMs);
    connect(&m_pruneTimer, &QTimer::timeout, this, &GraphSignalManager::pruneSlotHistory);
    m_pruneTimer.start();
    m_sampleTimer.start();
    connectHub();
}

GraphSignalManager::~GraphSignalManager()
{
    m_pruneTimer.stop();
}

void GraphSignalManager::connectHub()
{
    // Connects at most once. The data model may not exist when this object is constructed, so
    // addSignal() calls this again until an instance is found.
    if (m_dataModel)
        return;
    m_dataModel = RealtimeDataModel::instance();
    if (m_dataModel)
        connect(m_dataModel, &QAbstractItemModel::dataChanged, this, &GraphSignalManager::onDataModelUpdated);
}

double GraphSignalManager::now() const
{
    // Seconds since construction or the last restart(), not wall-clock time.
    return double(m_origin.nsecsElapsed()) / 1e9;
}

QStringList GraphSignalManager::activeLegendItems() const
{
    QStringList names;
    for (const GraphSlot &slot : m_slots) {
        if (slot.active)
            names.append(slot.displayName());
    }
    return names;
}

int GraphSignalManager::activeSignalCount() const
{
    int count = 0;
    for (const GraphSlot &slot : m_slots)
        count += slot.active ? 1 : 0;
    return count;
}

QList<bool> GraphSignalManager::visibleCurves() const
{
    QList<bool> flags;
    flags.reserve(MaxSignals);
    for (const GraphSlot &slot : m_slots)
        flags.append(slot.visible);
    return flags;
}

void GraphSignalManager::setUseLTTB(bool useLTTB)
{
    if (useLTTB == m_useLTTB)
        return;
    // Affects just the reduced path of windowPoints(), from the next refresh on; stored samples
    // stay as they are.
    m_useLTTB = useLTTB;
    emit algorithmChanged();
}

QList<bool> GraphSignalManager::activeSlots() const
{
    QList<bool> flags;
    flags.reserve(MaxSignals);
    for (const GraphSlot &slot : m_slots)
        flags.append(slot.active);
    return flags;
}

QStringList GraphSignalManager::slotNames() const
{
    QStringList names;
    names.reserve(MaxSignals);
    // Inactive slots yield an empty string so that list index and slot index stay equal;
    // activeLegendItems() leaves them out instead.
    for (const GraphSlot &slot : m_slots)
        names.append(slot.active ? slot.displayName() : QString());
    return names;
}

QVariantList GraphSignalManager::slotColors() const
{
    QVariantList colours;
    colours.reserve(MaxSignals);
    for (const GraphSlot &slot : m_slots)
        colours.append(slot.color);
    return colours;
}

QVariantList GraphSignalManager::paneLegends() const
{
    QVariantList legends;
    for (int pane = 0; pane < MaxPanes; ++pane)
        legends.append(legendItemsForPane(pane));
    return legends;
}

int GraphSignalManager::indexOfSignal(const QString &name) const
{
    for (int i = 0; i < MaxSignals; ++i) {
        if (m_slots[i].active && m_slots[i].displayName() == name)
            return i;
    }
    return -1;
}

int GraphSignalManager::freeSlotOfPane(int paneIndex) const
{
    if (!isValidPane(paneIndex))
        return -1;
    // The pane's slots are a contiguous run. If a pane had 4 slots, pane 1 would cover indices 4
    // to 7.
    for (int i = paneIndex * MaxSignalsPerPane; i < (paneIndex + 1) * MaxSignalsPerPane; ++i) {
        if (!m_slots[i].active)
            return i;
    }
    return -1;
}

QColor GraphSignalManager::pickSignalColor() const
{
    QList<QColor> inUse;
    for (const GraphSlot &slot : m_slots) {
        if (slot.active)
            inUse.append(slot.color);
    }
    for (const QColor &colour : m_palette) {
        if (!inUse.contains(colour))
            return colour;
    }
    // With all palette colours taken, the choice wraps around by the number of active signals: 9
    // active signals and 8 colours give index 1.
    return m_palette.at(inUse.size() % m_palette.size());
}

bool GraphSignalManager::freeSlot(int slotIndex)
{
    // The caller must pass a valid index. Resetting also drops the history and the hidden state;
    // the return value tells whether visibility changed, so the caller can emit curvesChanged()
    // once after its own signals.
    GraphSlot &slot = m_slots[slotIndex];
    const bool wasHidden = !slot.visible;
    slot = GraphSlot();
    slot.color = m_palette.at(slotIndex % m_palette.size());
    return wasHidden;
}

bool GraphSignalManager::addSignal(const QString &interfaceName, const QString &signalName, int paneIndex)
{
    connectHub();
    const QString name = QStringLiteral("%1.%2").arg(interfaceName, signalName);
    const int existing = indexOfSignal(name);
    if (existing >= 0) {
        // Integer division turns a slot index back into its pane. A signal already in the
        // requested pane gives false here, whereas moveSignalToPane() reports true for that case.
        if (paneIndex == existing / MaxSignalsPerPane)
            return false;
        return moveSignalToPane(name, paneIndex);
    }
    const int target = freeSlotOfPane(paneIndex);
    if (target < 0)
        return false;
    GraphSlot &slot = m_slots[target];
    slot.interfaceName = interfaceName;
    slot.signal = graphSignal(signalName);
    // The slot is not active yet, so the colour it still holds does not count as in use.
    slot.color = pickSignalColor();
    slot.history.clear();
    // The slot's visible flag is not touched, so a free slot that was hidden before shows its new
    // signal hidden. Listeners read the slots back, which is why the signals come after
    // activation.
    slot.active = true;
    emit legendChanged();
    emit activeSignalCountChanged();
    return true;
}

bool GraphSignalManager::addSignal(const QString &interfaceName, const QString &signalName)
{
    return addSignal(interfaceName, signalName, 0);
}

void GraphSignalManager::removeSignal(const QString &name)
{
    const int index = indexOfSignal(name);
    if (index < 0)
        return;
    const bool visibilityChanged = freeSlot(index);
    emit legendChanged();
    emit activeSignalCountChanged();
    if (visibilityChanged)
        emit curvesChanged();
}

bool GraphSignalManager::moveSignalToPane(const QString &name, int paneIndex)
{
    const int source = indexOfSignal(name);
    if (source < 0)
        return false;
    if (paneIndex == source / MaxSignalsPerPane)
        return true;
    const int target = freeSlotOfPane(paneIndex);
    if (target < 0)
        return false;
    const bool targetWasVisible = m_slots[target].visible;
    const bool signalVisible = m_slots[source].visible;
    // The visibility travels with the signal; the freed slot is visible again.
    m_slots[target] = std::move(m_slots[source]);
    freeSlot(source);
    // Either of two flags can change: the target's, if it differed from the signal's, and the
    // source's, if the signal was hidden. A visible signal moved to a visible free slot changes
    // neither.
    const bool visibilityChanged = targetWasVisible != signalVisible || !signalVisible;
    emit legendChanged();
    if (visibilityChanged)
        emit curvesChanged();
    return true;
}

int GraphSignalManager::paneOfSignal(const QString &name) const
{
    const int index = indexOfSignal(name);
    return index < 0 ? -1 : index / MaxSignalsPerPane;
}

int GraphSignalManager::paneSignalCount(int paneIndex) const
{
    if (!isValidPane(paneIndex))
        return 0;
    int count = 0;
    for (int i = paneIndex * MaxSignalsPerPane; i < (paneIndex + 1) * MaxSignalsPerPane; ++i)
        count += m_slots[i].active ? 1 : 0;
    return count;
}

QStringList GraphSignalManager::legendItemsForPane(int paneIndex) const
{
    QStringList names;
    if (!isValidPane(paneIndex))
        return names;
    for (int i = paneIndex * MaxSignalsPerPane; i < (paneIndex + 1) * MaxSignalsPerPane; ++i) {
        if (m_slots[i].active)
            names.append(m_slots[i].displayName());
    }
    return names;
}

int GraphSignalManager::slotForPaneSeries(int paneIndex, int seriesIndex) const
{
    if (!isValidPane(paneIndex) || seriesIndex < 0 || seriesIndex >= MaxSignalsPerPane)
        return -1;
    return paneIndex * MaxSignalsPerPane + seriesIndex;
}

void GraphSignalManager::clearAllSignals()
{
    bool visibilityChanged = false;
    // freeSlot() must stand first: with the operands swapped, the short circuit would stop freeing
    // slots after the first hidden one.
    for (int i = 0; i < MaxSignals; ++i)
        visibilityChanged = freeSlot(i) || visibilityChanged;
    emit legendChanged();
    emit activeSignalCountChanged();
    if (visibilityChanged)
        emit curvesChanged();
}

void GraphSignalManager::restart()
{
    // New samples start again near time 0. Keeping the old, later times in front of them would
    // break the ascending order that the binary searches rely on. The signals themselves stay in
    // their slots.
    for (GraphSlot &slot : m_slots)
        slot.history.clear();
    m_origin.restart();
    m_sampleTimer.restart();
    emit dataUpdated();
}

void GraphSignalManager::onDataModelUpdated()
{
    // Updates that arrive within SampleIntervalMs of the last accepted one are dropped, not
    // queued; the next sample reads whatever value is current then.
    if (!m_dataModel || m_sampleTimer.elapsed() < SampleIntervalMs)
        return;
    m_sampleTimer.restart();
    // Taken once, so all slots sampled in this pass share the same time stamp.
    const double time = now();
    bool anyActive = false;
    for (GraphSlot &slot : m_slots) {
        if (!slot.active)
            continue;
        anyActive = true;
        // A signal without a value, or whose interface stopped, gets no samples: the line ends
        // where its data ended instead of running on flat (or at 0).
        if (!m_dataModel->isInterfaceConnected(slot.interfaceName)
            || !m_dataModel->hasSignalValue(slot.interfaceName, slot.signal.name()))
            continue;
        slot.history.append(time, m_dataModel->getSignalValue(slot.interfaceName, slot.signal.name()));
        // Caps the length by dropping the oldest samples. The difference is zero or negative until
        // the cap is exceeded, so this relies on dropFront() treating such a count as nothing to
        // drop.
        slot.history.dropFront(slot.history.size() - MaxPointsPerSlot);
    }
    // Also emitted when each active slot was skipped: the displayed window ends at the present
    // time, so it moves on even without new samples.
    if (anyActive)
        emit dataUpdated();
}

void GraphSignalManager::pruneSlotHistory()
{
    // The margin keeps samples slightly longer than the retention time.
    const double cutoff = now() - RetentionSeconds - PruneMarginSeconds;
    for (GraphSlot &slot : m_slots) {
        if (!slot.active)
            continue;
        const QList<double> &times = slot.history.times();
        // The index of the first time not below the cutoff equals the number of older samples. For
        // times 1, 2, 5, 9 and cutoff 4 it is 2, so 1 and 2 go. The search needs ascending times.
        slot.history.dropFront(std::lower_bound(times.cbegin(), times.cend(), cutoff) - times.cbegin());
    }
}

QList<QPointF> GraphSignalManager::getPointsForSlot(int slotIndex, double timeRangeSeconds, int targetWidth) const
{
    QList<QPointF> points;
    windowPoints(slotIndex, timeRangeSeconds, targetWidth, points);
    return points;
}

void GraphSignalManager::windowPoints(int slotIndex, double timeRangeSeconds, int targetWidth,
                                      QList<QPointF> &points) const
{
    // Replaces the contents of points in every case, so leftovers from an earlier refresh never
    // show. An invalid, inactive or empty slot gives an empty list. Otherwise there are three
    // ways: bucket reduction, LTTB, or the raw samples when targetWidth is 0 or less.
    const GraphSlot *slot = isValidSlot(slotIndex) ? &m_slots[slotIndex] : nullptr;
    if (!slot || !slot->active || slot->history.isEmpty()) {
        points.clear();
        return;
    }
    const double t1 = now();
    const double t0 = t1 - timeRangeSeconds;
    if (targetWidth > 0 && !m_useLTTB) {
        slot->history.reduceToBuckets(t0, t1, targetWidth, points);
        return;
    }
    const double *times = slot->history.times().constData();
    const double *values = slot->history.values().constData();
    const auto [first, last] = SeriesDownsampling::timeRangeIndices(times, slot->history.size(), t0, t1);
    if (targetWidth > 0) {
        points = SeriesDownsampling::lttbDownsample(times, values, first, last, targetWidth);
        return;
    }
    // The indices form a half-open range, so last - first is the exact number of points to write.
    points.resize(last - first);
    QPointF *point = points.data();
    for (qsizetype i = first; i < last; ++i)
        *point++ = QPointF(times[i], values[i]);
}

bool GraphSignalManager::updateSeries(QObject *series, int slotIndex, double timeRangeSeconds, int targetWidth,
                                      int leastPoints)
{
    auto *xySeries = qobject_cast<XYSeries *>(series);
    if (!xySeries)
        return false;
    // The slot's spare list takes the new points and then the series' previous ones, so that
    // refreshes reuse the same two lists instead of allocating one each time.
    QList<QPointF> fallback;
    QList<QPointF> &points = isValidSlot(slotIndex) ? m_slots[slotIndex].sparePoints : fallback;
    // For an invalid slot the fallback list comes back empty, so the series is emptied and the
    // call still returns true.
    windowPoints(slotIndex, timeRangeSeconds, targetWidth, points);
    // A series with too few points is shown empty rather than left with its old points.
    if (points.size() < leastPoints)
        points.clear();
    xySeries->swapPoints(points);
    return true;
}

void GraphSignalManager::updatePaneSeries(const QList<QObject *> &seriesList, int paneIndex, double timeRangeSeconds,
                                          int targetWidth, int leastPoints)
{
    if (!isValidPane(paneIndex))
        return;
    // Series i belongs to slot i of the pane; surplus series are ignored.
    const qsizetype count = std::min<qsizetype>(seriesList.size(), MaxSignalsPerPane);
    for (qsizetype i = 0; i < count; ++i) {
        const auto *series = qobject_cast<const AbstractSeries *>(seriesList.at(i));
        // Hidden or foreign objects are skipped, so a hidden series keeps its previous points
        // until it is refreshed while visible.
        if (series && series->isVisible())
            updateSeries(seriesList.at(i), paneIndex * MaxSignalsPerPane + int(i), timeRangeSeconds, targetWidth,
                         leastPoints);
    }
}

void GraphSignalManager::refreshPane(const QList<QObject *> &seriesList, int paneIndex, double timeRangeSeconds,
                                     int targetWidth, int leastPoints, QObject *yAxis, bool autoY, double manualMin,
                                     double manualMax)
{
    updatePaneSeries(seriesList, paneIndex, timeRangeSeconds, targetWidth, leastPoints);
    // An invalid pane leaves the series alone, but with autoY the axis still gets the default
    // range.
    const QPointF range = autoY ? autoScaleRangeForPane(paneIndex, timeRangeSeconds) : QPointF(manualMin, manualMax);
    showYRange(yAxis, range.x(), range.y());
}

void GraphSignalManager::showYRange(QObject *yAxis, double lower, double upper) const
{
    auto *axis = qobject_cast<ValueAxis *>(yAxis);
    if (!axis)
        return;
    // Written as a negation so that NaN bounds end up here too: an upper bound of NaN with lower 2
    // becomes 3. A NaN lower bound makes both NaN and falls to the default range below.
    if (!(upper > lower))
        upper = lower + 1;
    // Values near the ends of the double range overflow the automatic range's widening; an axis
    // never gets a bound or tick interval that is not finite.
    double tick = 5;
    // The difference is tested as well, since two finite bounds of opposite sign can be further
    // apart than a double can hold.
    if (std::isfinite(lower) && std::isfinite(upper) && std::isfinite(upper - lower)) {
        // Aims at no more than about 8 intervals in whole steps: a span of 20 gives 2.5, rounded
        // up to 3, and a span of 4 gives the minimum of 1.
        tick = std::max(1.0, std::ceil((upper - lower) / 8));
    } else {
        lower = DefaultRange.x();
        upper = DefaultRange.y();
    }
    axis->setMin(lower);
    axis->setMax(upper);
    axis->setTickInterval(tick);
}

bool GraphSignalManager::loadHistory(int slotIndex, const QList<double> &times, const QList<double> &values)
{
    // The order matters: the index is checked before the slot is read, and assign() runs only for
    // an active slot. If it refuses the lists, nothing is announced.
    if (!isValidSlot(slotIndex) || !m_slots[slotIndex].active || !m_slots[slotIndex].history.assign(times, values))
        return false;
    emit dataUpdated();
    return true;
}

QString GraphSignalManager::getSignalDisplayName(int slotIndex) const
{
    if (!isValidSlot(slotIndex) || !m_slots[slotIndex].active)
        return {};
    return m_slots[slotIndex].displayName();
}

QColor GraphSignalManager::getSignalColor(int slotIndex) const
{
    if (!isValidSlot(slotIndex))
        return QColor(QStringLiteral("#FFFFFF"));
    // Inactive slots have a colour as well, so no check for active is needed here.
    return m_slots[slotIndex].color;
}

QColor GraphSignalManager::getSignalColorByName(const QString &name) const
{
    const int index = indexOfSignal(name);
    // An unknown name gives an invalid QColor, unlike the white that getSignalColor() returns for
    // a bad index.
    return index < 0 ? QColor() : m_slots[index].color;
}

QPointF GraphSignalManager::autoScaleRangeForPane(int paneIndex, double timeRangeSeconds) const
{
    if (!isValidPane(paneIndex))
        return DefaultRange;
    const double cutoff = now() - timeRangeSeconds;
    // Starting with the extremes reversed lets the first real value replace both.
    double minimum = std::numeric_limits<double>::max();
    double maximum = -std::numeric_limits<double>::max();
    bool found = false;
    for (int i = paneIndex * MaxSignalsPerPane; i < (paneIndex + 1) * MaxSignalsPerPane; ++i) {
        const GraphSlot &slot = m_slots[i];
        // This looks at the slot's own visible flag, while updatePaneSeries() asks the series
        // object.
        if (!slot.active || !slot.visible)
            continue;
        // A gap (NaN) or an overflowed value says nothing about the range to show.
        const QList<double> &times = slot.history.times();
        // Just samples inside the window count, so an old peak stops stretching the axis once it
        // has scrolled out.
        const qsizetype first = std::lower_bound(times.cbegin(), times.cend(), cutoff) - times.cbegin();
        double low = 0.0;
        double high = 0.0;
        if (!slot.history.finiteRange(first, low, high))
            continue;
        minimum = std::min(minimum, low);
        maximum = std::max(maximum, high);
        found = true;
    }
    if (!found)
        return DefaultRange;
    // Widens the span by 10 percent, with at least 0.5 on each side, then rounds outwards to whole
    // numbers. Values from 0 to 10 give half 5.5 around 5, so -1 to 11; a flat line at 3 gives 2
    // to 4 instead of an empty range.
    const double half = std::max((maximum - minimum) * 0.5 * 1.1, 0.5);
    const double centre = (maximum + minimum) * 0.5;
    return QPointF(std::floor(centre - half), std::ceil(centre + half));
}

double GraphSignalManager::latestSampleTime() const
{
    // Stays 0 when no active slot holds samples. The last time of a history is its newest because
    // times ascend.
    double latest = 0.0;
    for (const GraphSlot &slot : m_slots) {
        if (slot.active && !slot.history.isEmpty())
            latest = std::max(latest, slot.history.times().constLast());
    }
    return latest;
}

void GraphSignalManager::modifyCurveVisibility(int index, bool visible)
{
    // Works for inactive slots too, and the flag then applies to the signal placed there next.
    if (!isValidSlot(index) || m_slots[index].visible == visible)
        return;
    m_slots[index].visible = visible;
    emit curvesChanged();
}

void GraphSignalManager::refreshPaletteFromSettings()
{
    QStringList colours = ApplicationContext::instance().graphColors();
    // A settings list of the wrong length is replaced as a whole, so the palette is not left empty
    // by it; the remainders taken by its size elsewhere depend on that.
    if (colours.size() != ApplicationContext::GraphColorCount) {
        qWarning() << Q_FUNC_INFO << "unexpected palette size" << colours.size() << "- using factory defaults";
        colours = ApplicationContext::factoryGraphColors();
    }
    m_palette.clear();
    for (const QString &colour : std::as_const(colours))
        m_palette.append(QColor::fromString(colour));
}

void GraphSignalManager::onGraphColorsChanged()
{
    refreshPaletteFromSettings();
    // Colours are dealt out again by slot index, for free slots as well, which replaces the
    // choices pickSignalColor() made when signals were added.
    for (int i = 0; i < MaxSignals; ++i)
        m_slots[i].color = m_palette.at(i % m_palette.size());
    emit legendChanged();
}
