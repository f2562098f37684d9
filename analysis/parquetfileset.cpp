/*
 * Holds what is known of a set of Parquet files (row group spans, columns, interfaces, metadata)
 * and answers from it without running a statement. One part writes the SQL fragments that name
 * files, times and values; another gives gap thresholds, row counts and the order of the files in
 * time. When a file turns out to be unreadable, failingFileIn() finds it in DuckDB's error text
 * and leaveOut() takes it from the set. remove() then brings the spans, totals, range and columns
 * back in step, so the members must be changed through it and not one by one.
 */
#include "parquetfileset.h"

#include "log/duckdbhandles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

using Log::sqlIdentifier;
using Log::sqlLiteral;

// DuckDB treats NaN as equal to itself and greater than any other number, so an unguarded "x > 5"
// would match it and max() would return it. As NULL it fails comparisons and is skipped by
// aggregates. The cast binds tighter than arithmetic, so a compound expression has to come in
// parentheses.
QString ParquetFileSet::nullIfNaN(const QString &expression)
{
    return QStringLiteral("nullif(%1::DOUBLE, 'NaN'::DOUBLE)").arg(expression);
}

// Gives the literal the type of the time column, with or without a time zone, so that both sides
// of a comparison have the same type.
QString ParquetFileSet::timestampLiteral(qint64 us) const
{
    return QStringLiteral("make_timestamp(%1)%2")
        .arg(us)
        .arg(timeColumnHasTimeZone ? QStringLiteral("::TIMESTAMPTZ") : QString());
}

QString ParquetFileSet::timeUsSql() const
{
    return QStringLiteral("epoch_us(%1)").arg(sqlIdentifier(timeColumn));
}

// Puts each glob character in brackets of its own, which makes it stand for itself:
// "a[1]*.parquet" becomes "a[[]1][*].parquet". A lone ] opens nothing and stays as it is.
QString ParquetFileSet::globEscaped(const QString &path)
{
    QString escaped;
    escaped.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c == QLatin1Char('[') || c == QLatin1Char('*') || c == QLatin1Char('?'))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return escaped;
}

// Gives a reason only when a backslash and a glob character come together; a path with just one of
// the two is accepted.
std::optional<QString> ParquetFileSet::unreadablePathReason(const QString &path)
{
    const bool hasGlobCharacter = path.contains(QLatin1Char('[')) || path.contains(QLatin1Char('*'))
        || path.contains(QLatin1Char('?'));
    if (hasGlobCharacter && path.contains(QLatin1Char('\\')))
        return QStringLiteral("cannot read a path that holds a backslash together with [, * or ?: %1").arg(path);
    return std::nullopt;
}

