#include "parquetqueryworker.h"

#include "logdatasourceinterface.h"
#include "parquetfooterreader.h"
#include "parquetgaps.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

QVariantMap emptyWindowStats()
{
    return LogAnalysis::windowStatsMap(0, 0, {}, notANumber, notANumber);
}

// The points of one bucket of a window, in time order, after a break (a NaN point) when the bucket
// follows empty ones and a gap longer than the threshold.
void appendWindowBucket(QList<QPointF> &points, const BucketRow &row, qint64 t0Us, qint64 originUs, double width,
                        double unit, qint64 gapThresholdUs, qint64 &previousBucket, qint64 &lastTimeUs)
{
    if (previousBucket >= 0 && previousBucket + 1 < row.bucket && !points.isEmpty()
        && std::min(row.minTimeUs, row.maxTimeUs) - lastTimeUs > gapThresholdUs)
        points << QPointF(((double(row.bucket) - 0.5) * width + double(t0Us - originUs)) / unit, notANumber);
    previousBucket = row.bucket;

    const QPointF pmin(double(row.minTimeUs - originUs) / unit, row.minValue);
    const QPointF pmax(double(row.maxTimeUs - originUs) / unit, row.maxValue);
    if (row.minTimeUs <= row.maxTimeUs) {
        lastTimeUs = row.maxTimeUs;
        points << pmin;
        if (row.minValue != row.maxValue)
            points << pmax;
    } else {
        lastTimeUs = row.minTimeUs;
        points << pmax << pmin;
    }
}

// Whether a DuckDB error may come from what a file holds: not one about the statement itself or
// about memory, which would fail over any part of the set, and not a refusal of ours.
bool mayComeFromAFile(const QString &error)
{
    static const QRegularExpression kind(QStringLiteral("^([A-Za-z ]+) Error: "));
    const QRegularExpressionMatch match = kind.match(error);
    if (!match.hasMatch())
        return false;
    static const QStringList statementKinds {QStringLiteral("Parser"),          QStringLiteral("Binder"),
                                             QStringLiteral("Catalog"),         QStringLiteral("Out of Memory"),
                                             QStringLiteral("Interrupt"),       QStringLiteral("Not implemented"),
                                             QStringLiteral("Transaction"),     QStringLiteral("Connection")};
    return !statementKinds.contains(match.captured(1), Qt::CaseInsensitive);
}

} // namespace

ParquetQueryWorker::ParquetQueryWorker(std::atomic_bool *stopFlag)
    : m_connection(stopFlag)
{
}

ParquetQueryWorker::~ParquetQueryWorker() = default;

// --- opening -------------------------------------------------------------------------------------

QString ParquetQueryWorker::openCancelledText()
{
    return QStringLiteral("Opening was cancelled.");
}

void ParquetQueryWorker::doOpen(const QStringList &files)
{
    const quint64 generation = ++m_openGeneration;
    m_connection.beginOpen(generation);
    std::optional<QString> failure = openFileSet(files);
    const bool cancelled = m_connection.isOpenCancelled();
    m_connection.beginOpen(0);
    if (m_connection.isStopping())
        return;
    if (cancelled) {
        // What was read of the set is incomplete: nothing of it answers a request.
        m_set.isOpen = false;
        failure = openCancelledText();
    }
    if (failure) {
        emit openFailed(*failure);
        return;
    }
    emit openSucceeded(m_set.metadata);
    // The summaries are looked for after the open is reported: a request before that is answered
    // from the rows, as when there is none.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != m_openGeneration || !m_set.isOpen || m_connection.isStopping())
                return;
            m_summaries.read(m_set);
            if (m_summaries.anyWanted())
                buildSummariesLater();
        },
        Qt::QueuedConnection);
}

std::optional<QString> ParquetQueryWorker::openFileSet(const QStringList &files)
{
    // DuckDB keeps what it read of every file (footers, cached reads) for as long as its database
    // lives: another set of files starts on a new one, so that nothing of the last set stays held.
    // The same set opened again keeps it, which is what makes reopening cheap.
    if (files != m_set.files)
        m_connection.close();
    m_set = ParquetFileSet();
    m_buckets.clear();
    m_overview.clear();
    m_summaries.clear();

    QString error;
    if (!m_connection.ensureOpen(error))
        return error;
    ParquetFooterReader reader(m_connection, m_set);
    reader.setProgress([this](double done) { emit openProgress(0.9 * done); });
    if (std::optional<QString> failure = reader.read(files))
        return failure;
    if (m_connection.isOpenCancelled())
        return openCancelledText();
    ParquetGapFinder(m_connection, m_set).find(m_set.metadata);
    m_set.isOpen = true;
    return std::nullopt;
}

void ParquetQueryWorker::buildWantedSummaries()
{
    if (!m_set.isOpen || m_connection.isStopping())
        return;
    QString failure;
    const bool built = m_summaries.buildNext(m_connection, m_set, failure);
    // Building reads the whole file: a file whose data fail is found here before a request meets it.
    if (!failure.isEmpty())
        leaveOutFailingFile(failure);
    if (built)
        buildSummariesLater();
}

