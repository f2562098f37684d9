/*
 * Decides which files of an opened set get a min/max summary, finds or builds those summaries, and
 * picks the level of one that suits a request. read() makes an entry for each file with enough
 * rows and marks it wanted when no current summary is found. The worker then calls buildNext()
 * once per queued turn until nothing is wanted, so requests can run in between. levelFor() gives
 * -1 when a file has no usable summary, and marks a damaged one wanted again, which brings it back
 * to the building step.
 */
#include "parquetsummaries.h"

#include "parquetconnection.h"
#include "parquetfileset.h"

#include "core/folderowner.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

using Log::MinMaxSummary;

void ParquetSummaries::clear()
{
    m_summaries.clear();
    m_finestCellUs = 0;
}

QStringList ParquetSummaries::summarisedColumns(const ParquetFileSet &set, const QString &file)
{
    const QSet<QString> present = set.columnsOfFile.value(file);
    QStringList columns;
    for (const QString &column : set.signalColumns) {
        if (present.contains(column))
            columns << column;
    }
    return columns;
}

void ParquetSummaries::read(const ParquetFileSet &set)
{
    for (const QString &file : std::as_const(set.files)) {
        const RowGroupSpan span = set.fileSpans.value(file);
        // Without its own column list a file cannot be read on its own next to the others.
        if (!MinMaxSummary::isWorthwhile(span.rows) || !set.columnsOfFile.contains(file))
            continue;
        FileSummary &entry = m_summaries[file];
        entry.cellUs = MinMaxSummary::cellWidthFor(span.rows, span.t1Us - span.t0Us);
        // Zero means that no file has set a width yet, so the first one is taken as it is: widths
        // of 400 and then 250 leave 250.
        m_finestCellUs = m_finestCellUs == 0 ? entry.cellUs : std::min(m_finestCellUs, entry.cellUs);

        const std::optional<Log::SummaryStamp> stamp = Log::SummaryStamp::of(file);
        const QStringList columns = summarisedColumns(set, file);
        // A summary counts only if it was made from the file as it is now, over the same time
        // column, and holds every signal column of the file. Without a stamp nothing can be
        // compared, so the file becomes wanted.
        const auto current = [&](const std::optional<MinMaxSummary> &summary) {
            return summary && stamp && summary->stamp() == *stamp && summary->timeColumn() == set.timeColumn
                && std::all_of(columns.begin(), columns.end(), [&](const QString &column) { return summary->hasColumn(column); });
        };
        // The program's own archives carry theirs beside them from their conversion; every summary
        // built here lives in the cache, and is the newer one where both are there (it replaces one
        // found damaged beside the file).
        std::optional<MinMaxSummary> summary;
        if (stamp)
            summary = MinMaxSummary::open(MinMaxSummary::cachedPath(file, *stamp));
        if (!current(summary))
            summary = MinMaxSummary::open(MinMaxSummary::sidecarPath(file));
        if (current(summary))
            entry.summary = std::make_shared<MinMaxSummary>(std::move(*summary));
        else
            entry.wanted = true;
    }
}

bool ParquetSummaries::anyWanted() const
{
    return std::any_of(m_summaries.cbegin(), m_summaries.cend(), [](const FileSummary &summary) { return summary.wanted; });
}

bool ParquetSummaries::buildNext(ParquetConnection &connection, const ParquetFileSet &set, QString &failure)
{
    const auto next = std::find_if(set.files.cbegin(), set.files.cend(),
                                   [this](const QString &file) { return m_summaries.value(file).wanted; });
    if (next == set.files.cend())
        return false;
    const QString file = *next;
    FileSummary &entry = m_summaries[file];
    // Tried once per open: a file that cannot be summarised is read row by row.
    entry.wanted = false;

    // Taken before the rows are read and compared afterwards: if the file changed meanwhile, the
    // result is dropped without a failure and the file stays without a summary.
    const std::optional<Log::SummaryStamp> before = Log::SummaryStamp::of(file);
    const MinMaxSummary::QueryRunner run = [&connection](const QString &sql, Log::DuckDbResult &result, QString &error) {
        QueryResult query;
        if (!connection.run(sql, 0, query, true)) {
            error = query.error;
            return false;
        }
        result = std::move(query.result);
        return true;
    };
    QString error;
    std::optional<MinMaxSummary> summary =
        MinMaxSummary::build(run, ParquetFileSet::parquetSource({file}, false), set.timeColumn, set.timeUsSql(),
                             summarisedColumns(set, file), entry.cellUs, error);
    // Checked before the result is looked at, so that a statement interrupted by stopping is not
    // reported as a failure of the file.
    if (connection.isStopping())
        return false;
    if (summary && before && Log::SummaryStamp::of(file) == before) {
        // Stored in the cache, never beside a file that the program only reads; kept for this open
        // also when it cannot be stored.
        const QString path = MinMaxSummary::cachedPath(file, *before);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!summary->write(path, *before, &error))
            qWarning().noquote() << "ParquetQueryWorker: could not store the summary of" << file << "-" << error;
        else
            FolderOwner::handOver(path);
        entry.summary = std::make_shared<MinMaxSummary>(std::move(*summary));
    } else if (!summary) {
        qWarning().noquote() << "ParquetQueryWorker: could not summarise" << file << "-" << error.section(QLatin1Char('\n'), 0, 0);
        // The whole text is passed on, not just the logged line, because the worker searches it
        // for the name of the failing file.
        failure = error;
    }
    // True after a failure too, so that the caller queues the next file. Each call clears one
    // wanted flag: with three wanted files, the fourth call returns false.
    return true;
}

int ParquetSummaries::levelFor(const QString &file, const QSet<QString> &present, const QStringList &names, qint64 cellUs)
{
    const auto entry = m_summaries.find(file);
    if (entry == m_summaries.end() || !entry->summary || entry->summary->cellUs() > cellUs)
        return -1;
    MinMaxSummary &summary = *entry->summary;
    // Takes the coarsest level whose cells still fit the width asked for, relying on widths that
    // grow with the level. With widths of 100, 400 and 1600, a request for 500 gets level 1.
    int level = 0;
    while (level + 1 < summary.levelCount() && summary.cellWidth(level + 1) <= cellUs)
        ++level;
    // Everything the request needs is fetched here, so damage shows before the level is promised.
    // A name the file does not hold is skipped and is no damage.
    bool intact = summary.cells(level) != nullptr;
    for (const QString &name : names) {
        if (intact && present.contains(name))
            intact = summary.extremes(name, level) != nullptr;
    }
    if (!intact) {
        qWarning().noquote() << "ParquetQueryWorker: the summary of" << file << "is damaged; it is built again";
        entry->summary.reset();
        entry->wanted = true;
        return -1;
    }
    return level;
}