QString ParquetFileSet::sqlFileList(const QStringList &files)
{
    QStringList literals;
    literals.reserve(files.size());
    // Escaping comes before quoting: the glob brackets belong to the path, and the SQL quotes go
    // round the finished text.
    for (const QString &file : files)
        literals << sqlLiteral(globEscaped(file));
    return QLatin1Char('[') + literals.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// union_by_name matches columns by name and fills a column that a file lacks with NULL, so files
// with different signals can be read together.
QString ParquetFileSet::parquetSource(const QStringList &files, bool withRowIds)
{
    return QStringLiteral("read_parquet(%1, union_by_name = true%2)")
        .arg(sqlFileList(files),
             withRowIds ? QStringLiteral(", filename = true, file_row_number = true") : QString());
}

// Takes its list by value because nth_element reorders it. For an even count it gives the upper of
// the two middle values, 3 for {1, 2, 3, 4}, and for an empty list 0, which
// gapThresholdFromInterval() turns into "no gap".
qint64 ParquetFileSet::medianOf(QList<qint64> values)
{
    if (values.isEmpty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Five sample intervals make a gap: samples 10000 µs apart give a threshold of 50000 µs. An
// unknown interval (0 or less), or one whose fivefold would overflow, gives the largest value, so
// that no distance counts as a gap.
qint64 ParquetFileSet::gapThresholdFromInterval(qint64 intervalUs)
{
    if (intervalUs <= 0)
        return std::numeric_limits<qint64>::max();
    if (intervalUs > std::numeric_limits<qint64>::max() / 5)
        return std::numeric_limits<qint64>::max();
    return 5 * intervalUs;
}

qint64 ParquetFileSet::globalGapThreshold() const
{
    return gapThresholdFromInterval(metadata.medianIntervalUs);
}

// A column that is unknown and one held by several interfaces both come out as -1 and get the
// threshold of the whole set.
qint64 ParquetFileSet::gapThresholdFor(const QString &column) const
{
    const int group = columnGroup.value(column, -1);
    return group >= 0 ? interfaceGroups.at(group).gapThresholdUs : globalGapThreshold();
}

qint64 ParquetFileSet::rowGroupCountInRange(const QString &column, qint64 t0Us, qint64 t1Us) const
{
    const int group = columnGroup.value(column, -1);
    const QList<RowGroupSpan> &spans = group >= 0 ? interfaceGroups.at(group).spans : rowGroupSpans;
    return std::count_if(spans.begin(), spans.end(),
                         [&](const RowGroupSpan &span) { return span.t1Us >= t0Us && span.t0Us <= t1Us; });
}

// An upper estimate, as a row group that overlaps the range counts with all its rows: one of 1000
// rows spanning 0 to 100 adds 1000 for the range 90 to 200.
qint64 ParquetFileSet::rowsInRange(qint64 t0Us, qint64 t1Us) const
{
    qint64 rows = 0;
    for (const RowGroupSpan &span : rowGroupSpans) {
        if (span.t1Us >= t0Us && span.t0Us <= t1Us)
            rows += span.rows;
    }
    return rows;
}

// An empty list means that the files cannot be read one after the other, because the span of one
// is unknown or two of them meet. Files spanning 0 to 100 and 101 to 200 are put in order; if the
// second began at 100, the answer would be empty.
QStringList ParquetFileSet::filesInTimeOrder(const QStringList &list) const
{
    QList<std::pair<RowGroupSpan, QString>> spans;
    for (const QString &file : list) {
        const auto found = fileSpans.constFind(file);
        if (found == fileSpans.cend())
            return {};
        spans.append({*found, file});
    }
    std::sort(spans.begin(), spans.end(), [](const auto &a, const auto &b) { return a.first.t0Us < b.first.t0Us; });
    QStringList ordered;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // Rows of equal time in two files are taken in the order of the file names: only files
        // that neither overlap nor touch can be read one after the other.
        if (i > 0 && spans.at(i - 1).first.t1Us >= spans.at(i).first.t0Us)
            return {};
        ordered << spans.at(i).second;
    }
    return ordered;
}

// A file that has already left the set is passed over, so it is reported once even when several
// statements fail on it.
void ParquetFileSet::leaveOut(const QString &file, const QString &reason)
{
    if (!files.contains(file))
        return;
    metadata.unreadableFiles << QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), reason);
    remove({file});
}

// Works on a copy and leaves this set unchanged. Names in kept that are not in the set have no
// effect, since the files to remove are drawn from the set itself.
ParquetFileSet ParquetFileSet::restrictedTo(const QStringList &kept) const
{
    QSet<QString> gone(files.cbegin(), files.cend());
    for (const QString &file : kept)
        gone.remove(file);
    ParquetFileSet part = *this;
    part.remove(gone);
    return part;
}

void ParquetFileSet::remove(const QSet<QString> &gone)
{
    if (gone.isEmpty())
        return;
    const auto isGone = [&gone](const QString &file) { return gone.contains(file); };
    const auto ofGone = [&gone](const RowGroupSpan &span) { return gone.contains(span.file); };
    files.removeIf(isGone);
    rowGroupSpans.removeIf(ofGone);
    // A group stays in the list even when its last file goes, because columnGroup refers to groups
    // by their index. The gap thresholds are not worked out anew and stay those of the fuller set.
    for (InterfaceGroup &group : interfaceGroups) {
        group.files.removeIf(isGone);
        group.spans.removeIf(ofGone);
    }
    bool columnsKnown = true;
    for (const QString &file : gone) {
        metadata.totalRows -= fileSpans.take(file).rows;
        interfaceByFile.remove(file);
        // The removal stands on the left of && so that it happens for each file, even after one
        // with unknown columns has turned the flag false.
        columnsKnown = columnsOfFile.remove(file) > 0 && columnsKnown;
    }
    metadata.fileCount = files.size();
    metadata.rowGroupCount = rowGroupSpans.size();
    metadata.globalStats.insert(QStringLiteral("samples"), metadata.totalRows);
    // The range is that of the row groups left: a file at either end takes its stretch with it.
    if (!rowGroupSpans.isEmpty()) {
        metadata.rangeStartUs = std::numeric_limits<qint64>::max();
        metadata.rangeEndUs = std::numeric_limits<qint64>::min();
        for (const RowGroupSpan &span : std::as_const(rowGroupSpans)) {
            metadata.rangeStartUs = std::min(metadata.rangeStartUs, span.t0Us);
            metadata.rangeEndUs = std::max(metadata.rangeEndUs, span.t1Us);
        }
    }

    // A column is named in a statement only while a file of the set holds it.
    if (columnsKnown
        && std::all_of(files.cbegin(), files.cend(), [this](const QString &f) { return columnsOfFile.contains(f); }))
        keepHeldColumns();
}

