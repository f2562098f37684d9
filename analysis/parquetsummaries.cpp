// The min/max summaries of the files of a set: read and checked at open, built when missing, stale
// or damaged, and handed to the window queries only whole and intact.

#include "parquetqueryworker.h"

#include <QDebug>

using Log::MinMaxSummary;

QStringList ParquetQueryWorker::summarisedColumns(const QString &file) const
{
    const QSet<QString> present = m_columnsOfFile.value(file);
    QStringList columns;
    for (const QString &column : m_signalColumns) {
        if (present.contains(column))
            columns << column;
    }
    return columns;
}

void ParquetQueryWorker::readSummaries()
{
    for (const QString &file : std::as_const(m_files)) {
        const RowGroupSpan span = m_fileSpans.value(file);
        // Without its own column list a file cannot be read on its own next to the others.
        if (!MinMaxSummary::isWorthwhile(span.rows) || !m_columnsOfFile.contains(file))
            continue;
        FileSummary &entry = m_summaries[file];
        entry.cellUs = MinMaxSummary::cellWidthFor(span.rows, span.t1Us - span.t0Us);
        m_finestCellUs = m_finestCellUs == 0 ? entry.cellUs : std::min(m_finestCellUs, entry.cellUs);

        std::optional<MinMaxSummary> summary = MinMaxSummary::open(MinMaxSummary::sidecarPath(file));
        const std::optional<Log::SummaryStamp> stamp = Log::SummaryStamp::of(file);
        const QStringList columns = summarisedColumns(file);
        const bool current = summary && stamp && summary->stamp() == *stamp && summary->timeColumn() == m_timeColumn
            && std::all_of(columns.begin(), columns.end(), [&](const QString &column) { return summary->hasColumn(column); });
        if (current)
            entry.summary = std::make_shared<MinMaxSummary>(std::move(*summary));
        else
            entry.wanted = true;
    }
}

void ParquetQueryWorker::setSummaryAside(const QString &file)
{
    const auto entry = m_summaries.find(file);
    if (entry == m_summaries.end() || !entry->summary)
        return;
    qWarning().noquote() << "ParquetQueryWorker: the summary of" << file << "is damaged; it is built again";
    entry->summary.reset();
    entry->wanted = true;
    QMetaObject::invokeMethod(this, &ParquetQueryWorker::buildWantedSummaries, Qt::QueuedConnection);
}

void ParquetQueryWorker::buildWantedSummaries()
{
    if (!m_isOpen || isStopping())
        return;
    const auto next = std::find_if(m_files.cbegin(), m_files.cend(), [this](const QString &file) {
        return m_summaries.value(file).wanted;
    });
    if (next == m_files.cend())
        return;
    const QString file = *next;
    FileSummary &entry = m_summaries[file];
    // Tried once per open: a file that cannot be summarised is read row by row.
    entry.wanted = false;

    const std::optional<Log::SummaryStamp> before = Log::SummaryStamp::of(file);
    const MinMaxSummary::QueryRunner run = [this](const QString &sql, Log::DuckDbResult &result, QString &error) {
        QueryResult query;
        if (!runQuery(sql, 0, query, true)) {
            error = query.error;
            return false;
        }
        result = std::move(query.result);
        return true;
    };
    QString error;
    std::optional<MinMaxSummary> summary =
        MinMaxSummary::build(run, parquetSource({file}, false), m_timeColumn,
                             QStringLiteral("epoch_us(%1)").arg(Log::sqlIdentifier(m_timeColumn)), summarisedColumns(file),
                             entry.cellUs, error);
    if (isStopping())
        return;
    if (summary && before && Log::SummaryStamp::of(file) == before) {
        // Kept for this open also when it cannot be stored (a folder without write access).
        if (!summary->write(MinMaxSummary::sidecarPath(file), *before, &error))
            qWarning().noquote() << "ParquetQueryWorker: could not store the summary of" << file << "-" << error;
        entry.summary = std::make_shared<MinMaxSummary>(std::move(*summary));
    } else if (!summary) {
        qWarning().noquote() << "ParquetQueryWorker: could not summarise" << file << "-" << error.section(QLatin1Char('\n'), 0, 0);
    }
    QMetaObject::invokeMethod(this, &ParquetQueryWorker::buildWantedSummaries, Qt::QueuedConnection);
}

int ParquetQueryWorker::summaryLevelFor(const QString &file, const QStringList &names, const BucketGrid &grid)
{
    const auto entry = m_summaries.constFind(file);
    if (entry == m_summaries.cend() || !entry->summary || entry->summary->cellUs() > grid.cellUs)
        return -1;
    MinMaxSummary &summary = *entry->summary;
    int level = 0;
    while (level + 1 < summary.levelCount() && summary.cellWidth(level + 1) <= grid.cellUs)
        ++level;
    bool intact = summary.cells(level) != nullptr;
    const QSet<QString> present = m_columnsOfFile.value(file);
    for (const QString &name : names) {
        if (intact && present.contains(name))
            intact = summary.extremes(name, level) != nullptr;
    }
    if (!intact) {
        setSummaryAside(file);
        return -1;
    }
    return level;
}