void ParquetQueryWorker::buildSummariesLater()
{
    QMetaObject::invokeMethod(this, &ParquetQueryWorker::buildWantedSummaries, Qt::QueuedConnection);
}

bool ParquetQueryWorker::leaveOutFailingFile(const QString &error)
{
    const std::optional<std::pair<QString, QString>> failing = m_set.failingFileIn(error);
    if (!failing)
        return false;
    leaveOut(failing->first, failing->second);
    return true;
}

void ParquetQueryWorker::leaveOut(const QString &file, const QString &reason)
{
    qWarning().noquote() << "ParquetQueryWorker: left out" << file << "-" << reason;
    m_set.leaveOut(file, reason);
    m_summaries.forget(file);
    m_buckets.clear();
    m_overview.clear();
    if (m_set.files.isEmpty())
        m_set.isOpen = false;
    else
        ParquetGapFinder(m_connection, m_set).find(m_set.metadata);
    emit filesLeftOut(m_set.metadata);
}

ParquetQueryWorker::PartOutcome ParquetQueryWorker::attemptOnPart(const QStringList &part,
                                                                  const std::function<bool(QString &)> &attempt,
                                                                  QString &error)
{
    // The attempt reads m_set: the whole set waits aside meanwhile, and nothing the part answered
    // stays in the caches.
    ParquetFileSet whole = std::exchange(m_set, m_set.restrictedTo(part));
    m_buckets.clear();
    m_overview.clear();
    error.clear();
    const bool answered = attempt(error);
    m_set = std::move(whole);
    m_buckets.clear();
    m_overview.clear();
    if (answered)
        return PartOutcome::Answered;
    if (error.isEmpty() || m_connection.isStopping())
        return PartOutcome::Ended;
    // A part may lack a signal that the request names, for one.
    return mayComeFromAFile(error) ? PartOutcome::Failed : PartOutcome::Refused;
}

std::optional<std::pair<QString, QString>> ParquetQueryWorker::fileFailingAlone(const std::function<bool(QString &)> &attempt,
                                                                                bool &ended)
{
    ended = false;
    QStringList candidates = m_set.files;
    bool answeredSomewhere = false;
    // The failure of the last part tried when that part holds the candidates, else empty.
    QString reason;
    QString error;
    while (candidates.size() > 1) {
        const QStringList first = candidates.first(candidates.size() / 2);
        const QStringList second = candidates.sliced(candidates.size() / 2);
        const PartOutcome outcome = attemptOnPart(first, attempt, error);
        if (outcome == PartOutcome::Ended) {
            ended = true;
            return std::nullopt;
        }
        if (outcome != PartOutcome::Failed) {
            answeredSomewhere = answeredSomewhere || outcome == PartOutcome::Answered;
            candidates = second;
            reason.clear();
            continue;
        }
        candidates = first;
        reason = error;
        if (!answeredSomewhere) {
            const PartOutcome other = attemptOnPart(second, attempt, error);
            ended = other == PartOutcome::Ended;
            if (ended)
                return std::nullopt;
            answeredSomewhere = other == PartOutcome::Answered;
        }
    }
    if (!answeredSomewhere || candidates.isEmpty())
        return std::nullopt;
    if (reason.isEmpty()) {
        // The file left when the rest answered has to fail on its own.
        const PartOutcome alone = attemptOnPart(candidates, attempt, reason);
        ended = alone == PartOutcome::Ended;
        if (alone != PartOutcome::Failed)
            return std::nullopt;
    }
    return std::make_pair(candidates.first(), ParquetFileSet::readFailureReason(reason, candidates.first()));
}

bool ParquetQueryWorker::answerLeavingOutFailingFiles(const std::function<bool(QString &)> &attempt, QString &error)
{
    for (;;) {
        error.clear();
        if (attempt(error))
            return true;
        if (error.isEmpty() || m_connection.isStopping())
            return false;
        if (!leaveOutFailingFile(error)) {
            // DuckDB names no file for some damage (a page header read as nonsense, for one): the
            // file is found by asking again over parts of the set.
            bool ended = false;
            std::optional<std::pair<QString, QString>> failing;
            if (mayComeFromAFile(error))
                failing = fileFailingAlone(attempt, ended);
            if (ended) {
                error.clear();
                return false;
            }
            if (!failing) {
                // DuckDB's first line: the lines after it quote the statement, which is no text for the user.
                error = error.section(QLatin1Char('\n'), 0, 0).trimmed();
                return false;
            }
            leaveOut(failing->first, failing->second);
        }
        if (!m_set.isOpen) {
            error = QStringLiteral("None of the Parquet files can be read.\n%1")
                        .arg(m_set.metadata.unreadableFiles.join(QLatin1Char('\n')));
            return false;
        }
    }
}

// --- window and overview -------------------------------------------------------------------------

bool ParquetQueryWorker::checkNames(quint64 requestId, const QStringList &names)
{
    if (!m_set.isOpen) {
        emit windowFailed(requestId, QStringLiteral("source is not open"));
        return false;
    }
    for (const QString &name : names) {
        if (!m_set.signalColumnSet.contains(name)) {
            emit windowFailed(requestId, QStringLiteral("unknown signal: %1").arg(name));
            return false;
        }
    }
    return true;
}

