/*
 * Turns a query map into an EventQuery, and per-sample matches into the event list of an answer. A
 * source parses the query, learns from conditionSignals() which signals to read, and tests samples
 * with conditionHolds(). The resulting flags pass through detectRuns(), mergeRuns() and
 * filterRunsByDuration(), and eventAnswer() caps what is left. The functions share no state, but
 * they count on time stamps and runs in ascending order. NaN stands for a missing value: it
 * matches no condition and leaves a run's bounds alone.
 */
#include "eventquery.h"

#include <cmath>
#include <limits>

namespace LogAnalysis {

namespace {

// NaN bounds count as not set yet, so the first real value becomes both minimum and maximum; a run
// that sees only NaN keeps NaN bounds.
void widen(EventRun &run, double value)
{
    if (std::isnan(value))
        return;
    if (std::isnan(run.minValue) || value < run.minValue)
        run.minValue = value;
    if (std::isnan(run.maxValue) || value > run.maxValue)
        run.maxValue = value;
}

EventRun openRun(double timeUs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction of a microsecond is cut off. Start and end are equal at first, so a run of one
    // sample lasts 0.
    const qint64 t = qint64(timeUs);
    return EventRun {t, t, 1, nan, nan};
}

std::optional<EventQuery> failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

// Without a set no name is known, so a query is then refused at its first named signal.
bool isKnown(const QSet<QString> *knownSignals, const QString &name)
{
    return knownSignals && knownSignals->contains(name);
}

} // namespace

std::optional<ConditionOp> parseConditionOp(const QString &token)
{
    static const QStringList tokens {QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<"),
                                     QStringLiteral("<="), QStringLiteral("=="), QStringLiteral("!="),
                                     QStringLiteral("isTrue"), QStringLiteral("isFalse")};
    // The position is cast to the enum, so the list must keep the order of ConditionOp: "==" is at
    // index 4, which is Eq.
    const qsizetype index = tokens.indexOf(token);
    if (index < 0)
        return std::nullopt;
    return ConditionOp(index);
}

std::optional<EventQuery> parseEventQuery(const QVariantMap &query, const QSet<QString> *knownSignals, QString *error)
{
    const QVariantList conditions = query.value(QStringLiteral("conditions")).toList();
    if (conditions.isEmpty())
        return failWith(error, QStringLiteral("the query has no conditions"));

    EventQuery parsed;
    parsed.matchAll = query.value(QStringLiteral("matchAll"), true).toBool();
    // Negative limits become 0, which switches the duration filter or the merge off.
    parsed.minDurationUs = std::max<qint64>(0, query.value(QStringLiteral("minDurationUs")).toLongLong());
    parsed.mergeGapUs = std::max<qint64>(0, query.value(QStringLiteral("mergeGapUs")).toLongLong());

    for (const QVariant &element : conditions) {
        const QVariantMap map = element.toMap();
        EventCondition condition;
        condition.signal = map.value(QStringLiteral("signal")).toString();
        if (condition.signal.isEmpty())
            return failWith(error, QStringLiteral("a condition has no signal"));
        if (!isKnown(knownSignals, condition.signal))
            return failWith(error, QStringLiteral("unknown signal: %1").arg(condition.signal));
        const QString opText = map.value(QStringLiteral("op")).toString();
        const std::optional<ConditionOp> op = parseConditionOp(opText);
        if (!op)
            return failWith(error, QStringLiteral("unknown operator: %1").arg(opText));
        condition.op = *op;
        if (condition.op != ConditionOp::IsTrue && condition.op != ConditionOp::IsFalse) {
            condition.rhsSignal = map.value(QStringLiteral("rhsSignal")).toString();
            const QString rhs = map.value(QStringLiteral("rhs")).toString();
            if (rhs == QLatin1String("signal") && condition.rhsSignal.isEmpty())
                return failWith(error, QStringLiteral("%1 needs a signal to compare against").arg(condition.signal));
            // A named right-hand signal wins over a constant, even when rhs does not say "signal";
            // value is then not read and stays 0.0.
            if (!condition.rhsSignal.isEmpty()) {
                if (!isKnown(knownSignals, condition.rhsSignal))
                    return failWith(error, QStringLiteral("unknown signal: %1").arg(condition.rhsSignal));
            } else {
                bool ok = false;
                const QVariant value = map.value(QStringLiteral("value"));
                condition.value = value.toDouble(&ok);
                if (!value.isValid() || !ok || !std::isfinite(condition.value))
                    return failWith(error, QStringLiteral("%1 needs a number to compare against").arg(condition.signal));
            }
        }
        parsed.conditions << condition;
    }
    return parsed;
}

bool conditionHolds(const EventCondition &condition, double lhs, double rhs)
{
    // Must come before the comparisons: NaN != 3 is true in C++, so a missing sample would
    // otherwise match "!=".
    if (std::isnan(lhs))
        return false;
    // These two operators have no right side and are decided before rhs is looked at; 0.5 counts
    // as true, 0.49 as false.
    if (condition.op == ConditionOp::IsTrue)
        return lhs >= 0.5;
    if (condition.op == ConditionOp::IsFalse)
        return lhs < 0.5;
    if (std::isnan(rhs))
        return false;
    switch (condition.op) {
    case ConditionOp::Gt: return lhs > rhs;
    case ConditionOp::Ge: return lhs >= rhs;
    case ConditionOp::Lt: return lhs < rhs;
    case ConditionOp::Le: return lhs <= rhs;
    case ConditionOp::Eq: return lhs == rhs;
    case ConditionOp::Ne: return lhs != rhs;
    default: return false;
    }
}

QStringList conditionSignals(const EventQuery &query)
{
    QStringList names;
    for (const EventCondition &condition : query.conditions) {
        if (!names.contains(condition.signal))
            names << condition.signal;
        if (!condition.rhsSignal.isEmpty() && !names.contains(condition.rhsSignal))
            names << condition.rhsSignal;
    }
    return names;
}

// A run closes at the first sample that does not match or at a time step that is too long, so
// endUs is the time of its last matching sample. With times 0, 10, 100, 110, all matching, and
// gapUs 50, the step of 90 gives the runs 0 to 10 and 100 to 110.
QList<EventRun> detectRuns(const double *timesUs, const bool *hits, const double *values, qsizetype count, qint64 gapUs)
{
    QList<EventRun> runs;
    if (!timesUs || !hits || count <= 0)
        return runs;
    std::optional<EventRun> open;
    for (qsizetype i = 0; i < count; ++i) {
        bool joined = false;
        if (i > 0 && gapUs > 0 && qint64(timesUs[i] - timesUs[i - 1]) > gapUs) {
            if (open)
                runs << *open;
            open.reset();
            if (hits[i]) {
                open = openRun(timesUs[i]);
                joined = true;
            }
        } else if (!open) {
            if (hits[i]) {
                open = openRun(timesUs[i]);
                joined = true;
            }
        } else if (hits[i]) {
            open->endUs = qint64(timesUs[i]);
            ++open->sampleCount;
            joined = true;
        } else {
            runs << *open;
            open.reset();
        }
        if (joined && values)
            widen(*open, values[i]);
    }
    // A run that still matches at the last sample has not been closed by the loop.
    if (open)
        runs << *open;
    return runs;
}

// Each run is compared with the end of the merged run before it. With mergeGapUs 20, the runs 0 to
// 10, 25 to 30 and 50 to 60 become 0 to 30 and 50 to 60: a distance of 15 is bridged, one of
// exactly 20 is not.
QList<EventRun> mergeRuns(const QList<EventRun> &runs, qint64 mergeGapUs)
{
    if (mergeGapUs <= 0 || runs.size() < 2)
        return runs;
    QList<EventRun> merged {runs.first()};
    for (qsizetype i = 1; i < runs.size(); ++i) {
        const EventRun &run = runs.at(i);
        // Fetched anew in each pass, since appending to merged can move its elements.
        EventRun &last = merged.last();
        if (run.startUs - last.endUs >= mergeGapUs) {
            merged << run;
            continue;
        }
        last.endUs = run.endUs;
        last.sampleCount += run.sampleCount;
        widen(last, run.minValue);
        widen(last, run.maxValue);
    }
    return merged;
}

QList<EventRun> filterRunsByDuration(const QList<EventRun> &runs, qint64 minDurationUs)
{
    if (minDurationUs <= 0)
        return runs;
    QList<EventRun> kept;
    for (const EventRun &run : runs) {
        // Any positive limit drops runs of a single sample, as their duration is 0.
        if (run.endUs - run.startUs >= minDurationUs)
            kept << run;
    }
    return kept;
}

std::pair<QVariantList, QVariantMap> eventAnswer(const QList<EventRun> &runs, bool alreadyTruncated)
{
    // Count and total duration cover only the events listed: of 620 runs 500 are answered, count
    // is 500 and truncated is true. Exactly 500 runs are not truncated.
    const bool truncated = alreadyTruncated || runs.size() > maxAnsweredEvents;
    const qsizetype kept = std::min<qsizetype>(runs.size(), maxAnsweredEvents);
    QVariantList events;
    events.reserve(kept);
    qint64 totalDurationUs = 0;
    for (qsizetype i = 0; i < kept; ++i) {
        const EventRun &run = runs.at(i);
        const qint64 duration = run.endUs - run.startUs;
        totalDurationUs += duration;
        events << QVariantMap {{QStringLiteral("startUs"), qlonglong(run.startUs)},
                               {QStringLiteral("endUs"), qlonglong(run.endUs)},
                               {QStringLiteral("durationUs"), qlonglong(duration)},
                               {QStringLiteral("sampleCount"), qlonglong(run.sampleCount)},
                               {QStringLiteral("minValue"), run.minValue},
                               {QStringLiteral("maxValue"), run.maxValue}};
    }
    const QVariantMap summary {{QStringLiteral("count"), qlonglong(events.size())},
                               {QStringLiteral("totalDurationUs"), qlonglong(totalDurationUs)},
                               {QStringLiteral("truncated"), truncated}};
    return {events, summary};
}

} // namespace LogAnalysis
