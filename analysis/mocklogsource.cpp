/*
 * Generates a synthetic recording in memory and answers requests on it from a queue, one request
 * per timer tick. Public calls check or clamp their arguments and enqueue; onLatencyTimeout()
 * takes the oldest request and serves it, so an answer follows only after the call has returned
 * its id. An Open request rebuilds m_times and m_values, and from them the gaps, segments and
 * global statistics. Each value list runs parallel to m_times, which lets one index range from
 * indicesOf() address the times and every signal.
 */
#include "mocklogsource.h"

#include "eventquery.h"
#include "downsampling/seriesdownsampling.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <memory>

using namespace LogAnalysis;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Takes the points by value, so rescaling leaves a cached list in microseconds. With originUs
// 1000000 and unitUs 1000000, x = 3500000 becomes 2.5.
QList<QPointF> mappedToAxis(QList<QPointF> points, qint64 originUs, qint64 unitUs)
{
    for (QPointF &point : points)
        point.setX((point.x() - double(originUs)) / double(unitUs));
    return points;
}

QVariantMap rangeMap(double start, double end)
{
    return {{QStringLiteral("startUs"), qlonglong(qint64(start))}, {QStringLiteral("endUs"), qlonglong(qint64(end))}};
}

} // namespace

MockLogSource::MockLogSource(QObject *parent)
    : LogDataSourceInterface(parent)
{
    // Repeats, because each tick serves one request and the rest of the queue needs further ticks.
    m_timer.setSingleShot(false);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &MockLogSource::onLatencyTimeout);
}

void MockLogSource::setSimulatedLatencyMs(int value)
{
    if (value == m_simulatedLatencyMs)
        return;
    m_simulatedLatencyMs = value;
    m_timer.setInterval(std::max(1, value));
    emit simulatedLatencyMsChanged();
}

std::optional<QString> MockLogSource::open(const QStringList &)
{
    if (m_sessionDurationUs <= 0 || m_sampleRateHz <= 0 || !std::isfinite(m_sampleRateHz))
        return QStringLiteral("duration and sample rate must both be positive");
    const double expectedSamples = double(m_sessionDurationUs) / 1e6 * m_sampleRateHz;
    if (expectedSamples > double(maxSamples))
        return QStringLiteral("%1 s at %2 Hz would make more than 10 million samples")
            .arg(QString::number(double(m_sessionDurationUs) / 1e6), QString::number(m_sampleRateHz));
    // The smallest step must still move the time forward at the magnitude of the time stamps,
    // or generation would never end.
    const double step = 0.85 * 1e6 / m_sampleRateHz;
    const double latest = double(m_sessionStartUs > 0 ? m_sessionStartUs : QDateTime::currentMSecsSinceEpoch() * 1000)
        + double(m_sessionDurationUs);
    // At 1.7e15 us neighbouring doubles lie 0.25 apart, so a step of 0.1 would be rounded away.
    if (!(latest + step > latest))
        return QStringLiteral("the sample step is too small to advance the time stamps");
    // Opening waits in the same queue, so it uses up an id, and requests made before it are still
    // answered from the old data.
    PendingRequest request;
    request.kind = RequestKind::Open;
    enqueueRequest(request);
    return std::nullopt;
}

quint64 MockLogSource::requestWindow(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints, qint64 originUs,
                                     qint64 unitUs)
{
    // enqueueRequest() overwrites the id 0. unitUs is at least 1 because mappedToAxis() divides by
    // it.
    return enqueueRequest({0, RequestKind::Window, names, t0Us, t1Us, std::max(maxPoints, 1), originUs,
                           std::max<qint64>(unitUs, 1), {}});
}

quint64 MockLogSource::requestOverview(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                       qint64 originUs, qint64 unitUs)
{
    return enqueueRequest({0, RequestKind::Overview, names, t0Us, t1Us, std::max(maxPoints, 1), originUs,
                           std::max<qint64>(unitUs, 1), {}});
}

quint64 MockLogSource::requestEvents(const QVariantMap &query, qint64 t0Us, qint64 t1Us)
{
    return enqueueRequest({0, RequestKind::Events, {}, t0Us, t1Us, 1, 0, 1000000, query});
}

// Works only while the request is waiting; an id already served, or never given, is ignored.
void MockLogSource::cancel(quint64 requestId)
{
    const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                    [requestId](const PendingRequest &request) { return request.id == requestId; });
    if (found == m_queue.end())
        return;
    m_queue.erase(found);
    if (m_queue.isEmpty())
        m_timer.stop();
}

