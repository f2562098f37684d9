#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The event search shared by the data sources: the query map of requestEvents parsed into an
// EventQuery, the evaluation of one condition, and the run model (matching samples -> runs, runs
// merged across short gaps, short runs dropped). Pure functions on values.
namespace LogAnalysis {

enum class ConditionOp { Gt = 0, Ge, Lt, Le, Eq, Ne, IsTrue, IsFalse };

struct EventCondition
{
    QString signal;
    ConditionOp op = ConditionOp::Gt;
    double value = 0.0;
    QString rhsSignal;
};

struct EventQuery
{
    QList<EventCondition> conditions;
    bool matchAll = true;
    qint64 minDurationUs = 0;
    qint64 mergeGapUs = 0;
};

struct EventRun
{
    qint64 startUs = 0;
    qint64 endUs = 0;
    qint64 sampleCount = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
};

/// At most this many events are answered; more set "truncated".
constexpr int maxAnsweredEvents = 500;

/// The query map checked against the signals the source can answer for (null: none). The first
/// fault ends parsing with its message in error.
std::optional<EventQuery> parseEventQuery(const QVariantMap &query, const QSet<QString> *knownSignals,
                                          QString *error);
std::optional<ConditionOp> parseConditionOp(const QString &token);
bool conditionHolds(const EventCondition &condition, double lhs, double rhs);
/// Every signal the query reads, in order of first use; the first condition's signal first.
QStringList conditionSignals(const EventQuery &query);
/// Maximal stretches of matching samples; a time step above gapUs (when > 0) ends a run.
QList<EventRun> detectRuns(const double *timesUs, const bool *hits, const double *values, qsizetype count,
                           qint64 gapUs);
/// Runs separated by less than mergeGapUs joined into one.
QList<EventRun> mergeRuns(const QList<EventRun> &runs, qint64 mergeGapUs);
/// Runs lasting at least minDurationUs.
QList<EventRun> filterRunsByDuration(const QList<EventRun> &runs, qint64 minDurationUs);
/// The answer of an event search: at most maxAnsweredEvents event maps, and the summary
/// {"count", "totalDurationUs", "truncated"}; truncated also when alreadyTruncated.
std::pair<QVariantList, QVariantMap> eventAnswer(const QList<EventRun> &runs, bool alreadyTruncated);

} // namespace LogAnalysis