// The order matters: signalColumnSet is rebuilt first, and the column groups, units and interfaces
// are then filtered against it.
void ParquetFileSet::keepHeldColumns()
{
    QSet<QString> held;
    for (const QString &f : std::as_const(files))
        held.unite(columnsOfFile.value(f));
    signalColumns.removeIf([&held](const QString &column) { return !held.contains(column); });
    signalColumnSet = QSet<QString>(signalColumns.cbegin(), signalColumns.cend());
    metadata.signalNames = signalColumns;
    // A column that files of two interfaces held may be held by one of them only now.
    columnGroup.clear();
    for (int group = 0; group < interfaceGroups.size(); ++group) {
        for (const QString &file : std::as_const(interfaceGroups.at(group).files)) {
            for (const QString &column : columnsOfFile.value(file)) {
                if (!signalColumnSet.contains(column))
                    continue;
                const auto mapped = columnGroup.constFind(column);
                // The first group that holds a column claims it, and a second one turns the entry
                // into -1, which no later group changes. A column held by groups 0 and 1 is thus
                // -1, and becomes 0 once the files of group 1 are gone.
                columnGroup.insert(column, mapped == columnGroup.cend() || *mapped == group ? group : -1);
            }
        }
    }
    metadata.signalUnits.removeIf([this](const auto &unit) { return !signalColumnSet.contains(unit.key()); });
    QVariantList interfaces;
    for (const QVariant &entry : std::as_const(metadata.interfaces)) {
        QVariantMap map = entry.toMap();
        QStringList names = map.value(QStringLiteral("signals")).toStringList();
        names.removeIf([this](const QString &name) { return !signalColumnSet.contains(name); });
        if (names.isEmpty())
            continue;
        map.insert(QStringLiteral("signals"), names);
        interfaces << map;
    }
    metadata.interfaces = interfaces;
}

QStringList ParquetFileSet::heldSignals(const QStringList &names) const
{
    QStringList held;
    for (const QString &name : names) {
        if (signalColumnSet.contains(name))
            held << name;
    }
    return held;
}

// Looks for the path as it stands and as globEscaped() writes it, since the message may quote
// either. The quotes are part of the search, so that "a.parquet" is not found inside
// "/data/a.parquet". No answer means that the error cannot be laid on one file.
std::optional<std::pair<QString, QString>> ParquetFileSet::failingFileIn(const QString &error) const
{
    for (const QString &file : files) {
        for (const QString &written : {file, globEscaped(file)}) {
            if (error.contains(QLatin1Char('"') + written + QLatin1Char('"')))
                return std::make_pair(file, readFailureReason(error, file));
        }
    }
    return std::nullopt;
}

// Turns DuckDB's message into a short reason. 'IO Error: Cannot open file "/d/a.parquet": No such
// file' becomes "it cannot be read (No such file)"; another kind of error, or a message without a
// kind, is reported as damaged data.
QString ParquetFileSet::readFailureReason(const QString &error, const QString &file)
{
    // DuckDB's first line: "<Kind> Error: <message>"; the lines after it quote the statement. It
    // quotes what it read in damaged bytes, control characters too.
    QString message = error.section(QLatin1Char('\n'), 0, 0);
    message.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    message = message.trimmed();
    static const QRegularExpression kindPrefix(QStringLiteral("^([A-Za-z ]+) Error: "));
    const QRegularExpressionMatch kind = kindPrefix.match(message);
    const bool fileAccess = kind.hasMatch() && kind.captured(1).compare(QLatin1String("IO"), Qt::CaseInsensitive) == 0;
    QString detail = kind.hasMatch() ? message.mid(kind.capturedLength()) : message;
    // 'Failed to read file "<path>": <detail>': the path is named by the line that lists the file.
    for (const QString &written : {file, globEscaped(file)}) {
        const QString quoted = QLatin1Char('"') + written + QLatin1Char('"');
        const qsizetype at = detail.indexOf(quoted);
        if (at >= 0) {
            // Drops everything up to and including the path; a message that does not quote the
            // path is kept whole.
            detail = detail.mid(at + quoted.size());
            break;
        }
    }
    if (detail.startsWith(QLatin1Char(':')))
        detail = detail.mid(1);
    detail = detail.trimmed();
    // A message cut off after its colon ("don't know what type:", the type being a control
    // character) tells nothing.
    if (detail.endsWith(QLatin1Char(':')))
        detail.clear();
    const QString what = fileAccess ? QStringLiteral("it cannot be read")
                                    : QStringLiteral("its data are damaged and cannot be read");
    return detail.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, detail);
}