void MockLogSource::invalidateOverview()
{
    m_overviewCache.clear();
}

quint64 MockLogSource::enqueueRequest(PendingRequest request)
{
    request.id = m_nextRequestId++;
    m_queue << request;
    if (!m_timer.isActive())
        m_timer.start();
    return request.id;
}

void MockLogSource::onLatencyTimeout()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    // The request is copied out and the timer stopped before anything is emitted, so a slot may
    // enqueue again, which restarts the timer, or cancel others without upsetting this request.
    const PendingRequest request = m_queue.takeFirst();
    if (m_queue.isEmpty())
        m_timer.stop();
    switch (request.kind) {
    case RequestKind::Open:
        // The order matters: gaps and statistics are computed from the generated samples, cache
        // keys do not tell recordings apart, and the signals come last so that their receivers
        // read the new data.
        generate();
        findGaps();
        m_overviewCache.clear();
        m_globalStats = buildStats(m_signalNames, m_rangeStartUs, m_rangeEndUs, false);
        emit metadataChanged();
        emit rangeEndChanged();
        emit opened();
        break;
    case RequestKind::Window: serveWindow(request); break;
    case RequestKind::Overview: serveOverview(request); break;
    case RequestKind::Events: serveEvents(request); break;
    }
}

// Each call advances m_random, so the result depends on the seed and the number of calls before.
// Dividing by 2^32 maps a 32-bit state to the range from 0 up to but not including 1.
double MockLogSource::nextUniform()
{
    m_random = m_random * 1664525u + 1013904223u;
    return double(m_random) / 4294967296.0;
}

void MockLogSource::generate()
{
    const double dt = 1000000.0 / m_sampleRateHz;
    m_signalNames = {QStringLiteral("Joint1Angle"), QStringLiteral("Joint2Angle"), QStringLiteral("Joint3Angle"),
                     QStringLiteral("MotorLoad")};
    const double duration = double(m_sessionDurationUs);
    const double start = m_sessionStartUs > 0 ? double(m_sessionStartUs)
                                              : double(QDateTime::currentMSecsSinceEpoch()) * 1000.0 - duration;
    const double end = start + duration;
    m_times.clear();
    m_values.clear();
    // All keys go in before references to their lists are taken; a later insertion could
    // invalidate those references.
    for (const QString &name : std::as_const(m_signalNames))
        m_values.insert(name, {});
    // The fixed seed makes each generation start the same sequence of numbers.
    m_random = 12345;

    QList<double> &joint1 = m_values[m_signalNames.at(0)];
    QList<double> &joint2 = m_values[m_signalNames.at(1)];
    QList<double> &joint3 = m_values[m_signalNames.at(2)];
    QList<double> &load = m_values[m_signalNames.at(3)];
    const qsizetype expected = qsizetype(duration / dt) + 2;
    m_times.reserve(expected);
    joint1.reserve(expected);
    joint2.reserve(expected);
    joint3.reserve(expected);
    load.reserve(expected);

    // No samples are stored for 3.4 s from 62 % of the session on: in a 100 s session, from 62 s
    // to 65.4 s. A 5 s session ends inside the pause, so its samples stop at about 3.1 s.
    const double gapStart = start + 0.62 * duration;
    const double gapEnd = gapStart + 3400000.0;
    for (double t = start; t < end;) {
        const double u1 = nextUniform();
        // Steps vary between 85 % and 115 % of dt, at 100 Hz between 8500 and 11500 us. open()
        // tests the smallest step with the same 0.85.
        const double step = (0.85 + 0.3 * u1) * dt;
        if (!(t >= gapStart && t < gapEnd)) {
            m_times << t;
            const double x = (t - start) / 1000000.0;
            joint1 << 38.0 * std::sin(0.31 * x) + 6.0 * std::sin(2.7 * x);
            joint2 << 30.0 * std::sin(0.19 * x + 1.2) - 8.0 * std::cos(1.3 * x);
            joint3 << 22.0 * std::sin(0.07 * x + 2.4);
            const double u2 = nextUniform();
            load << 18.0 + 9.0 * std::sin(0.53 * x) + 2.0 * (u2 - 0.5);
        }
        const double next = t + step;
        if (!(next > t))
            break; // open() refuses such settings; never spin here
        t = next;
    }

    const qsizetype n = m_times.size();
    // Plants outliers in the first joint: its sine terms stay within 44 either way, so 92 and -88
    // stand out. With 1000 samples, index 80 gets 92. An empty recording has no valid index and is
    // left alone.
    const double fractions[] = {0.08, 0.27, 0.51, 0.78, 0.93};
    for (int k = 0; k < 5; ++k) {
        const qsizetype i = qsizetype(double(n) * fractions[k]);
        if (i >= 0 && i < n)
            joint1[i] = k % 2 == 0 ? 92.0 : -88.0;
    }
    m_rangeStartUs = n > 0 ? qint64(m_times.first()) : 0;
    m_rangeEndUs = n > 0 ? qint64(m_times.last()) : 0;
}