bool ParquetQueryWorker::settledWithoutQuery(quint64 requestId, const QStringList &names, bool nothingAsked)
{
    if (m_connection.droppedAsCancelled(requestId) || !checkNames(requestId, names))
        return true;
    if (!nothingAsked)
        return false;
    m_connection.forgetCancelledUpTo(requestId);
    emit windowSucceeded(requestId, {}, emptyWindowStats());
    return true;
}

void ParquetQueryWorker::doWindow(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                  qint64 originUs, qint64 unitUs)
{
    if (settledWithoutQuery(requestId, names, t1Us <= t0Us || names.isEmpty()))
        return;

    const int buckets = std::max(maxPoints, 1);
    QList<QList<BucketRow>> rows;
    qint64 totalRows = 0;
    QString error;
    const bool answered = answerLeavingOutFailingFiles(
        [&](QString &attemptError) {
            // A signal that only left-out files held has no values left.
            const QStringList held = m_set.heldSignals(names);
            QList<QList<BucketRow>> heldRows;
            if (!held.isEmpty()
                && !m_buckets.query(requestId, held, t0Us, t1Us, buckets, heldRows, totalRows, attemptError))
                return false;
            rows = QList<QList<BucketRow>>(names.size());
            for (qsizetype k = 0, h = 0; k < names.size(); ++k) {
                if (h < held.size() && held.at(h) == names.at(k))
                    rows[k] = heldRows.value(h++);
            }
            return true;
        },
        error);
    if (m_summaries.anyWanted())
        buildSummariesLater();
    if (!answered) {
        if (!error.isEmpty())
            emit windowFailed(requestId, error);
        return;
    }

    const double unit = double(std::max<qint64>(unitUs, 1));
    const double width = double(t1Us - t0Us) / buckets;
    QVariantMap series;
    QVariantMap perSignal;
    double windowMin = std::numeric_limits<double>::infinity();
    double windowMax = -std::numeric_limits<double>::infinity();
    qint64 windowCount = 0;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString &name = names.at(k);
        qint64 previousBucket = -1;
        qint64 lastTimeUs = 0;
        const qint64 threshold = m_set.gapThresholdFor(name);
        double signalMin = std::numeric_limits<double>::infinity();
        double signalMax = -std::numeric_limits<double>::infinity();
        qint64 signalCount = 0;
        QList<QPointF> points;
        points.reserve(rows.at(k).size() * 2);
        for (const BucketRow &row : rows.at(k)) {
            appendWindowBucket(points, row, t0Us, originUs, width, unit, threshold, previousBucket, lastTimeUs);
            // std::fmin/fmax keep the running value when the row's is NaN.
            signalMin = std::fmin(signalMin, row.minValue);
            signalMax = std::fmax(signalMax, row.maxValue);
            signalCount += row.count;
        }
        windowMin = std::fmin(windowMin, signalMin);
        windowMax = std::fmax(windowMax, signalMax);
        windowCount += signalCount;
        series.insert(name, QVariant::fromValue(points));
        perSignal.insert(name, LogAnalysis::signalStatsMap(signalCount, signalMin, signalMax));
    }
    emit windowSucceeded(requestId, series,
                         LogAnalysis::windowStatsMap(windowCount, totalRows, perSignal, windowMin, windowMax));
}

void ParquetQueryWorker::doOverview(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                    qint64 originUs, qint64 unitUs)
{
    if (settledWithoutQuery(requestId, names, names.isEmpty()))
        return;
    QVariantMap series;
    QVariantMap stats;
    QString error;
    const bool answered = answerLeavingOutFailingFiles(
        [&](QString &attemptError) {
            const QStringList held = m_set.heldSignals(names);
            series.clear();
            stats.clear();
            if (!held.isEmpty()
                && !m_overview.answer(requestId, held, t0Us, t1Us, std::max(maxPoints, 1), originUs,
                                      double(std::max<qint64>(unitUs, 1)), series, stats, attemptError))
                return false;
            return true;
        },
        error);
    if (m_summaries.anyWanted())
        buildSummariesLater();
    if (answered)
        emit windowSucceeded(requestId, series, stats);
    else if (!error.isEmpty())
        emit windowFailed(requestId, error);
}

// --- events --------------------------------------------------------------------------------------

void ParquetQueryWorker::doEvents(quint64 requestId, const QVariantMap &query, qint64 t0Us, qint64 t1Us)
{
    if (m_connection.droppedAsCancelled(requestId))
        return;
    if (!m_set.isOpen) {
        emit eventsFailedInWorker(requestId, QStringLiteral("source is not open"));
        return;
    }
    QVariantList events;
    QVariantMap summary;
    QString error;
    const bool answered = answerLeavingOutFailingFiles(
        [&](QString &attemptError) {
            events.clear();
            summary.clear();
            return m_events.search(requestId, query, t0Us, t1Us, events, summary, attemptError);
        },
        error);
    if (answered)
        emit eventsSucceeded(requestId, events, summary);
    else if (!error.isEmpty())
        emit eventsFailedInWorker(requestId, error);
}