void MockLogSource::findGaps()
{
    m_gaps.clear();
    m_segments.clear();
    // 0 switches off the splitting at time steps in detectRuns() when there are too few samples to
    // derive a threshold.
    m_gapThresholdUs = 0;
    const qsizetype n = m_times.size();
    if (n < 2)
        return;
    QList<double> spacings;
    spacings.reserve(n - 1);
    for (qsizetype i = 1; i < n; ++i)
        spacings << m_times.at(i) - m_times.at(i - 1);
    QList<double> sorted = spacings;
    const auto middle = sorted.begin() + (n - 1) / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    // The median hardly moves when a few pauses are long, so it stands for the normal spacing. A
    // median of 10000 us gives a threshold of 50000, and the 3.4 s pause counts as a gap.
    const double threshold = 5.0 * *middle;
    m_gapThresholdUs = qint64(threshold);

    double segmentStart = m_times.first();
    for (qsizetype i = 1; i < n; ++i) {
        if (spacings.at(i - 1) > threshold) {
            m_gaps << rangeMap(m_times.at(i - 1), m_times.at(i));
            m_segments << rangeMap(segmentStart, m_times.at(i - 1));
            segmentStart = m_times.at(i);
        }
    }
    m_segments << rangeMap(segmentStart, m_times.last());
}

std::pair<qsizetype, qsizetype> MockLogSource::indicesOf(qint64 t0Us, qint64 t1Us) const
{
    return SeriesDownsampling::timeRangeIndices(m_times.constData(), m_times.size(), double(t0Us), double(t1Us));
}

// NaN values and unknown names are skipped. "samples" counts time stamps, while "count" adds up
// the values of all names: 100 time stamps and two signals without NaN give 100 and 200.
QVariantMap MockLogSource::buildStats(const QStringList &names, qint64 t0, qint64 t1, bool perSignal) const
{
    const auto [i0, i1] = indicesOf(t0, t1);
    // The infinities lose against any finite number, so a signal without values leaves the overall
    // bounds alone; signalStatsMap() puts NaN in their place when nothing was counted.
    double overallMin = std::numeric_limits<double>::infinity();
    double overallMax = -std::numeric_limits<double>::infinity();
    qint64 total = 0;
    QVariantMap perSignalMap;
    for (const QString &name : names) {
        const auto found = m_values.constFind(name);
        if (found == m_values.cend())
            continue;
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        qint64 count = 0;
        const qsizetype last = std::min(i1, found->size());
        for (qsizetype i = i0; i < last; ++i) {
            const double value = found->at(i);
            if (std::isnan(value))
                continue;
            min = std::min(min, value);
            max = std::max(max, value);
            ++count;
        }
        total += count;
        overallMin = std::fmin(overallMin, min);
        overallMax = std::fmax(overallMax, max);
        if (perSignal)
            perSignalMap.insert(name, signalStatsMap(count, min, max));
    }
    return windowStatsMap(total, i1 - i0, perSignalMap, overallMin, overallMax);
}

// The first unknown name ends the request with windowFailed and drops the series collected so far,
// so the request still gets a single answer.
void MockLogSource::serveWindow(const PendingRequest &request)
{
    const auto [i0, i1] = indicesOf(request.t0Us, request.t1Us);
    QVariantMap series;
    for (const QString &name : request.names) {
        const auto found = m_values.constFind(name);
        if (found == m_values.cend()) {
            emit windowFailed(request.id, QStringLiteral("unknown signal: %1").arg(name));
            return;
        }
        const QList<QPointF> points =
            SeriesDownsampling::minMaxDecimate(m_times.constData(), found->constData(), i0, i1, request.maxPoints,
                                               double(request.t0Us), double(request.t1Us), true);
        series.insert(name, QVariant::fromValue(mappedToAxis(points, request.originUs, request.unitUs)));
    }
    emit windowReady(request.id, series, buildStats(request.names, request.t0Us, request.t1Us, true));
}

void MockLogSource::serveOverview(const PendingRequest &request)
{
    const auto [i0, i1] = indicesOf(request.t0Us, request.t1Us);
    QVariantMap series;
    for (const QString &name : request.names) {
        // Cached in times, so that one entry serves every origin and unit.
        const QString key = QStringList {name, QString::number(request.t0Us), QString::number(request.t1Us),
                                         QString::number(request.maxPoints)}
                                .join(QLatin1Char('@'));
        auto cached = m_overviewCache.constFind(key);
        if (cached == m_overviewCache.cend()) {
            const auto found = m_values.constFind(name);
            if (found == m_values.cend()) {
                emit windowFailed(request.id, QStringLiteral("unknown signal: %1").arg(name));
                return;
            }
            const SeriesDownsampling::MinMaxEnvelope envelope =
                SeriesDownsampling::minMaxEnvelope(m_times.constData(), found->constData(), i0, i1, request.maxPoints,
                                                   double(request.t0Us), double(request.t1Us), true);
            cached = m_overviewCache.insert(key, OverviewEntry {envelope.lower, envelope.upper});
        }
        series.insert(name, QVariantMap {{QStringLiteral("lower"),
                                          QVariant::fromValue(mappedToAxis(cached->lower, request.originUs, request.unitUs))},
                                         {QStringLiteral("upper"),
                                          QVariant::fromValue(mappedToAxis(cached->upper, request.originUs, request.unitUs))}});
    }
    emit windowReady(request.id, series, buildStats(request.names, request.t0Us, request.t1Us, true));
}

void MockLogSource::serveEvents(const PendingRequest &request)
{
    const QSet<QString> known(m_signalNames.begin(), m_signalNames.end());
    QString error;
    const std::optional<EventQuery> query = parseEventQuery(request.query, &known, &error);
    if (!query) {
        emit eventsFailed(request.id, error);
        return;
    }
    const auto [i0, i1] = indicesOf(request.t0Us, request.t1Us);
    // An empty range answers with no events, but only after parsing, so a faulty query fails here
    // too.
    if (i1 <= i0) {
        const auto [events, summary] = eventAnswer({}, false);
        emit eventsReady(request.id, events, summary);
        return;
    }
    // m_values[] below would insert an empty list for a missing name, and the loop would then read
    // past its end.
    for (const QString &name : conditionSignals(*query)) {
        if (!m_values.contains(name)) {
            emit eventsFailed(request.id, QStringLiteral("unknown signal: %1").arg(name));
            return;
        }
    }

    const qsizetype count = i1 - i0;
    const std::unique_ptr<bool[]> hits(new bool[size_t(count)]);
    QList<const double *> lhs;
    QList<const double *> rhs;
    for (const EventCondition &condition : query->conditions) {
        lhs << m_values[condition.signal].constData();
        rhs << (condition.rhsSignal.isEmpty() ? nullptr : m_values[condition.rhsSignal].constData());
    }
    for (qsizetype i = 0; i < count; ++i) {
        // Starts as the result that stands if no condition decides: with matchAll one failing
        // condition turns it false, otherwise one holding condition turns it true.
        bool match = query->matchAll;
        for (qsizetype c = 0; c < query->conditions.size(); ++c) {
            const EventCondition &condition = query->conditions.at(c);
            const double right = rhs.at(c) ? rhs.at(c)[i0 + i] : condition.value;
            const bool holds = conditionHolds(condition, lhs.at(c)[i0 + i], right);
            if (query->matchAll && !holds) {
                match = false;
                break;
            }
            if (!query->matchAll && holds) {
                match = true;
                break;
            }
        }
        hits[size_t(i)] = match;
    }
    // The minimum and maximum of a run come from the first condition's signal; parseEventQuery()
    // refuses a query without conditions, so lhs is not empty here. Times, flags and values all
    // start at sample i0.
    QList<EventRun> runs = detectRuns(m_times.constData() + i0, hits.get(),
                                      lhs.first() + i0, count, m_gapThresholdUs);
    // Merging has to come first: with a merge gap of 2 ms and a minimum of 5 ms, two runs of 3 ms
    // that lie 1 ms apart become one of 7 ms and stay, while filtering first would drop both.
    runs = filterRunsByDuration(mergeRuns(runs, query->mergeGapUs), query->minDurationUs);
    const auto [events, summary] = eventAnswer(runs, false);
    emit eventsReady(request.id, events, summary);
}
