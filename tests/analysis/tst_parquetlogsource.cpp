/*
 * Drives ParquetLogSource from open to answer on Parquet files that the tests write with DuckDB,
 * among them damaged ones, and on archives made by the program's own converter. A typical test
 * writes its files, opens them with openAndWait, sends requests and lets an AnswerLog collect what
 * comes back, found again by request id. Expected values are worked out by hand or by a separate
 * DuckDB query on the same file. The tests share one temporary folder, so each uses a subfolder of
 * its own; two large fixtures are made at first use and then kept.
 */
#include "analysis/parquetfileset.h"
#include "analysis/parquetlogsource.h"
#include "analysis/parquetqueryworker.h"
#include "log/archivebuilder.h"
#include "log/minmaxsummary.h"
#include "tests/support/parquetfixture.h"
#include "tests/support/recordingfixture.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Every answer of a source, in the order it arrived.
struct Answer
{
    // Tells which of the other fields are filled: series for a window, events for a search, reason
    // for either failure.
    QString kind; // "window", "windowFailed", "events", "eventsFailed"
    quint64 id = 0;
    QVariantMap series;
    // For a search this holds its summary (count, total duration, truncated), for a window the
    // figures of the samples it covers.
    QVariantMap stats;
    QVariantList events;
    QString reason;
};

// Collects the answers of one source so that a test can wait for a given request and then look at
// the order of all of them. The answers arrive through the event loop, so the log must be
// connected before the request whose answer it is to catch.
class AnswerLog
{
public:
    // The source is the context object of the connections, so they end when it is destroyed. The
    // lambdas hold the address of this log; a copy of it would receive nothing.
    explicit AnswerLog(LogDataSourceInterface &source)
    {
        QObject::connect(&source, &LogDataSourceInterface::windowReady, &source,
                         [this](quint64 id, const QVariantMap &series, const QVariantMap &stats) {
                             answers << Answer {QStringLiteral("window"), id, series, stats, {}, {}};
                         });
        QObject::connect(&source, &LogDataSourceInterface::windowFailed, &source, [this](quint64 id, const QString &reason) {
            answers << Answer {QStringLiteral("windowFailed"), id, {}, {}, {}, reason};
        });
        QObject::connect(&source, &LogDataSourceInterface::eventsReady, &source,
                         [this](quint64 id, const QVariantList &events, const QVariantMap &summary) {
                             answers << Answer {QStringLiteral("events"), id, {}, summary, events, {}};
                         });
        QObject::connect(&source, &LogDataSourceInterface::eventsFailed, &source, [this](quint64 id, const QString &reason) {
            answers << Answer {QStringLiteral("eventsFailed"), id, {}, {}, {}, reason};
        });
    }

    // Runs the event loop until the answer is there, or returns at once when it has come already.
    // False after two minutes: long enough for the summary of a large file to be built in between
    // on a slow machine.
    bool waitFor(quint64 id)
    {
        return QTest::qWaitFor([&] { return find(id) != nullptr; }, 120000);
    }
    // Returns a copy, which stays valid while further answers arrive. For an id without an answer
    // it is an empty one, so that a comparison of its kind fails instead of a null pointer being
    // read.
    Answer answer(quint64 id) const
    {
        const Answer *found = find(id);
        return found ? *found : Answer {};
    }
    // Order of arrival, not of asking; the cancel tests compare it with the ids they expect.
    QList<quint64> ids() const
    {
        QList<quint64> list;
        for (const Answer &answer : answers)
            list << answer.id;
        return list;
    }

    QList<Answer> answers;

private:
    // The pointer leads into the list and is good only until the next answer is appended.
    const Answer *find(quint64 id) const
    {
        for (const Answer &answer : answers)
            if (answer.id == id)
                return &answer;
        return nullptr;
    }
};

// A value of another type, or none, gives an empty list, so a missing signal shows up as a wrong
// number of points.
QList<QPointF> pointsOf(const QVariant &value)
{
    return value.value<QList<QPointF>>();
}

// Rows at t = first, first + step, ... (microseconds) with values from an SQL expression of i.
QString rowsSql(qint64 first, qint64 step, qint64 count, const QString &columns)
{
    // The index i comes from range() and can be used in the column expressions: first 0, step 10
    // and count 11 with "i::DOUBLE AS v" give rows at 0 to 100 us with the values 0 to 10. All
    // four markers are filled in one pass, so text inside the expressions is not taken for a
    // marker. The statement ends with its FROM clause, so callers may append WHERE or ORDER BY.
    return QStringLiteral("SELECT make_timestamp(%1 + i * %2) AS time, %3 FROM range(%4) r(i)")
        .arg(QString::number(first), QString::number(step), columns, QString::number(count));
}

// A hole of `us` microseconds in front of row `row`: every later row moves by it.
struct Hole
{
    // Index of the first row after the hole.
    qint64 row = 0;
    // Added to the normal step: with rows 1000 us apart, a hole of 4000 us leaves 5000 us between
    // the two rows around it.
    qint64 us = 0;
};

// Rows at t = first + i * step, moved on by every hole in front of them.
QString rowsWithHolesSql(qint64 first, qint64 step, qint64 count, const QList<Hole> &holes, const QString &columns)
{
    // Builds a sum with one term for each hole. The holes add up: a row behind two of them is
    // moved by both.
    QString shift = QStringLiteral("0");
    for (const Hole &hole : holes)
        shift += QStringLiteral(" + CASE WHEN i >= %1 THEN %2 ELSE 0 END").arg(hole.row).arg(hole.us);
    return QStringLiteral("SELECT make_timestamp(%1 + i * %2 + %3) AS time, %4 FROM range(%5) r(i)")
        .arg(QString::number(first), QString::number(step), shift, columns, QString::number(count));
}

// The gaps that those holes leave, as the source lists them.
QVariantList gapsOf(qint64 first, qint64 step, const QList<Hole> &holes)
{
    // Works out the two rows around each hole. With first 0, step 1000 and a hole of 1000000 us in
    // front of row 1000, the last row before it is at 999000 and the next at 2000000. The shift
    // grows from hole to hole, so they must be given in row order.
    QVariantList gaps;
    qint64 shift = 0;
    for (const Hole &hole : holes) {
        const qint64 before = first + (hole.row - 1) * step + shift;
        shift += hole.us;
        gaps << QVariantMap {{"startUs", before}, {"endUs", first + hole.row * step + shift}};
    }
    return gaps;
}

// Writes a file that is not a readable Parquet file, made from the bytes of the good one: random
// bytes, its first half, nothing, or a footer overwritten in place.
bool writeDamaged(const QString &path, const QString &goodPath, const QString &kind)
{
    // The damaged file is made from a good one, so the two differ only in the damage under test.
    // False when the good file cannot be read or the new one not written in full.
    QFile good(goodPath);
    if (!good.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = good.readAll();
    if (kind == QLatin1String("random")) {
        // A fixed seed gives the same bytes in every run.
        QRandomGenerator generator(41);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
    } else if (kind == QLatin1String("cut")) {
        // The first half keeps the opening "PAR1" but has no footer, as a file whose writing was
        // broken off. That is what lets it be told from random bytes.
        bytes.truncate(bytes.size() / 2);
    } else if (kind == QLatin1String("empty")) {
        bytes.clear();
    } else {
        // The footer's length stands in the four bytes before the closing "PAR1".
        const qsizetype length = qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 8);
        // Only the metadata block in front of the length is overwritten. The length and the
        // closing "PAR1" stay, so the file looks complete from its end and fails only when the
        // footer itself is parsed.
        std::fill(bytes.end() - 8 - length, bytes.end() - 8, char(0xff));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Opens and waits for the outcome. A refusal comes back from open() at once, a failure later by
// signal; failure receives the text in both cases. When neither signal comes within a minute the
// result is false and failure stays as it was.
bool openAndWait(ParquetLogSource &source, const QStringList &paths, QString *failure = nullptr)
{
    // Both spies are made before the open, so that a quick answer is not missed.
    QSignalSpy opened(&source, &LogDataSourceInterface::opened);
    QSignalSpy failed(&source, &LogDataSourceInterface::openFailed);
    if (const std::optional<QString> refused = source.open(paths)) {
        if (failure)
            *failure = *refused;
        return false;
    }
    if (!QTest::qWaitFor([&] { return opened.count() + failed.count() > 0; }, 60000))
        return false;
    if (failed.count() > 0 && failure)
        *failure = failed.first().first().toString();
    // Exactly one signal is asked for: an open that reported success twice would count as failed.
    return opened.count() == 1;
}

// What a window of the requested shape must show of each column: the points of each bucket's
// smallest and largest value (of equal ones the earliest), read from the rows by DuckDB. The bucket
// edges lie on the multiples of the largest power of two microseconds that is not above a quarter
// bucket: the inner ones at the multiple nearest to t0 + j (t1 - t0) / buckets (halves upwards),
// the window's ends at the ends of the cells of that width that hold t0 and t1.
struct ExpectedWindow
{
    QList<QPointF> points; // sorted by x, then y
    qint64 count = 0;
    // Stays NaN when the column has no value in the window, as does the largest.
    double min = qQNaN();
    double max = qQNaN();
};

// A strict order for std::sort, which needs every y to be a number; break points with NaN have to
// be taken out before sorting.
bool byTimeThenValue(const QPointF &a, const QPointF &b)
{
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
}

// Computes a window's answer without any code of the source. The bucket edges are found in whole
// numbers, each cell is assigned to its bucket, and DuckDB groups the rows by that assignment.
// When the query fails the result is one empty entry for each column, so callers check that there
// are points before they compare.
QList<ExpectedWindow> expectedWindow(const QString &file, const QStringList &columns, qint64 t0, qint64 t1, int buckets,
                                     qint64 &samples)
{
    // Times near 1.7e15 us fill 64 bits after a factor of a few thousand; in 128 bits the products
    // below stay exact.
    const __int128 n = buckets;
    const __int128 span = t1 - t0;
    qint64 cell = 1;
    // Finds the largest power of two not above a quarter of a bucket, at least 1. For t0 0, t1
    // 1000 and three buckets the quarter is 1000 / 12 = 83, so the cell is 64 us wide.
    while (cell * 2 <= qint64(span / (4 * n)))
        cell *= 2;
    QList<qint64> edges {t0};
    for (int j = 1; j < buckets; ++j) {
        // round((t0 N + j D) / (N cell)) with halves upwards, in whole numbers
        const __int128 denominator = 2 * n * cell;
        // Adding half a denominator and then rounding down gives the nearest multiple with halves
        // going upwards. With t0 0, t1 1000, three buckets and cells of 64, the first inner edge
        // is (2000 + 192) / 384 = 5 cells, or 320, and the second (4000 + 192) / 384 = 10 cells,
        // or 640.
        const __int128 twice = 2 * (__int128(t0) * n + j * span) + n * cell;
        // Division in C++ cuts towards zero. For a negative numerator with a remainder one is
        // taken off, so that times before 1970 are rounded down as well.
        const __int128 k = twice / denominator - (twice % denominator != 0 && twice < 0 ? 1 : 0);
        edges << qint64(k * cell);
    }
    // Every cell of that width lies in one bucket: the one whose edge is the last not after it.
    const qint64 base = t0 - ((t0 % cell) + cell) % cell;
    // The last microsecond of the cell that holds t1: for t1 1000 and cells of 64 this is 1023.
    // The double remainder keeps the result right for negative times. Rows are read up to here, so
    // whole cells enter the comparison at both ends.
    const qint64 end = t1 - ((t1 % cell) + cell) % cell + cell - 1;
    QStringList cells;
    QStringList bucketOfCell;
    // Writes down the bucket of every cell from the one holding t0 to the one holding t1. Edges
    // and cell starts both ascend, so b only moves forward. With edges at 0, 320 and 640 and cells
    // of 64, cells 0 to 4 go to bucket 0, 5 to 9 to bucket 1 and 10 to 15 to bucket 2.
    for (qint64 c = 0, b = 0; base + c * cell <= t1; ++c) {
        while (b + 1 < edges.size() && edges.at(b + 1) <= base + c * cell)
            ++b;
        cells << QString::number(c);
        bucketOfCell << QString::number(b);
    }
    QStringList values;
    QStringList aggregates;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // NaN becomes NULL, so that count() passes over it and it cannot win as the largest value:
        // DuckDB sorts NaN above every number. The columns are renamed v0, v1 and so on, which
        // keeps the rest of the query free of signal names.
        values << QStringLiteral("nullif(%1, 'NaN'::DOUBLE) AS v%2").arg(Log::sqlIdentifier(columns.at(c))).arg(c);
        // Struct order: by value, then by time (negated for the largest), so ties go to the earliest row.
        aggregates << QStringLiteral("min(CASE WHEN v%1 IS NOT NULL THEN {'v': v%1, 't': t} END) AS lo%1, "
                                     "max(CASE WHEN v%1 IS NOT NULL THEN {'v': v%1, 't': -t} END) AS hi%1, count(v%1) AS c%1")
                          .arg(c);
    }
    QStringList picks;
    // Five result columns for each signal: smallest value, largest value, the time of each, and
    // the number of values. The time of the largest was negated for the tie rule and is turned
    // back here. The reading loop below relies on this layout when it steps by five.
    for (qsizetype c = 0; c < columns.size(); ++c)
        picks << QStringLiteral("lo%1.v, hi%1.v, lo%1.t, -hi%1.t, c%1").arg(c);
    // The first table pairs cells with buckets, the second holds the rows, the third joins them by
    // the cell number of each row and groups by bucket. The row count n includes rows whose values
    // are NULL. The first arg() call fills four markers at once; each later one fills the lowest
    // marker left, so the order of the calls must follow the numbers.
    const QString sql =
        QStringLiteral("WITH m AS (SELECT unnest([%1]) AS c, unnest([%2]) AS j), "
                       "r AS (SELECT epoch_us(time) AS t, %3 FROM read_parquet(%4) "
                       "WHERE time BETWEEN make_timestamp(%5) AND make_timestamp(%6)), "
                       "g AS (SELECT m.j, %7, count(*) AS n FROM r JOIN m ON (r.t - %8) // %9 = m.c GROUP BY m.j) "
                       "SELECT %10, n FROM g")
            .arg(cells.join(QLatin1Char(',')), bucketOfCell.join(QLatin1Char(',')), values.join(QStringLiteral(", ")),
                 Log::sqlLiteral(file))
            .arg(base)
            .arg(end)
            .arg(aggregates.join(QStringLiteral(", ")))
            .arg(base)
            .arg(cell)
            .arg(picks.join(QStringLiteral(", ")));
    // A database of its own, so that nothing the source has read or kept can colour the expected
    // values.
    Log::DuckDbDatabase database;
    Log::DuckDbConnection connection;
    Log::DuckDbResult result;
    QList<ExpectedWindow> expected(columns.size());
    samples = 0;
    if (!database.open(QString()) || !connection.connect(database) || !result.run(connection.handle(), sql)) {
        qWarning().noquote() << result.errorText();
        return expected;
    }
    for (Log::DuckDbChunk chunk = result.fetchChunk(); !chunk.isNull(); chunk = result.fetchChunk()) {
        for (idx_t r = 0; r < chunk.size(); ++r) {
            // The row count of the bucket stands behind the five columns of every signal.
            samples += chunk.int64At(idx_t(5 * columns.size()), r);
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const idx_t at = idx_t(5 * c);
                // No value of this signal in the bucket, so its extremes are NULL and must not be
                // read.
                if (chunk.int64At(at + 4, r) == 0)
                    continue;
                ExpectedWindow &e = expected[c];
                // Times are taken relative to t0 in microseconds. Requests that are compared with
                // this must use t0 as their origin and 1 us as their unit.
                const QPointF lowest(double(chunk.int64At(at + 2, r) - t0), chunk.doubleAt(at, r));
                const QPointF highest(double(chunk.int64At(at + 3, r) - t0), chunk.doubleAt(at + 1, r));
                e.points << lowest;
                // When smallest and largest are the same row, as in a flat bucket, the point is
                // shown once.
                if (highest != lowest)
                    e.points << highest;
                e.count += chunk.int64At(at + 4, r);
                // The first bucket with a value replaces the NaN that the field starts with; from
                // then on the smaller one stays.
                e.min = std::isnan(e.min) ? lowest.y() : std::min(e.min, lowest.y());
                e.max = std::isnan(e.max) ? highest.y() : std::max(e.max, highest.y());
            }
        }
    }
    // The grouping returns its buckets in no fixed order, so the points are put in order here, and
    // those of the answer likewise before the comparison.
    for (ExpectedWindow &e : expected)
        std::sort(e.points.begin(), e.points.end(), byTimeThenValue);
    return expected;
}

// Two point lists alike, breaks (NaN values) included.
bool samePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    // With both ends of both lists given, std::equal also takes lists of different length as
    // unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const QPointF &p, const QPointF &q) {
        return p.x() == q.x() && (p.y() == q.y() || (std::isnan(p.y()) && std::isnan(q.y())));
    });
}

// Where the source keeps the summary it built of a file that is not its own.
QString cachedSummaryPath(const QString &file)
{
    // The path depends on the stamp of the file's present state, so a file that has been rewritten
    // leads to another path or to a summary that does not match. Empty when no stamp can be taken.
    const std::optional<Log::SummaryStamp> stamp = Log::SummaryStamp::of(file);
    return stamp ? Log::MinMaxSummary::cachedPath(file, *stamp) : QString();
}

// The summary that the source reads for file (the one in the cache, else the one beside it)
// belongs to it as it is now, and every piece of it reads intact.
bool summaryIsCurrent(const QString &file, const QStringList &columns)
{
    const QString cached = cachedSummaryPath(file);
    // The cached summary goes first. A damaged or stale one beside the file is left where it is,
    // so looking there first would keep this false even after the rebuild.
    std::optional<Log::MinMaxSummary> summary = Log::MinMaxSummary::open(
        QFileInfo::exists(cached) ? cached : Log::MinMaxSummary::sidecarPath(file));
    // A summary may open well and still describe an earlier state of the file, which only the
    // stamp reveals.
    if (!summary || summary->stamp() != Log::SummaryStamp::of(file).value_or(Log::SummaryStamp {}))
        return false;
    for (int level = 0; level < summary->levelCount(); ++level) {
        for (const QString &column : columns) {
            // Opening a summary does not show damage in the data of its columns; each piece has to
            // be read to find that out.
            if (!summary->extremes(column, level))
                return false;
        }
    }
    return true;
}

// Copies the files of one folder without going into subfolders. QFile::copy never overwrites, so
// an existing target makes this fail.
bool copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files)) {
        if (!QFile::copy(entry.absoluteFilePath(), QDir(to).filePath(entry.fileName())))
            return false;
    }
    return true;
}

// Turns one bit of the byte at offset (from the end when negative).
bool damageByte(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // With -3 this is the third byte from the end, with 40 the byte at offset 40.
    const qint64 at = offset < 0 ? file.size() + offset : offset;
    file.seek(at);
    char byte = 0;
    file.getChar(&byte);
    // Reading the byte has moved the position on by one; without going back, the next byte would
    // be overwritten.
    file.seek(at);
    // The exclusive or turns exactly one bit, so the byte surely changes, whatever its value was.
    return file.putChar(char(byte ^ 0x04));
}

// Writes 2 000 random bytes into the middle of a file: a data page that no longer decompresses,
// the footer intact.
bool damageMiddle(const QString &path)
{
    QFile file(path);
    // Opened for reading and writing, because opening for writing alone would cut the file to
    // nothing.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QRandomGenerator generator(7);
    // Every byte is filled in the loop below, so the array need not be cleared first.
    QByteArray noise(2000, Qt::Uninitialized);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    return file.seek(file.size() / 2) && file.write(noise) == noise.size();
}

// A copy of a good file with random bytes from its eighth byte to its middle, the footer intact:
// DuckDB reads nonsense page headers there, and its errors name no file.
bool copyWithFirstHalfOverwritten(const QString &good, const QString &path)
{
    QFile file(path);
    if (!QFile::copy(good, path) || !file.open(QIODevice::ReadWrite))
        return false;
    QRandomGenerator generator(62);
    // From offset 8 this many bytes end exactly at the middle of the file. The second half, with
    // the footer at its end, is not touched.
    QByteArray noise(file.size() / 2 - 8, Qt::Uninitialized);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    return file.seek(8) && file.write(noise) == noise.size();
}

// Writes the rows of select as a Snappy-compressed file at path, then damages a data page in its
// middle (see damageMiddle).
bool writeDamagedFile(ParquetWriter &writer, const QString &path, const QString &select)
{
    // The folder must exist already, as COPY does not make it. The rows should be many enough for
    // the middle of the file to hold page data; callers check afterwards with a plain query that
    // reading really fails.
    return writer.run(QStringLiteral("COPY (%1) TO %2 (FORMAT PARQUET, COMPRESSION SNAPPY)").arg(select, Log::sqlLiteral(path)))
        && damageMiddle(path);
}

} // namespace

// Lets lists of holes travel through the test tables as QVariant.
Q_DECLARE_METATYPE(Hole)

class TestParquetLogSource : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every other test. If there is no temporary folder, the whole class stops here,
    // as each test writes into it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    // Only paths are put together here; the files are made in the test itself, so the table may
    // name files that do not exist yet.
    void discoverFiles_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("reason");
        const QString root = m_dir.filePath(QStringLiteral("discover"));
        // Of all the files in the folder only two remain: the text file, the hidden one and the
        // subfolder with the ending .parquet are passed over, and files in subfolders are not
        // looked for.
        QTest::newRow("folder: parquet files by name") << QStringList {root} << QStringList {root + "/A.parquet", root + "/b.parquet"} << QString();
        QTest::newRow("missing file") << QStringList {root + "/A.parquet", root + "/missing.parquet"} << QStringList {}
                                      << QStringLiteral("no such file or directory: %1").arg(root + "/missing.parquet");
        QTest::newRow("file then folder") << QStringList {root + "/A.parquet", root} << QStringList {}
                                          << QStringLiteral("pass either one directory or a list of files, not both");
        QTest::newRow("folder then file") << QStringList {root, root + "/A.parquet"} << QStringList {}
                                          << QStringLiteral("pass either one directory or a list of files, not both");
        QTest::newRow("nothing") << QStringList {} << QStringList {} << QStringLiteral("no Parquet files found");
        QTest::newRow("folder without parquet") << QStringList {root + "/empty"} << QStringList {} << QStringLiteral("no Parquet files found");
        // The ending matters only when a folder is searched. A file named by the caller is
        // accepted here, and whether it can be read shows later.
        QTest::newRow("any file is taken") << QStringList {root + "/notes.txt"} << QStringList {root + "/notes.txt"} << QString();
        QTest::newRow("backslash with a glob character")
            << QStringList {root + "/odd/we\\ird[1].parquet"} << QStringList {}
            << QStringLiteral("cannot read a path that holds a backslash together with [, * or ?: %1").arg(root + "/odd/we\\ird[1].parquet");
    }

    void discoverFiles()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, files);
        QFETCH(QString, reason);
        const QString root = m_dir.filePath(QStringLiteral("discover"));
        QDir().mkpath(root + "/empty");
        QDir().mkpath(root + "/odd");
        QDir().mkpath(root + "/sub.parquet"); // a folder is never a file of the set
        // The files stay empty. Finding them is done inside open() and looks at names only;
        // reading them would come later on the worker.
        for (const QString &name : {"b.parquet", "A.parquet", "notes.txt", ".hidden.parquet", "odd/we\\ird[1].parquet"}) {
            QFile file(root + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        ParquetLogSource source;
        QSignalSpy requested(&source, &ParquetLogSource::openRequested);
        // The outcome is checked without running the event loop: a refusal must be there when the
        // call returns.
        const std::optional<QString> refusal = source.open(paths);
        if (reason.isEmpty()) {
            QVERIFY(!refusal);
            QCOMPARE(source.files(), files);
            QCOMPARE(requested.count(), 1);
        } else {
            QCOMPARE(refusal.value_or(QString()), reason);
            // A refused open must not reach the worker, and it leaves no list of files behind.
            QCOMPARE(requested.count(), 0);
            QVERIFY(source.files().isEmpty());
        }
    }

    void requestsBeforeOpen()
    {
        ParquetLogSource source;
        AnswerLog log(source);
        // Ids start at 1 and run on across windows, overviews and searches. A request to a source
        // that is not open still gets an id and is answered by a failure, so a caller never waits
        // in vain; its odd bucket count and unit play no part in the reason.
        QCOMPARE(source.requestWindow({"x"}, 0, 10, 0, 0, -5), quint64(1));
        QCOMPARE(source.requestOverview({"x"}, 0, 10, 10, 0, 1), quint64(2));
        QCOMPARE(source.requestEvents({}, 0, 10), quint64(3));
        // Answers come in the order asked, so once the third is there the other two must be as
        // well.
        QVERIFY(log.waitFor(3));
        QCOMPARE(log.ids(), (QList<quint64> {1, 2, 3}));
        QCOMPARE(log.answer(1).kind, QStringLiteral("windowFailed"));
        QCOMPARE(log.answer(1).reason, QStringLiteral("source is not open"));
        QCOMPARE(log.answer(3).reason, QStringLiteral("source is not open"));
    }

    void gapsFromRowGroups_data()
    {
        QTest::addColumn<qint64>("secondStart");
        QTest::addColumn<QVariantList>("gaps");
        QTest::addColumn<QVariantList>("segments");
        const auto range = [](qint64 a, qint64 b) { return QVariantMap {{"startUs", a}, {"endUs", b}}; };
        // The first file ends at 100 and the second starts at 160: 60 is more than five times the
        // interval of 10.
        QTest::newRow("distance 60 is a gap") << qint64(160) << QVariantList {range(100, 160)}
                                              << QVariantList {range(0, 100), range(160, 260)};
        // A distance of exactly five intervals is still no gap, so both files form one segment.
        QTest::newRow("distance 50 is none") << qint64(150) << QVariantList {} << QVariantList {range(0, 250)};
    }

    void gapsFromRowGroups()
    {
        QFETCH(qint64, secondStart);
        QFETCH(QVariantList, gaps);
        QFETCH(QVariantList, segments);
        const QString folder = m_dir.filePath(QStringLiteral("gaps%1").arg(secondStart));
        ParquetWriter writer;
        // 11 rows 10 us apart in each file: interval 10, gap threshold 50.
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 10, 11, "i::DOUBLE AS v")));
        QVERIFY(writer.write(folder + "/b.parquet", rowsSql(secondStart, 10, 11, "i::DOUBLE AS v")));

        ParquetLogSource source;
        QSignalSpy metadata(&source, &LogDataSourceInterface::metadataChanged);
        QSignalSpy rangeEnd(&source, &LogDataSourceInterface::rangeEndChanged);
        QVERIFY(openAndWait(source, {folder}));
        // One signal for the whole open, not one for each file.
        QCOMPARE(metadata.count(), 1);
        QCOMPARE(rangeEnd.count(), 1);
        QCOMPARE(source.rangeStartUs(), 0);
        // The second file has ten steps of 10 us after its first row.
        QCOMPARE(source.rangeEndUs(), secondStart + 100);
        QCOMPARE(source.gaps(), gaps);
        QCOMPARE(source.segments(), segments);
        QCOMPARE(source.globalStats().value("samples").toLongLong(), 22);
        QCOMPARE(source.globalStats().value("count").toLongLong(), 22);
        QCOMPARE(source.globalStats().value("min").toDouble(), 0.0);
        QCOMPARE(source.globalStats().value("max").toDouble(), 10.0);
    }

    void gapsInsideRowGroups_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("rowGroupSize");
        QTest::addColumn<QList<Hole>>("holes");
        QTest::addColumn<bool>("isGap");
        QTest::addColumn<bool>("shuffled");
        // 1 kHz: the gap threshold is 5 ms.
        QTest::newRow("10 s hole, one row group") << qint64(20000) << qint64(122880) << QList<Hole> {{8000, 10000000}} << true
                                                  << false;
        // The rows are written in an order given by a hash. Neighbours in the file are then no
        // neighbours in time, so the hole can be found only by sorting the times.
        QTest::newRow("10 s hole, rows out of time order")
            << qint64(20000) << qint64(122880) << QList<Hole> {{8000, 10000000}} << true << true;
        // 16384 rows in groups of 2048: row 3000 lies in the second group and row 11000 in the
        // sixth, so both holes are inside a group, where the smallest and largest time of the
        // group do not show them.
        QTest::newRow("60 s and 120 s holes among eight row groups")
            << qint64(8 * 2048) << qint64(2048) << QList<Hole> {{3000, 60000000}, {11000, 120000000}} << true << false;
        // The step becomes 1000 + 4001 = 5001 us, just over the limit of 5000.
        QTest::newRow("a step of five intervals and 1 us") << qint64(8 * 2048) << qint64(2048) << QList<Hole> {{5000, 4001}}
                                                           << true << false;
        // The step becomes exactly 5000 us, and the comparison is a strict one.
        QTest::newRow("a step of exactly five intervals") << qint64(8 * 2048) << qint64(2048) << QList<Hole> {{5000, 4000}}
                                                          << false << false;
        QTest::newRow("no hole") << qint64(8 * 2048) << qint64(2048) << QList<Hole> {} << false << false;
    }

    void gapsInsideRowGroups()
    {
        QFETCH(qint64, rows);
        QFETCH(qint64, rowGroupSize);
        QFETCH(QList<Hole>, holes);
        QFETCH(bool, isGap);
        QFETCH(bool, shuffled);
        const qint64 first = 1'700'000'000'000'000;
        const QString file = m_dir.filePath(QStringLiteral("inner/%1.parquet").arg(QTest::currentDataTag()));
        ParquetWriter writer;
        const QString select = rowsWithHolesSql(first, 1000, rows, holes, "i::DOUBLE AS v");
        // Hashing the index shuffles the rows in the same way in every run. The row group size
        // decides whether the holes lie inside groups or between them.
        QVERIFY(writer.write(file, shuffled ? select + " ORDER BY hash(i)" : select, QString(), rowGroupSize));

        ParquetLogSource source;
        QVERIFY(openAndWait(source, {file}));
        // Where the step is too small for a gap the table still lists the hole, and the expected
        // list is empty.
        const QVariantList gaps = isGap ? gapsOf(first, 1000, holes) : QVariantList {};
        QCOMPARE(source.gaps(), gaps);
        QVariantList segments;
        qint64 start = source.rangeStartUs();
        // The segments are what the gaps leave over: each starts where the last gap ended, and the
        // final one runs to the end of the range.
        for (const QVariant &gap : gaps) {
            segments << QVariantMap {{"startUs", start}, {"endUs", gap.toMap().value("startUs")}};
            start = gap.toMap().value("endUs").toLongLong();
        }
        segments << QVariantMap {{"startUs", start}, {"endUs", source.rangeEndUs()}};
        QCOMPARE(source.segments(), segments);
    }

    void disconnectInConvertedRecording()
    {
        // 100 Hz for 300 s with the link down for 40 s after 100 s: the converter writes row groups
        // of about 104 s, so the hole lies inside the first one.
        const QString root = m_dir.filePath(QStringLiteral("disconnect"));
        RecordingFixture recording;
        recording.interfaceName = QStringLiteral("Press");
        recording.columns = {QStringLiteral("force")};
        recording.rows = 26000;
        recording.stepUs = 10000;
        // Rows from 10000 on are moved by 40 s. 26000 rows at 10 ms make 260 s of samples, so the
        // recording spans 300 s with the pause.
        recording.time = [&recording](qint64 r) {
            return recording.firstTimeUs + r * recording.stepUs + (r >= 10000 ? 40'000'000 : 0);
        };
        const QString sessionFolder = root + "/sessions/" + recording.runId;
        QDir().mkpath(sessionFolder);
        QVERIFY(recording.write(sessionFolder + "/Press-000.tdmx"));
        Log::ArchiveBuilder builder;
        // Converted by the program's own code, so this covers the row groups that real archives
        // have and not a size chosen by the test.
        QVERIFY(builder.convertRecording(sessionFolder + "/Press-000.tdmx", root).ok);

        ParquetLogSource source;
        QVERIFY(openAndWait(source, {Log::ArchiveBuilder::archiveDirForRun(root, recording.runId)}));
        // The two rows around the pause are the bounds expected for the gap.
        const qint64 lastBefore = recording.rowTime(9999);
        const qint64 firstAfter = recording.rowTime(10000);
        QCOMPARE(source.gaps(), (QVariantList {QVariantMap {{"startUs", lastBefore}, {"endUs", firstAfter}}}));
        QCOMPARE(source.segments(),
                 (QVariantList {QVariantMap {{"startUs", recording.rowTime(0)}, {"endUs", lastBefore}},
                                QVariantMap {{"startUs", firstAfter}, {"endUs", recording.rowTime(25999)}}}));
    }

    void gapThresholdPerInterface_data()
    {
        QTest::addColumn<QList<Hole>>("fastHoles");
        QTest::addColumn<QList<Hole>>("slowHoles");
        QTest::addColumn<QVariantList>("gaps");
        const qint64 first = 1'700'000'000'000'000;
        // The slower interface's samples are 10 ms apart, twice the faster one's limit of 5 ms.
        // Judged by one common limit, it would be all gaps.
        QTest::newRow("no hole") << QList<Hole> {} << QList<Hole> {} << QVariantList {};
        // A stretch in which one interface has no samples is a gap, whatever the other one does.
        QTest::newRow("hole in the 100 Hz interface")
            << QList<Hole> {} << QList<Hole> {{1000, 2000000}} << gapsOf(first, 10000, {{1000, 2000000}});
        // A step of 31 ms: over the limit of 5 ms for 1 kHz, but under the 50 ms for 100 Hz, so it
        // is found only when each interface is measured by its own interval.
        QTest::newRow("hole in the 1 kHz interface")
            << QList<Hole> {{10000, 30000}} << QList<Hole> {} << gapsOf(first, 1000, {{10000, 30000}});
    }

    void gapThresholdPerInterface()
    {
        // 30 s at 1 kHz in fifteen row groups and at 100 Hz in two: the slower interface's samples,
        // 10 ms apart, are far apart only by the faster one's measure.
        QFETCH(QList<Hole>, fastHoles);
        QFETCH(QList<Hole>, slowHoles);
        QFETCH(QVariantList, gaps);
        const qint64 first = 1'700'000'000'000'000;
        const QString folder = m_dir.filePath(QStringLiteral("rates/%1").arg(QTest::currentDataTag()));
        ParquetWriter writer;
        // The archive metadata assigns the file to an interface, which is what the limit is worked
        // out for.
        QVERIFY(writer.write(folder + "/Fast.parquet", rowsWithHolesSql(first, 1000, 30000, fastHoles, "1.0::DOUBLE AS \"Fast::x\""),
                             ParquetWriter::archiveMetadata("Fast"), 2048));
        QVERIFY(writer.write(folder + "/Slow.parquet", rowsWithHolesSql(first, 10000, 3000, slowHoles, "2.0::DOUBLE AS \"Slow::y\""),
                             ParquetWriter::archiveMetadata("Slow"), 2048));
        ParquetLogSource source;
        QVERIFY(openAndWait(source, {folder}));
        QCOMPARE(source.gaps(), gaps);
        QCOMPARE(source.segments().size(), gaps.size() + 1);
    }

    void columnKinds()
    {
        const QString file = m_dir.filePath(QStringLiteral("kinds/k.parquet"));
        ParquetWriter writer;
        // Two time columns, one of them with a time zone, a decimal, a text and a double. Only the
        // two numeric ones may turn up as signals.
        QVERIFY(writer.write(file, "SELECT make_timestamp(i * 1000) AS a, make_timestamp(i * 1000)::TIMESTAMPTZ AS "
                                   "\"Timestamp\", (i * 1.5)::DECIMAL(18,3) AS dec, 'x' || i AS label, i::DOUBLE AS d "
                                   "FROM range(10) r(i)"));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        QCOMPARE(source.signalNames(), (QStringList {"dec", "d"}));
        QCOMPARE(source.rangeEndUs(), 9000);
        // The time zone column is read as such: the window sees every row.
        const quint64 id = source.requestWindow({"dec"}, 0, 9000, 1, 0, 1);
        QVERIFY(log.waitFor(id));
        // All ten rows are counted. A time zone offset applied by mistake would move the rows out
        // of the window from 0 to 9000. The largest value is 9 * 1.5 = 13.5.
        const QVariantMap perSignal = log.answer(id).stats.value("perSignal").toMap().value("dec").toMap();
        QCOMPARE(perSignal.value("count").toLongLong(), 10);
        QCOMPARE(perSignal.value("max").toDouble(), 13.5);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no timestamp") << "SELECT i::DOUBLE AS v FROM range(5) r(i)"
                                      << "no TIMESTAMP column found in the Parquet files";
        QTest::newRow("no numeric column") << "SELECT make_timestamp(i) AS time, 'a' AS s FROM range(5) r(i)"
                                           << "no numeric signal columns found in the Parquet files";
        // The column has the right type but holds only NULL, so its row groups carry no smallest
        // and largest time, from which the range is taken.
        QTest::newRow("time without statistics") << "SELECT NULL::TIMESTAMP AS time, i::DOUBLE AS v FROM range(5) r(i)"
                                                 << "the Parquet files carry no row-group statistics for column 'time'; "
                                                    "they cannot be indexed without a scan";
    }

    void openFailures()
    {
        QFETCH(QString, select);
        QFETCH(QString, reason);
        const QString file = m_dir.filePath(QStringLiteral("fail/%1.parquet").arg(QTest::currentDataTag()));
        ParquetWriter writer;
        QVERIFY(writer.write(file, select));
        ParquetLogSource source;
        QString failure;
        // open() itself accepts the file; the reason comes by signal once the worker has looked
        // into it.
        QVERIFY(!openAndWait(source, {file}, &failure));
        QCOMPARE(failure, reason);
        // Requests then meet a closed source.
        AnswerLog log(source);
        // After a failed first open a request is answered like one to a source that was never
        // opened.
        const quint64 id = source.requestWindow({"v"}, 0, 10, 10, 0, 1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).reason, QStringLiteral("source is not open"));
    }

    void unreadableFilesAreLeftOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("random bytes") << "random" << "not a Parquet file (no footer)";
        QTest::newRow("cut short") << "cut" << "incomplete Parquet file (no footer; the file was cut short)";
        QTest::newRow("empty") << "empty" << "empty file";
        QTest::newRow("damaged footer") << "footer" << "damaged Parquet footer";
    }

    void unreadableFilesAreLeftOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = m_dir.filePath(QStringLiteral("unreadable/%1").arg(kind));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/good.parquet", rowsSql(0, 10, 5, "i::DOUBLE AS v")));
        // One good file stands beside the bad one, since a folder without a readable file fails to
        // open as a whole.
        QVERIFY(writeDamaged(folder + "/bad.parquet", folder + "/good.parquet", kind));

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        // The entry names the file without its folder, followed by the reason.
        QCOMPARE(source.unreadableFiles(), QStringList {"bad.parquet: " + reason});
        QCOMPARE(source.signalNames(), QStringList {"v"});
        const quint64 id = source.requestWindow({"v"}, 0, 40, 4, 0, 1);
        QVERIFY(log.waitFor(id));
        // Only the five rows of the good file are counted, and the open did not fail because of
        // the other.
        QCOMPARE(log.answer(id).stats.value("samples").toLongLong(), 5);
    }

    // Why a file is left out, in words, from what DuckDB says of it: its own detail only where it
    // gives one, the statement it quotes after the first line never.
    void readFailureReasonsAreWords_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");
        // The path and the quoted statement on the second line must both go; what DuckDB says
        // after the path is the detail.
        QTest::newRow("file named, with detail")
            << "Invalid Input Error: Failed to read file \"/d/b.parquet\": Snappy decompression failure\nLINE 1: SELECT"
            << "its data are damaged and cannot be read (Snappy decompression failure)";
        // After the colon there is only a control character. That is no detail, so the brackets
        // are left out instead of being shown empty.
        QTest::newRow("cut off after its colon")
            << QStringLiteral("Invalid Error: don't know what type: ") + QChar(0x0d)
            << "its data are damaged and cannot be read";
        QTest::newRow("no file named, with detail")
            << "Invalid Error: TProtocolException: Invalid data"
            << "its data are damaged and cannot be read (TProtocolException: Invalid data)";
        // An error of access says nothing about the data, so the sentence must not call them
        // damaged.
        QTest::newRow("file access")
            << "IO Error: Cannot open file \"/d/b.parquet\": No such file or directory"
            << "it cannot be read (No such file or directory)";
    }

    void readFailureReasonsAreWords()
    {
        QFETCH(QString, error);
        QFETCH(QString, reason);
        // The path is passed along so that it can be found in the error text and left out of the
        // reason.
        QCOMPARE(ParquetFileSet::readFailureReason(error, QStringLiteral("/d/b.parquet")), reason);
    }

    // A file whose data pages fail to read (its footer intact) is found only by the request that
    // reads it: it is named with DuckDB's reason, and that request and later ones are answered from
    // the others. A file that cannot join the set is named at open.
    void failingFilesAreLeftOutAndTheOthersAnswer()
    {
        const QString folder = m_dir.filePath(QStringLiteral("failing"));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/good.parquet", rowsSql(0, 1000, 1000, "1.0 AS v, i::DOUBLE AS w")));
        const QString damaged = folder + "/damaged.parquet";
        // The damaged file starts at 2 s, behind the good one, and has 200000 rows, so that the
        // overwritten middle is page data and not the footer.
        QVERIFY(writeDamagedFile(writer, damaged, rowsSql(2000000, 1000, 200000, "sin(i / 100.0) AS v, i::DOUBLE AS w")));
        // Makes sure that DuckDB really fails on the file. If the noise had done no harm, the test
        // would say nothing about files that fail.
        QVERIFY(!writer.run(QStringLiteral("SELECT min(v), max(w) FROM read_parquet(%1)").arg(Log::sqlLiteral(damaged))));
        QVERIFY(writer.write(folder + "/notime.parquet", "SELECT i::DOUBLE AS x FROM range(10) r(i)"));

        ParquetLogSource source;
        AnswerLog log(source);
        QSignalSpy metadataChanged(&source, &LogDataSourceInterface::metadataChanged);
        QVERIFY(openAndWait(source, {folder}));
        // The damaged file is not named yet: opening reads only footers, and its footer is whole.
        // The file without a time column is found from the footer alone.
        QCOMPARE(source.unreadableFiles(), QStringList {"notime.parquet: no time column \"time\""});
        QCOMPARE(source.signalNames(), (QStringList {"v", "w"}));

        metadataChanged.clear();
        // The range still covers the damaged file, so this request has to read it.
        const quint64 window = source.requestWindow({"v", "w"}, source.rangeStartUs(), source.rangeEndUs(), 50, 0, 1);
        QVERIFY(log.waitFor(window));
        QCOMPARE(log.answer(window).kind, QStringLiteral("window"));
        // The request is answered, not failed: the file is left out and the rest is read again.
        // Only the 1000 rows of the good file count.
        QCOMPARE(log.answer(window).stats.value("samples").toLongLong(), 1000);
        QCOMPARE(log.answer(window).stats.value("max").toDouble(), 999.0);
        QCOMPARE(source.unreadableFiles(), (QStringList {"notime.parquet: no time column \"time\"",
                                                         "damaged.parquet: its data are damaged and cannot be read (Snappy decompression failure)"}));
        // Leaving a file out changes the metadata once, whatever number of steps it took.
        QCOMPARE(metadataChanged.count(), 1);

        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "w"}, {"op", ">"}, {"rhs", "value"}, {"value", 499}}}}};
        const quint64 events = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(events));
        QCOMPARE(log.answer(events).kind, QStringLiteral("events"));
        // Rows 500 to 999 of the good file match, in one run. Had the other file still been
        // searched, its rows would have added to this or made the search fail.
        QCOMPARE(log.answer(events).events.size(), 1);
    }

    // Building a large file's summary reads all of it: a damaged data page is found then, before
    // any request meets it.
    void summaryBuildLeavesOutAFailingFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("failingSummary"));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 1000, 1000, "i::DOUBLE AS w")));
        const QString damaged = folder + "/b.parquet";
        // 1000 rows above the size from which a summary is built, so that opening starts a build
        // for this file and not for the small one beside it.
        QVERIFY(writeDamagedFile(writer, damaged,
                                 rowsSql(2000000, 1000, Log::MinMaxSummary::smallestSummarisedRows + 1000, "i::DOUBLE AS w")));
        QVERIFY(!writer.run(QStringLiteral("SELECT sum(epoch_us(time)), sum(w) FROM read_parquet(%1)").arg(Log::sqlLiteral(damaged))));

        ParquetLogSource source;
        QVERIFY(openAndWait(source, {folder}));
        // No request is sent at all. The build in the background finds the damage, so the test can
        // only wait for the list to change.
        QTRY_COMPARE_WITH_TIMEOUT(source.unreadableFiles(), QStringList {"b.parquet: its data are damaged and cannot be read (Snappy decompression failure)"}, 120000);
    }

    // The event search meets the damaged file first: it too is answered from the others.
    void eventSearchLeavesOutAFailingFile()
    {
        const QString folder = m_dir.filePath(QStringLiteral("failingEvents"));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 1000, 1000, "i::DOUBLE AS w")));
        const QString damaged = folder + "/b.parquet";
        QVERIFY(writeDamagedFile(writer, damaged, rowsSql(2000000, 1000, 200000, "i::DOUBLE AS w")));
        QVERIFY(!writer.run(QStringLiteral("SELECT sum(w) FROM read_parquet(%1)").arg(Log::sqlLiteral(damaged))));

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "w"}, {"op", ">"}, {"rhs", "value"}, {"value", 499}}}}};
        const quint64 events = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(events));
        QCOMPARE(log.answer(events).kind, QStringLiteral("events"));
        // One run from the good file: the failure in the middle of the search did not end the
        // request.
        QCOMPARE(log.answer(events).events.size(), 1);
        QCOMPARE(source.unreadableFiles(), QStringList {"b.parquet: its data are damaged and cannot be read (Snappy decompression failure)"});
    }

    // A file left out takes its stretch of time with it: the range ends at the files left, and
    // where it lay between two of them there is a gap.
    void leftOutFileLeavesTheRange_data()
    {
        QTest::addColumn<int>("damagedSlot");
        QTest::addColumn<qint64>("startUs");
        QTest::addColumn<qint64>("endUs");
        QTest::addColumn<QVariantList>("gaps");
        // The range starts at the second file. No gap appears, since nothing is left in front of
        // the hole.
        QTest::newRow("first") << 0 << qint64(1000000) << qint64(2999000) << QVariantList();
        // Works out to a gap from 999000, the last row of the first file, to 2000000, the first
        // row of the third.
        QTest::newRow("between") << 1 << qint64(0) << qint64(2999000) << gapsOf(0, 1000, {Hole {1000, 1000000}});
        QTest::newRow("last") << 2 << qint64(0) << qint64(1999000) << QVariantList();
    }

    void leftOutFileLeavesTheRange()
    {
        QFETCH(int, damagedSlot);
        QFETCH(qint64, startUs);
        QFETCH(qint64, endUs);
        QFETCH(QVariantList, gaps);
        // Three files of a second each, one after the other at 1 kHz.
        const QString folder = m_dir.filePath(QStringLiteral("leftOutRange/%1").arg(damagedSlot));
        QVERIFY(QDir().mkpath(folder));
        ParquetWriter writer;
        for (int slot = 0; slot < 3; ++slot) {
            const QString path = folder + QStringLiteral("/%1.parquet").arg(slot);
            // 7919 shares no factor with 1000, so w takes a thousand different values in scattered
            // order. The plain query after the damage confirms that it hit the data of w.
            const QString rows = rowsSql(slot * 1000000, 1000, 1000, "(i * 7919 % 1000)::DOUBLE / 7.0 AS w");
            if (slot == damagedSlot) {
                QVERIFY(writeDamagedFile(writer, path, rows));
                QVERIFY(!writer.run(QStringLiteral("SELECT sum(w) FROM read_parquet(%1)").arg(Log::sqlLiteral(path))));
            } else {
                QVERIFY(writer.write(path, rows));
            }
        }

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        QCOMPARE(source.rangeStartUs(), 0);
        QCOMPARE(source.rangeEndUs(), 2999000);
        // The footer of the damaged file still tells its times, so at open the three files join
        // without a gap.
        QCOMPARE(source.gaps(), QVariantList());
        QSignalSpy rangeEndChanged(&source, &LogDataSourceInterface::rangeEndChanged);
        const quint64 id = source.requestWindow({"w"}, 0, 2999000, 100, 0, 1);
        QVERIFY(log.waitFor(id));
        // Two files of 1000 rows answer the request that met the damage.
        QCOMPARE(log.answer(id).stats.value("samples").toLongLong(), 2000);
        QCOMPARE(source.unreadableFiles().size(), 1);
        QCOMPARE(source.gaps(), gaps);
        QCOMPARE(source.rangeStartUs(), startUs);
        QCOMPARE(source.rangeEndUs(), endUs);
        // Expected once in each of the three cases, also where the end stays at 2999000.
        QCOMPARE(rangeEndChanged.count(), 1);
        // The segments must follow the new gaps: always one more than there are gaps, from the new
        // start to the new end.
        QCOMPARE(source.segments().size(), gaps.size() + 1);
        QCOMPARE(source.segments().first().toMap().value("startUs").toLongLong(), startUs);
        QCOMPARE(source.segments().last().toMap().value("endUs").toLongLong(), endUs);
    }

    // Some damage DuckDB reports without naming the file: the file that fails on its own is found
    // and left out, and the request is answered from the others.
    void damageNamingNoFileIsLeftOut_data()
    {
        QTest::addColumn<QString>("request");
        QTest::newRow("window") << "window";
        QTest::newRow("events") << "events";
    }

    void damageNamingNoFileIsLeftOut()
    {
        QFETCH(QString, request);
        const QString folder = m_dir.filePath(QStringLiteral("namingNoFile/") + request);
        ParquetWriter writer;
        // Demo::w is 1 for the first 1000 rows of every 5000, which makes four runs in 20000 rows.
        QVERIFY(writer.write(folder + "/a.parquet",
                             rowsSql(0, 1000, 20000, "sin(i / 7.0) AS \"Demo::v\", (i % 5000 < 1000)::DOUBLE AS \"Demo::w\""),
                             ParquetWriter::archiveMetadata("Demo")));
        // The copy covers the same stretch of time as the good file. If any of it were counted,
        // there would be more than 20000 samples.
        QVERIFY(copyWithFirstHalfOverwritten(folder + "/a.parquet", folder + "/b.parquet"));

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        // Nothing is noticed at open, as the footer at the end of the copy is intact.
        QCOMPARE(source.unreadableFiles(), QStringList());
        QSignalSpy metadataChanged(&source, &LogDataSourceInterface::metadataChanged);
        quint64 id = 0;
        if (request == QLatin1String("window")) {
            id = source.requestWindow({"Demo::v"}, source.rangeStartUs(), source.rangeEndUs(), 100, 0, 1);
            QVERIFY(log.waitFor(id));
            QCOMPARE(log.answer(id).reason, QString());
            QCOMPARE(log.answer(id).stats.value("samples").toLongLong(), 20000);
        } else {
            // No "rhs" key: with a value alone the condition compares with that number.
            const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "Demo::w"}, {"op", ">"}, {"value", 0.5}}}},
                                     {"minDurationUs", 0}};
            id = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
            QVERIFY(log.waitFor(id));
            QCOMPARE(log.answer(id).reason, QString());
            QCOMPARE(log.answer(id).events.size(), 4);
        }
        QCOMPARE(source.unreadableFiles().size(), 1);
        // Only the start of the entry is checked, because what DuckDB says about nonsense page
        // headers is not fixed.
        QVERIFY2(source.unreadableFiles().first().startsWith("b.parquet: "), qPrintable(source.unreadableFiles().first()));
        QCOMPARE(metadataChanged.count(), 1);
    }

    // A signal that only the left-out file held leaves the names, the units and the interface.
    void leftOutFileTakesItsSignals()
    {
        const QString folder = m_dir.filePath(QStringLiteral("ownSignals"));
        QVERIFY(QDir().mkpath(folder));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 1000, 1000, "i::DOUBLE AS \"Demo::w\""),
                             ParquetWriter::archiveMetadata("Demo", R"([{"name":"w","unit":"V"}])")));
        // Written by a direct COPY, since the metadata has to go in while the file keeps the
        // Snappy compression that the damage relies on.
        QVERIFY(writer.run(QStringLiteral("COPY (%1) TO %2 (FORMAT PARQUET, COMPRESSION SNAPPY, KV_METADATA {%3})")
                               .arg(rowsSql(2000000, 1000, 200000, "i::DOUBLE AS \"Demo::x\""),
                                    Log::sqlLiteral(folder + "/b.parquet"),
                                    ParquetWriter::archiveMetadata("Demo", R"([{"name":"x","unit":"A"}])")))
                && damageMiddle(folder + "/b.parquet"));

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        // Before the damage is met, the units of both files are known, as they stand in the
        // footers.
        QCOMPARE(source.signalUnits(), (QVariantMap {{"Demo::w", "V"}, {"Demo::x", "A"}}));
        // Asks for the signal that only the failing file holds. What the answer looks like is left
        // open here; it only has to come, and the file has to be gone after it.
        const quint64 id = source.requestWindow({"Demo::x"}, source.rangeStartUs(), source.rangeEndUs(), 10, 0, 1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(source.unreadableFiles().size(), 1);
        QCOMPARE(source.signalNames(), QStringList {"Demo::w"});
        QCOMPARE(source.signalUnits(), (QVariantMap {{"Demo::w", "V"}}));
        // The interface stays, with the one signal that is left in it.
        QCOMPARE(source.interfaces(),
                 (QVariantList {QVariantMap {{"name", "Demo"}, {"signals", QStringList {"Demo::w"}}}}));
    }

    // A signal that the files of two interfaces held cannot be searched; once the file of the
    // other one is left out, it can.
    void leftOutFileOfAnotherInterface()
    {
        const QString folder = m_dir.filePath(QStringLiteral("otherInterface"));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 1000, 1000, "i::DOUBLE AS \"Demo::w\""),
                             ParquetWriter::archiveMetadata("Demo")));
        // This file carries no archive metadata, so it does not count as part of the interface
        // Demo although its column is named like that one's.
        QVERIFY(writeDamagedFile(writer, folder + "/b.parquet", rowsSql(2000000, 1000, 200000, "i::DOUBLE AS \"Demo::w\"")));

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "Demo::w"}, {"op", ">"}, {"value", 499}}}}};
        quint64 id = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(id));
        // The search is refused for its signal, before any row is read, so the damaged file is not
        // found yet.
        QVERIFY(log.answer(id).reason.contains("more than one interface"));
        // A window is not bound to one interface. It reads both files and so meets the damage.
        id = source.requestWindow({"Demo::w"}, source.rangeStartUs(), source.rangeEndUs(), 10, 0, 1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(source.unreadableFiles().size(), 1);
        // The very same query succeeds now, so which interface a signal belongs to is worked out
        // anew after a file is left out.
        id = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).reason, QString());
        QCOMPARE(log.answer(id).events.size(), 1);
    }

    // A folder the user only opens to look at is only read: the summary built of its large file
    // goes to the cache.
    void openingAFolderLeavesItAsItWas()
    {
        const QString folder = m_dir.filePath(QStringLiteral("readonly-use"));
        ParquetWriter writer;
        const QString large = folder + "/large.parquet";
        QVERIFY(writer.write(large, rowsSql(0, 1000, Log::MinMaxSummary::smallestSummarisedRows + 1000, "(i % 7)::DOUBLE AS v")));
        // The small file starts one second before 1970, so the range also begins with a negative
        // time.
        QVERIFY(writer.write(folder + "/small.parquet", rowsSql(-1000000, 1000, 10, "1.0 AS v")));
        // The folder could be written to. If it stays as it was, that is the source's doing and
        // not a matter of permissions.
        QVERIFY(QFileInfo(folder).isWritable());
        // Names and content hashes of everything in the folder, hidden files included, so that a
        // new file as well as a changed one would show.
        const auto listing = [&folder] {
            QStringList entries;
            for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
                QFile file(entry.absoluteFilePath());
                file.open(QIODevice::ReadOnly);
                entries << entry.fileName() + QLatin1Char(' ')
                        + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
            }
            return entries;
        };
        const QStringList before = listing();
        QCOMPARE(before.size(), 2);
        {
            // The source lives only inside this block, so that whatever it might still write while
            // closing is there when the folder is listed again.
            ParquetLogSource source;
            AnswerLog log(source);
            QVERIFY(openAndWait(source, {folder}));
            // Waits for the background build to end; listing the folder earlier would prove
            // nothing.
            QTRY_VERIFY_WITH_TIMEOUT(summaryIsCurrent(large, {QStringLiteral("v")}), 120000);
            // The check before would also accept a summary beside the file, so the cache is looked
            // at separately.
            QVERIFY(QFileInfo::exists(cachedSummaryPath(large)));
            const quint64 id = source.requestWindow({"v"}, source.rangeStartUs(), source.rangeEndUs(), 100, 0, 1);
            QVERIFY(log.waitFor(id));
            QCOMPARE(log.answer(id).kind, QStringLiteral("window"));
        }
        QCOMPARE(listing(), before);
    }

    // An open tells how far it has come, and can be ended: it fails as cancelled, and the next
    // open of the same folder is not touched by that.
    void openProgressAndCancel()
    {
        const QString folder = m_dir.filePath(QStringLiteral("many"));
        ParquetWriter writer;
        // Many files, so that the open is still on its way when it is cancelled.
        for (int i = 0; i < 300; ++i)
            QVERIFY(writer.write(folder + QStringLiteral("/f%1.parquet").arg(i, 3, 10, QLatin1Char('0')),
                                 rowsSql(i * 1000000LL, 1000, 100, "i::DOUBLE AS v")));

        ParquetLogSource source;
        QSignalSpy opened(&source, &LogDataSourceInterface::opened);
        QSignalSpy failed(&source, &LogDataSourceInterface::openFailed);
        QSignalSpy opening(&source, &ParquetLogSource::openingChanged);
        QList<double> progress;
        // Takes the value at each change, to check the whole course and not just the end.
        connect(&source, &ParquetLogSource::openProgressChanged, &source, [&] { progress << source.openProgress(); });

        QVERIFY(!source.open({folder}));
        QVERIFY(source.isOpening());
        // Cancelled in the same turn of the event loop as the open, so no answer can have been
        // delivered in between.
        source.cancelOpen();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        // A cancelled open ends through the same signal as a failed one and is told apart by its
        // text.
        QCOMPARE(failed.first().first().toString(), ParquetQueryWorker::openCancelledText());
        QCOMPARE(opened.count(), 0);
        QVERIFY(!source.isOpening());
        // Once when the open began and once when it ended.
        QCOMPARE(opening.count(), 2);
        AnswerLog log(source);
        const quint64 refused = source.requestWindow({"v"}, 0, 10, 10, 0, 1);
        QVERIFY(log.waitFor(refused));
        QCOMPARE(log.answer(refused).reason, QStringLiteral("source is not open"));

        // Drops what the cancelled open reported, since the order is checked for one open only.
        progress.clear();
        QVERIFY(openAndWait(source, {folder}));
        QCOMPARE(source.signalNames(), QStringList {"v"});
        QVERIFY(!progress.isEmpty());
        // Progress never goes back; equal values in a row are allowed.
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        QVERIFY(progress.first() > 0.0 && progress.last() <= 1.0);
        // Cancelling with no open on its way changes nothing.
        source.cancelOpen();
        const quint64 answered = source.requestWindow({"v"}, 0, 300000000, 10, 0, 1);
        QVERIFY(log.waitFor(answered));
        // 300 files of 100 rows each: the second open covers the folder in full, and the late
        // cancel did not take hold.
        QCOMPARE(log.answer(answered).stats.value("samples").toLongLong(), 30000);
    }

    void nothingReadable()
    {
        const QString folder = m_dir.filePath(QStringLiteral("unreadable/all"));
        ParquetWriter writer;
        // The good file has another ending, so that opening the folder does not find it and
        // nothing readable is left.
        QVERIFY(writer.write(folder + "/source.data", rowsSql(0, 10, 5, "i::DOUBLE AS v")));
        QVERIFY(writeDamaged(folder + "/a.parquet", folder + "/source.data", "random"));
        QVERIFY(writeDamaged(folder + "/b.parquet", folder + "/source.data", "cut"));
        ParquetLogSource source;
        QString failure;
        QVERIFY(!openAndWait(source, {folder}, &failure));
        // One line for each file in order of name, each with its own reason.
        QCOMPARE(failure, QStringLiteral("None of the Parquet files can be read.\n"
                                         "a.parquet: not a Parquet file (no footer)\n"
                                         "b.parquet: incomplete Parquet file (no footer; the file was cut short)"));
    }

    void failedOpenKeepsMetadata()
    {
        const QString good = m_dir.filePath(QStringLiteral("keep/good.parquet"));
        const QString text = m_dir.filePath(QStringLiteral("keep/notes.txt"));
        ParquetWriter writer;
        QVERIFY(writer.write(good, rowsSql(0, 10, 5, "i::DOUBLE AS v")));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // The file is named directly, so it is accepted by open() and fails only when it is read.
        notes.write("not parquet");
        notes.close();

        ParquetLogSource source;
        QVERIFY(openAndWait(source, {good}));
        QString failure;
        QVERIFY(!openAndWait(source, {text}, &failure));
        QVERIFY(!failure.isEmpty()); // DuckDB's own text
        // Signals and range are still those of the last open that succeeded.
        QCOMPARE(source.signalNames(), QStringList {"v"});
        QCOMPARE(source.rangeEndUs(), 40);
    }

    // What DuckDB read of a folder stays in memory for quick reopening, but never beyond the next
    // folder: a folder of many small files would otherwise keep hundreds of megabytes.
    void anotherSetOfFilesReleasesTheLast()
    {
        const QStringList first {m_dir.filePath(QStringLiteral("release/first/a.parquet")),
                                 m_dir.filePath(QStringLiteral("release/first/b.parquet"))};
        const QString second = m_dir.filePath(QStringLiteral("release/second/c.parquet"));
        ParquetWriter writer;
        for (const QString &path : first + QStringList {second})
            QVERIFY(writer.write(path, rowsSql(0, 10, 5, "i::DOUBLE AS v")));

        std::atomic_bool stop {false};
        // The worker is used here without its thread: doOpen() runs to its end on the test's own,
        // so the signal count can be checked on the next line. The stop flag is never raised in
        // this test.
        ParquetQueryWorker worker(&stop);
        QSignalSpy opened(&worker, &ParquetQueryWorker::openSucceeded);
        worker.doOpen(first);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(worker.cachedFiles(), first);
        worker.doOpen(first); // the overview is rebuilt on the same files: what was read stays
        QCOMPARE(worker.cachedFiles(), first);
        // The set differs from the last, so what was read of the first two files has to go. Only
        // the third is left afterwards.
        worker.doOpen({second});
        QCOMPARE(opened.count(), 3);
        QCOMPARE(worker.cachedFiles(), QStringList {second});
    }

    void unitsAndInterfacesFromArchives()
    {
        // Two recordings converted by the archive converter, one of them into a folder of its own.
        const QString root = m_dir.filePath(QStringLiteral("archives"));
        RecordingFixture press;
        press.interfaceName = QStringLiteral("Press");
        press.columns = {QStringLiteral("Force"), QStringLiteral("Stroke")};
        press.rows = 50;
        // A copy of the first recording, so it shares its run id and its times, and both end up in
        // the archive folder of the same run.
        RecordingFixture line = press;
        line.interfaceName = QStringLiteral("Line2");
        line.columns = {QStringLiteral("pressure")};
        const QString sessionFolder = root + "/sessions/" + press.runId;
        QDir().mkpath(sessionFolder);
        QVERIFY(press.write(sessionFolder + "/Press-000.tdmx"));
        QVERIFY(line.write(sessionFolder + "/Line2-000.tdmx"));
        Log::ArchiveBuilder builder;
        QVERIFY(builder.convertRecording(sessionFolder + "/Press-000.tdmx", root).ok);
        QVERIFY(builder.convertRecording(sessionFolder + "/Line2-000.tdmx", root).ok);

        ParquetLogSource source;
        QVERIFY(openAndWait(source, {Log::ArchiveBuilder::archiveDirForRun(root, press.runId)}));
        QCOMPARE(source.signalNames().size(), 3);
        QCOMPARE(source.signalUnits(),
                 (QVariantMap {{"Press::Force", "V"}, {"Press::Stroke", "V"}, {"Line2::pressure", "V"}}));
        // The interfaces come in order of name, although Press was converted first, while the
        // signals within each keep the order of their columns.
        QCOMPARE(source.interfaces(),
                 (QVariantList {QVariantMap {{"name", "Line2"}, {"signals", QStringList {"Line2::pressure"}}},
                                QVariantMap {{"name", "Press"}, {"signals", QStringList {"Press::Force", "Press::Stroke"}}}}));
        QCOMPARE(source.rangeStartUs(), press.firstTimeUs);
        // 50 rows make 49 steps.
        QCOMPARE(source.rangeEndUs(), press.firstTimeUs + 49 * press.stepUs);
    }

    void windowBuckets()
    {
        // v: 0..9 at t = 0..90 step 10, with a NaN at t = 20 and a value exactly at t1 = 90.
        const QString file = m_dir.filePath(QStringLiteral("window/w.parquet"));
        ParquetWriter writer;
        QVERIFY(writer.write(file, rowsSql(0, 10, 10, "CASE WHEN i = 2 THEN 'NaN'::DOUBLE ELSE i::DOUBLE END AS v")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));

        // Three buckets of width 30: [0,30) holds 0, 1, NaN; the last one is closed and holds the row at t1.
        const quint64 id = source.requestWindow({"v"}, 0, 90, 3, 0, 10);
        QVERIFY(log.waitFor(id));
        const Answer answer = log.answer(id);
        QCOMPARE(answer.kind, QStringLiteral("window"));
        const QList<QPointF> points = pointsOf(answer.series.value("v"));
        // Smallest and largest of each bucket in order of time: 0 and 1, where the NaN at 20 is
        // passed over, then 3 and 5, then 6 and 9. Without the closed end the row at 90 would be
        // lost and the last pair would end at 8.
        QCOMPARE(points, (QList<QPointF> {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {6, 6}, {9, 9}}));
        const QVariantMap stats = answer.stats.value("perSignal").toMap().value("v").toMap();
        QCOMPARE(stats.value("count").toLongLong(), 9); // the NaN is no value
        QCOMPARE(stats.value("max").toDouble(), 9.0);
        // Rows are counted here, with or without a value, hence ten against the nine above.
        QCOMPARE(answer.stats.value("samples").toLongLong(), 10);

        // One unknown name refuses the whole request; the known signal is not answered on its own.
        const quint64 unknown = source.requestWindow({"v", "nope"}, 0, 90, 3, 0, 10);
        QVERIFY(log.waitFor(unknown));
        QCOMPARE(log.answer(unknown).reason, QStringLiteral("unknown signal: nope"));
    }

    void signalsNamedLikeTheQueryColumns()
    {
        // The bucket query names its own columns b and n; signals of those names are still read.
        const QString file = m_dir.filePath(QStringLiteral("names/bn.parquet"));
        ParquetWriter writer;
        QVERIFY(writer.write(file, rowsSql(0, 10, 10, "i::DOUBLE AS b, (2 * i)::DOUBLE AS n")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        // A single bucket over all ten rows, so each signal shows only its first and its last row:
        // n runs from 0 to 18 at 90.
        const quint64 id = source.requestWindow({"b", "n"}, 0, 90, 1, 0, 1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).kind, QStringLiteral("window"));
        QCOMPARE(pointsOf(log.answer(id).series.value("n")), (QList<QPointF> {{0, 0}, {90, 18}}));
        // This largest value is taken over all the signals asked for, so it comes from n and not
        // from b, which ends at 9.
        QCOMPARE(log.answer(id).stats.value("max").toDouble(), 18.0);
    }

    void windowBreaksAtGaps()
    {
        // Two stretches 10 us apart inside, 1000 us between them (threshold 50): the empty buckets
        // between them get one NaN point; adjacent buckets never do.
        const QString folder = m_dir.filePath(QStringLiteral("windowgap"));
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 10, 11, "1.0::DOUBLE AS v")));
        QVERIFY(writer.write(folder + "/b.parquet", rowsSql(1100, 10, 11, "2.0::DOUBLE AS v")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        // Twelve buckets 100 us wide. The rows of the first file fall into buckets 0 and 1, those
        // of the second, from 1100 to 1200, into the last.
        const quint64 id = source.requestWindow({"v"}, 0, 1200, 12, 0, 1);
        QVERIFY(log.waitFor(id));
        // Buckets 0 and 1 (adjacent, no break), nine empty ones, then 11 with the row at t1; a bucket
        // of one value shows it at its earliest time.
        const QList<QPointF> points = pointsOf(log.answer(id).series.value("v"));
        QCOMPARE(points.size(), 4);
        QVERIFY(std::isnan(points.at(2).y()));
        // The centre of bucket 10, the last of the nine empty ones, so the break lies just in
        // front of the line that follows.
        QCOMPARE(points.at(2).x(), 1050.0);
        QCOMPARE(points.at(0), QPointF(0, 1));
        QCOMPARE(points.at(1), QPointF(100, 1));
        QCOMPARE(points.at(3), QPointF(1100, 2));
    }

    void equalExtremesTakeTheEarliestRow()
    {
        // 64 row groups read by several threads: a flat signal and a sawtooth clipped at -200 and
        // 200, so that every bucket holds many rows at its minimum and at its maximum.
        const qint64 rows = 64 * 2048;
        const QString file = m_dir.filePath(QStringLiteral("ties/t.parquet"));
        ParquetWriter writer;
        QVERIFY(writer.write(file,
                             rowsSql(0, 1000, rows, "5.0::DOUBLE AS flat, least(greatest(i % 1000 - 500, -200), 200)::DOUBLE AS clipped"),
                             QString(), 2048));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));

        const int buckets = 8;
        const qint64 t1 = (rows - 1) * 1000;
        // Here the edges are plain fractions of the window, and each row is put into its bucket by
        // division.
        const double width = double(t1) / buckets;
        QList<QPointF> flat;
        QList<QPointF> clipped;
        for (int b = 0; b < buckets; ++b) {
            // -1 stands for not found yet; times start at 0, so it cannot be a real one.
            qint64 first = -1;
            qint64 lowest = -1;
            qint64 highest = -1;
            for (qint64 i = 0; i < rows; ++i) {
                const qint64 t = i * 1000;
                // The row at t1 would fall into a bucket behind the last one; the limit puts it
                // into the last.
                if (std::min<qint64>(qint64(std::floor(double(t) / width)), buckets - 1) != b)
                    continue;
                const qint64 value = std::clamp<qint64>(i % 1000 - 500, -200, 200);
                if (first < 0)
                    first = t;
                if (lowest < 0 && value == -200)
                    lowest = t;
                if (highest < 0 && value == 200)
                    highest = t;
            }
            flat << QPointF(first, 5.0);
            // Two points in order of time. Which comes first depends on where in the sawtooth the
            // bucket starts: the value is -200 for the first 301 rows of each thousand and 200 for
            // the last 300.
            clipped << (lowest < highest ? QList<QPointF> {{double(lowest), -200}, {double(highest), 200}}
                                         : QList<QPointF> {{double(highest), 200}, {double(lowest), -200}});
        }
        // Repeated because the row groups are read by several threads: a tie settled by whichever
        // thread ends first would give different rows from run to run.
        for (int run = 0; run < 5; ++run) {
            const quint64 id = source.requestWindow({"flat", "clipped"}, 0, t1, buckets, 0, 1);
            QVERIFY(log.waitFor(id));
            QCOMPARE(pointsOf(log.answer(id).series.value("flat")), flat);
            QCOMPARE(pointsOf(log.answer(id).series.value("clipped")), clipped);
        }
    }

    void rowByRowAndGroupedBucketsAgree()
    {
        // A few row groups' worth of rows is read row by row, kept and bucketed by the worker, more
        // is grouped by DuckDB; 20 signals over the whole of these 400000 rows are more, one signal
        // is not. Each signal's answer must not depend on what was asked beside it. Two files, the
        // second without "gone": union_by_name fills it with NULL there.
        const QString folder = m_dir.filePath(QStringLiteral("paths"));
        QStringList columns;
        QStringList names;
        // Nineteen columns that cycle through five kinds of value; with the signal that only one
        // file holds this makes the twenty.
        for (int c = 0; c < 19; ++c) {
            const QString expression = QList<QString> {
                QStringLiteral("5.0::DOUBLE"),                                                            // flat: ties everywhere
                QStringLiteral("least(greatest(i % 1000 - 500, -200), 200)::DOUBLE"),                     // clipped
                QStringLiteral("CASE WHEN i % 50000 < 700 THEN 'NaN'::DOUBLE ELSE sin(i / 900.0) END"),   // NaN stretches
                QStringLiteral("(i % 13)::INTEGER"),                                                      // integers
                QStringLiteral("CASE WHEN i % 7 = 0 THEN NULL ELSE (i % 101) / 10.0 END")}[c % 5];        // NULLs
            columns << QStringLiteral("%1 AS c%2").arg(expression).arg(c);
            names << QStringLiteral("c%1").arg(c);
        }
        ParquetWriter writer;
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 1000, 200000, columns.join(", ") + ", (i % 3)::DOUBLE AS gone")));
        // The second file starts 1777 us after the last row of the first, too little for a gap,
        // and its rows lie 777 us off the whole milliseconds. Bucket edges that meet rows in one
        // file therefore fall between rows in the other.
        QVERIFY(writer.write(folder + "/b.parquet", rowsSql(200000 * 1000 + 777, 1000, 200000, columns.join(", "))));
        names << QStringLiteral("gone");
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const qint64 end = source.rangeEndUs();
        const auto window = [&](ParquetLogSource &from, AnswerLog &answers, const QStringList &asked, qint64 t0, qint64 t1,
                                int buckets) {
            const quint64 id = from.requestWindow(asked, t0, t1, buckets, 0, 1000);
            // On a timeout an empty answer is returned, which then fails on its kind in the
            // comparison.
            return answers.waitFor(id) ? answers.answer(id) : Answer {};
        };
        const auto compareSignal = [](const Answer &a, const Answer &b, const QString &name) {
            // Inside a lambda a failed QCOMPARE leaves only the lambda. The caller has to ask
            // whether the test has failed and return by itself.
            QCOMPARE(a.kind, QStringLiteral("window"));
            QCOMPARE(b.kind, QStringLiteral("window"));
            // Compared as text: NaN break points compare equal that way.
            QCOMPARE(QTest::toString(pointsOf(a.series.value(name))), QTest::toString(pointsOf(b.series.value(name))));
            // The figures of a signal must match as well as its line, and so must the number of
            // rows.
            QCOMPARE(a.stats.value("perSignal").toMap().value(name), b.stats.value("perSignal").toMap().value(name));
            QCOMPARE(a.stats.value("samples"), b.stats.value("samples"));
        };

        struct Window
        {
            qint64 t0;
            qint64 t1;
            int buckets;
        };
        // The whole range (the last row at t1), one ending exactly on a row, an odd bucket count,
        // and buckets of exactly 250 rows, each starting on a row of the first file.
        for (const Window &w : {Window {0, end, 1599}, Window {0, end, 7}, Window {999, 390000000 + 777, 1000},
                                Window {0, 1599 * 250000, 1599}}) {
            // Answered once for all twenty signals, then each signal is asked for alone and
            // compared with it.
            const Answer grouped = window(source, log, names, w.t0, w.t1, w.buckets);
            for (const QString &name : std::as_const(names)) {
                compareSignal(window(source, log, {name}, w.t0, w.t1, w.buckets), grouped, name);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        // Windows inside rows kept from a wider one answer as when read on their own.
        ParquetLogSource fresh;
        // This source has been asked for nothing before, so it has no kept rows to answer from and
        // has to read the file.
        AnswerLog freshLog(fresh);
        QVERIFY(openAndWait(fresh, {folder}));
        // The wide window whose rows the first source may keep; the answer itself is not looked
        // at.
        window(source, log, {"c1", "c2"}, 150000000, 250000000, 800);
        // Both lie inside it and across the seam of the files. The second runs from the last row
        // of one file to the first row of the other, so it holds exactly two rows in three
        // buckets.
        for (const Window &w : {Window {190000000, 210000000, 800}, Window {199999000, 200000777, 3}}) {
            const Answer kept = window(source, log, {"c1", "c2"}, w.t0, w.t1, w.buckets);
            const Answer read = window(fresh, freshLog, {"c1", "c2"}, w.t0, w.t1, w.buckets);
            compareSignal(kept, read, "c1");
            compareSignal(kept, read, "c2");
        }
    }

    void overviewRoutingAndCache()
    {
        // Eight row groups of 2048 rows; "clean" has statistics in every row group, "holey" has a
        // NaN in one, which leaves that row group without statistics for it.
        const QString file = m_dir.filePath(QStringLiteral("overview/o.parquet"));
        ParquetWriter writer;
        // Row 5000 lies in the third group of 2048, so this one group has no statistics for holey
        // while the other seven do.
        QVERIFY(writer.write(file,
                             rowsSql(0, 1000, 8 * 2048,
                                     "(i % 2048)::DOUBLE AS clean, CASE WHEN i = 5000 THEN 'NaN'::DOUBLE ELSE i::DOUBLE END AS holey"),
                             QString(), 2048));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        const qint64 end = source.rangeEndUs();

        // Row groups x 2 >= 4 buckets: both go to the statistics; holey falls back to a scan.
        const quint64 id = source.requestOverview({"clean", "holey"}, 0, end, 4, 0, 1000);
        QVERIFY(log.waitFor(id));
        const QVariantMap series = log.answer(id).series;
        const QList<QPointF> clean = pointsOf(series.value("clean").toMap().value("lower"));
        QVERIFY(clean.size() >= 2); // one point per row group
        for (const QPointF &point : clean)
            QVERIFY(!std::isnan(point.y()));
        const QList<QPointF> holeyLower = pointsOf(series.value("holey").toMap().value("lower"));
        const QList<QPointF> holeyUpper = pointsOf(series.value("holey").toMap().value("upper"));
        // One point per bucket, the row at t1 in the last one, and no false break.
        QCOMPARE(holeyLower.size(), 4);
        for (const QPointF &point : holeyUpper)
            QVERIFY(!std::isnan(point.y()));
        // The value equals the row index, so the last row has 16383.
        QCOMPARE(holeyUpper.last().y(), double(8 * 2048 - 1));

        // The same shape under another origin, from the cache: the same times on that axis.
        const quint64 again = source.requestOverview({"clean", "holey"}, 0, end, 4, 123456, 1000);
        QVERIFY(log.waitFor(again));
        for (const QString name : {"clean", "holey"}) {
            const QList<QPointF> first = pointsOf(series.value(name).toMap().value("upper"));
            const QList<QPointF> moved = pointsOf(log.answer(again).series.value(name).toMap().value("upper"));
            QCOMPARE(moved.size(), first.size());
            for (qsizetype i = 0; i < first.size(); ++i)
                QCOMPARE(moved.at(i), QPointF(first.at(i).x() - 123.456, first.at(i).y()));
        }

        // Few row groups for many buckets: the bucket query, centre of each bucket.
        const quint64 fine = source.requestOverview({"clean"}, 0, end, 100, 0, 1000);
        // Eight row groups offer 16 extremes at most, too few for 100 buckets, so the rows are
        // read and every bucket gets a point.
        QVERIFY(log.waitFor(fine));
        QCOMPARE(pointsOf(log.answer(fine).series.value("clean").toMap().value("upper")).size(), 100);
    }

    void summaryAnswersAsTheRows_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("as converted") << QStringLiteral("converted");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("stale: the archive written again") << QStringLiteral("stale");
        QTest::newRow("damaged header") << QStringLiteral("header");
        QTest::newRow("damaged column") << QStringLiteral("column");
    }

    void summaryAnswersAsTheRows()
    {
        // A recording converted by the program: 600000 rows at 1 kHz with a 30 s pause after 300 s,
        // a wave of equal steps with NaN stretches and a clipped sawtooth.
        QFETCH(QString, state);
        const QString converted = convertedLargeArchive();
        QVERIFY(!converted.isEmpty());
        const QString folder = m_dir.filePath(QStringLiteral("summary-") + state);
        // Each state works on a copy, so that damage done here does not reach the archive that the
        // other states start from.
        QVERIFY(copyFolder(converted, folder));
        const QString file = folder + QStringLiteral("/Demo-0.parquet");
        const QString sidecar = Log::MinMaxSummary::sidecarPath(file);
        const QStringList columns {QStringLiteral("Demo::a"), QStringLiteral("Demo::b")};
        // Starts from a summary that fits the copied file, so whatever is wrong afterwards is the
        // work of the branch below.
        QVERIFY(summaryIsCurrent(file, columns));
        if (state == QLatin1String("missing")) {
            QVERIFY(QFile::remove(sidecar));
        } else if (state == QLatin1String("stale")) {
            // Other values in a file of the same shape; the summary of the old ones stays beside it.
            ParquetWriter writer;
            const QString rewritten = folder + QStringLiteral("/rewritten.tmp");
            // Both columns get other values while rows and times stay. A source that trusted the
            // old summary would give values that differ from the rows.
            QVERIFY(writer.write(rewritten,
                                 QStringLiteral("SELECT time, 7.0 - \"Demo::a\" AS \"Demo::a\", \"Demo::b\" * 0.5 AS \"Demo::b\" "
                                                "FROM read_parquet(%1)").arg(Log::sqlLiteral(file)),
                                 ParquetWriter::archiveMetadata(QStringLiteral("Demo"))));
            // QFile::rename does not replace an existing file, so the old one has to go first.
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(rewritten, file));
        } else if (state == QLatin1String("header")) {
            // Offset 40 lies in the header, so the summary as a whole becomes unusable.
            QVERIFY(damageByte(sidecar, 40));
        } else if (state == QLatin1String("column")) {
            // The damage lies in the data of the second column near the end. The check below makes
            // sure of that: the summary opens and its cells can be read, only this column at the
            // finest level cannot.
            QVERIFY(damageByte(sidecar, -3));
            std::optional<Log::MinMaxSummary> summary = Log::MinMaxSummary::open(sidecar);
            QVERIFY(summary && summary->cells(0) && !summary->extremes(QStringLiteral("Demo::b"), 0));
        }

        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const qint64 start = source.rangeStartUs();
        const qint64 end = source.rangeEndUs();
        struct Window
        {
            qint64 t0;
            qint64 t1;
            int buckets;
        };
        // The whole range in two resolutions, a window whose bounds lie off the rows' even
        // spacing, and one that begins inside the pause, which lasts from 300 s to 330 s after the
        // start.
        const QList<Window> windows {{start, end, 200},
                                     {start, end, 50},
                                     {start + 123'456'700, start + 456'789'000, 60},
                                     {start + 301'000'000, start + 420'000'000, 33}};
        QList<QList<ExpectedWindow>> expected;
        QList<qint64> samples;
        // Computed after the state has been set up, so the expected values are those of the file
        // as it is now.
        for (const Window &window : windows) {
            samples << 0;
            expected << expectedWindow(file, columns, window.t0, window.t1, window.buckets, samples.last());
        }
        QList<QVariantMap> firstAnswers;
        // The first round may run before the summary is rebuilt, the second only after the wait at
        // the end of the first. The answers must be right and the same both times.
        for (int round = 0; round < 2; ++round) {
            for (qsizetype w = 0; w < windows.size(); ++w) {
                const Window &window = windows.at(w);
                // Origin t0 and a unit of 1 us, the axis that expectedWindow uses.
                const quint64 id = source.requestWindow(columns, window.t0, window.t1, window.buckets, window.t0, 1);
                QVERIFY(log.waitFor(id));
                const Answer answer = log.answer(id);
                QCOMPARE(answer.kind, QStringLiteral("window"));
                QCOMPARE(answer.stats.value("samples").toLongLong(), samples.at(w));
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const ExpectedWindow &e = expected.at(w).at(c);
                    // Also catches a failed query for the expected values, which comes back
                    // without points.
                    QVERIFY(!e.points.isEmpty());
                    QList<QPointF> points;
                    // Break points are left out: the expected list is made from rows alone, and
                    // NaN would upset the sorting.
                    for (const QPointF &point : pointsOf(answer.series.value(columns.at(c)))) {
                        if (!std::isnan(point.y()))
                            points << point;
                    }
                    std::sort(points.begin(), points.end(), byTimeThenValue);
                    QVERIFY2(points == e.points, qPrintable(QStringLiteral("%1 in window %2").arg(columns.at(c)).arg(w)));
                    const QVariantMap stats = answer.stats.value("perSignal").toMap().value(columns.at(c)).toMap();
                    QCOMPARE(stats.value("count").toLongLong(), e.count);
                    QCOMPARE(stats.value("min").toDouble(), e.min);
                    QCOMPARE(stats.value("max").toDouble(), e.max);
                }
                // Once from what was there at open, once from the summary as it stands then: the same
                // answer, breaks in the lines included.
                if (round == 0) {
                    // Kept with its breaks, which the comparison with the expected rows passes
                    // over; the second round compares them here.
                    firstAnswers << answer.series;
                } else {
                    for (const QString &column : columns)
                        QVERIFY(samePoints(pointsOf(answer.series.value(column)), pointsOf(firstAnswers.at(w).value(column))));
                }
            }
            // A summary that is missing, stale or damaged is built again and stored in the cache.
            QTRY_VERIFY_WITH_TIMEOUT(summaryIsCurrent(file, columns), 120000);
        }
    }

    void eventSearch()
    {
        // load > 50 for 2 s (t 10..12 s) and for 0.5 s (t 20..20.5 s), 10 Hz.
        const QString file = m_dir.filePath(QStringLiteral("events/iface.parquet"));
        ParquetWriter writer;
        // Indices 100 to 120 are 21 rows from 10 s to 12 s, and 200 to 205 are six rows up to 20.5
        // s. The values cycle through 60, 61 and 62, so the expected extremes are 60 and 62.
        QVERIFY(writer.write(file,
                             rowsSql(0, 100000, 300,
                                     "CASE WHEN i BETWEEN 100 AND 120 OR i BETWEEN 200 AND 205 THEN 60.0 + i % 3 ELSE 10.0 END "
                                     "AS \"iface::load\""),
                             ParquetWriter::archiveMetadata("iface", R"([{"name":"load","unit":"%"}])")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        // A minimum of one second keeps the first stretch and drops the second, which lasts half a
        // second.
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "iface::load"}, {"op", ">"}, {"rhs", "value"}, {"value", 50}}}},
                                 {"minDurationUs", 1000000}};
        const quint64 id = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(id));
        const Answer answer = log.answer(id);
        QCOMPARE(answer.kind, QStringLiteral("events"));
        QCOMPARE(answer.events.size(), 1);
        const QVariantMap event = answer.events.first().toMap();
        QCOMPARE(event.value("startUs").toLongLong(), 10000000);
        QCOMPARE(event.value("endUs").toLongLong(), 12000000);
        QCOMPARE(event.value("durationUs").toLongLong(), 2000000);
        QCOMPARE(event.value("sampleCount").toLongLong(), 21);
        QCOMPARE(event.value("minValue").toDouble(), 60.0);
        QCOMPARE(event.value("maxValue").toDouble(), 62.0);
        // The summary covers the events returned; the stretch that was too short adds neither to
        // the count nor to the duration.
        QCOMPARE(answer.stats, (QVariantMap {{"count", 1}, {"totalDurationUs", 2000000}, {"truncated", false}}));

        // The condition also lacks a value, but the operator is checked first and names the fault.
        const quint64 bad = source.requestEvents({{"conditions", QVariantList {QVariantMap {{"signal", "iface::load"}, {"op", "≥"}}}}}, 0, 1);
        QVERIFY(log.waitFor(bad));
        QCOMPARE(log.answer(bad).reason, QStringLiteral("unknown operator: ≥"));
    }

    // A recording of many row groups is searched in stretches side by side: runs that go on across
    // the seams, runs closer than the merge gap and short runs at the seams come out as one search
    // over the rows in time order gives them.
    void eventSearchInStretches_data()
    {
        QTest::addColumn<qint64>("mergeGapUs");
        QTest::addColumn<qint64>("minDurationUs");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("every run") << qint64(0) << qint64(0) << 0.0 << 1.0;
        // Runs less than 37.5 ms apart are joined. The main runs start every 900 rows and leave
        // about 75 ms between them, so what gets joined are the parts cut by a hole and the short
        // runs that lie near a main one.
        QTest::newRow("merged") << qint64(37500) << qint64(0) << 0.0 << 1.0;
        // A main run of 300 rows lasts 299 * 125 = 37375 us and is kept. A short run of 101 rows
        // lasts 12500 us and falls away when it stands alone.
        QTest::newRow("long ones") << qint64(0) << qint64(35000) << 0.0 << 1.0;
        // The bounds lie somewhere inside the recording, so the search starts and ends away from
        // the edges of the row groups.
        QTest::newRow("merged, long, inside the range") << qint64(31250) << qint64(35000) << 0.13 << 0.77;
    }

    void eventSearchInStretches()
    {
        QFETCH(qint64, mergeGapUs);
        QFETCH(qint64, minDurationUs);
        QFETCH(double, from);
        QFETCH(double, to);
        StretchFixture *fixture = stretchFixture();
        // The fixture is null when its file could not be written or opened.
        QVERIFY(fixture);
        ParquetLogSource &source = fixture->source;
        AnswerLog &log = fixture->log;
        const QString &file = fixture->file;
        const qint64 span = source.rangeEndUs() - source.rangeStartUs();
        const qint64 t0 = source.rangeStartUs() + qint64(from * double(span));
        const qint64 t1 = source.rangeStartUs() + qint64(to * double(span));
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "v"}, {"op", ">"}, {"value", 50}}}},
                                 {"mergeGapUs", mergeGapUs},
                                 {"minDurationUs", minDurationUs}};
        const quint64 id = source.requestEvents(query, t0, t1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).kind, QStringLiteral("events"));

        // The same by hand, over the rows sorted by time.
        const QString sql = QStringLiteral(
            "WITH s AS (SELECT epoch_us(time) AS t, v, coalesce(v > 50, false) AS hit FROM read_parquet(%1) "
            "WHERE time BETWEEN make_timestamp(%2) AND make_timestamp(%3)), "
            "st AS (SELECT *, CASE WHEN hit AND NOT coalesce(lag(hit) OVER (ORDER BY t) AND t - lag(t) OVER (ORDER BY t) <= 5000, "
            "false) THEN 1 ELSE 0 END AS s FROM s), "
            "nu AS (SELECT *, sum(s) OVER (ORDER BY t ROWS UNBOUNDED PRECEDING) AS r FROM st), "
            "runs AS (SELECT r, min(t) AS t0, max(t) AS t1, count(*) AS n FROM nu WHERE hit GROUP BY r), "
            "sp AS (SELECT *, t0 - lag(t1) OVER (ORDER BY r) AS apart FROM runs), "
            "mg AS (SELECT *, sum(CASE WHEN apart < %4 THEN 0 ELSE 1 END) OVER (ORDER BY r ROWS UNBOUNDED PRECEDING) AS g FROM sp) "
            "SELECT min(t0), max(t1), sum(n)::BIGINT FROM mg GROUP BY g HAVING max(t1) - min(t0) >= %5 ORDER BY 1")
                                .arg(Log::sqlLiteral(file))
                                .arg(t0)
                                .arg(t1)
                                .arg(mergeGapUs)
                                .arg(minDurationUs);
        // The statement starts a run at each match whose previous row does not match or lies more
        // than 5000 us back. Any limit between the step of 125 us and the hole of 20125 us gives
        // the same runs. It then numbers the runs, joins those closer than the merge gap and only
        // after that drops the short ones, the same order that the source must keep.
        Log::DuckDbResult expected;
        QVERIFY(expected.run(fixture->connection.handle(), sql));
        // Each run becomes one line of text with start, end and samples, so that a failed
        // comparison shows all three.
        QStringList want;
        for (Log::DuckDbChunk chunk = expected.fetchChunk(); !chunk.isNull(); chunk = expected.fetchChunk()) {
            for (idx_t row = 0; row < chunk.size(); ++row)
                want << QStringLiteral("%1-%2:%3").arg(chunk.int64At(0, row)).arg(chunk.int64At(1, row)).arg(chunk.int64At(2, row));
        }
        QStringList got;
        for (const QVariant &event : log.answer(id).events) {
            const QVariantMap map = event.toMap();
            got << QStringLiteral("%1-%2:%3")
                       .arg(map.value("startUs").toLongLong())
                       .arg(map.value("endUs").toLongLong())
                       .arg(map.value("sampleCount").toLongLong());
        }
        // Guards against a query that finds next to nothing, where two empty lists would agree.
        QVERIFY(want.size() > 3);
        QCOMPARE(got, want);
    }

    void eventSearchRowOrder_data()
    {
        // load > 50 at 10 Hz for 10.0..12.0 s and 12.4..13.0 s (0.4 s apart: merged by a 0.5 s gap) and
        // for 20.0..20.5 s (too short once merged); the rows come in several layouts.
        QTest::addColumn<QStringList>("selects");
        const QString load = QStringLiteral("CASE WHEN i BETWEEN 100 AND 120 OR i BETWEEN 124 AND 130 OR i BETWEEN 200 AND "
                                            "205 THEN 60.0 + i % 3 ELSE 10.0 END AS \"iface::load\"");
        // The statement has no WHERE or ORDER BY of its own, so each layout is made by appending
        // one to it.
        const QString all = rowsSql(0, 100000, 300, load);
        QTest::newRow("one file in time order") << QStringList {all};
        QTest::newRow("rows out of time order") << QStringList {all + " ORDER BY hash(i)"};
        QTest::newRow("two files one after the other")
            << QStringList {all + " WHERE i < 150", all + " WHERE i >= 150"};
        // Each file has every other row, 200 ms apart. Only together, sorted by time, do they give
        // the 10 Hz signal; searched file by file the runs would come out with other bounds.
        QTest::newRow("two files interleaved") << QStringList {all + " WHERE i % 2 = 0", all + " WHERE i % 2 = 1"};
    }

    void eventSearchRowOrder()
    {
        QFETCH(QStringList, selects);
        const QString folder = m_dir.filePath(QStringLiteral("order-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        ParquetWriter writer;
        for (qsizetype i = 0; i < selects.size(); ++i)
            QVERIFY(writer.write(QStringLiteral("%1/part%2.parquet").arg(folder).arg(i), selects.at(i),
                                 ParquetWriter::archiveMetadata("iface")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "iface::load"}, {"op", ">"}, {"value", 50}}}},
                                 {"mergeGapUs", 500000},
                                 {"minDurationUs", 1000000}};
        const quint64 id = source.requestEvents(query, source.rangeStartUs(), source.rangeEndUs());
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).kind, QStringLiteral("events"));
        // The first two runs are 0.4 s apart and join under a merge gap of 0.5 s. The sample count
        // is that of the matching rows, 21 + 7 = 28, and not of the 31 rows between start and end.
        QCOMPARE(log.answer(id).events,
                 (QVariantList {QVariantMap {{"startUs", 10000000}, {"endUs", 13000000}, {"durationUs", 3000000},
                                             {"sampleCount", 28}, {"minValue", 60.0}, {"maxValue", 62.0}}}));
        QCOMPARE(log.answer(id).stats, (QVariantMap {{"count", 1}, {"totalDurationUs", 3000000}, {"truncated", false}}));
    }

    void eventSearchAcrossInterfaces()
    {
        const QString folder = m_dir.filePath(QStringLiteral("crossing"));
        ParquetWriter writer;
        // Both files have a column of the same name, so that signal cannot be assigned to one
        // interface.
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 10, 20, "i::DOUBLE AS \"A::x\", i::DOUBLE AS shared"),
                             ParquetWriter::archiveMetadata("A")));
        QVERIFY(writer.write(folder + "/b.parquet", rowsSql(0, 10, 20, "i::DOUBLE AS \"B::y\", i::DOUBLE AS shared"),
                             ParquetWriter::archiveMetadata("B")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {folder}));
        const auto condition = [](const QString &signal) {
            return QVariantMap {{"signal", signal}, {"op", ">"}, {"value", 5}};
        };
        // The condition on B comes first, while the message names the interfaces in alphabetical
        // order.
        const quint64 across = source.requestEvents({{"conditions", QVariantList {condition("B::y"), condition("A::x")}}}, 0, 200);
        const quint64 shared = source.requestEvents({{"conditions", QVariantList {condition("shared")}}}, 0, 200);
        const quint64 single = source.requestEvents({{"conditions", QVariantList {condition("A::x")}}}, 0, 200);
        // Waiting for the last request is enough, as answers come in the order asked.
        QVERIFY(log.waitFor(single));
        QCOMPARE(log.answer(across).reason,
                 QStringLiteral("These conditions use signals from different interfaces (A, B). Searching across "
                                "interfaces is not supported yet - use signals from one interface."));
        QCOMPARE(log.answer(shared).reason,
                 QStringLiteral("shared appears in the files of more than one interface, so it cannot be searched"));
        QCOMPARE(log.answer(single).events.size(), 1);
        // Values above 5 are those of the rows 6 to 19.
        QCOMPARE(log.answer(single).events.first().toMap().value("sampleCount").toLongLong(), 14);
    }

    void eventsTruncatedAt500()
    {
        // 501 single-row runs: every other row matches.
        const QString file = m_dir.filePath(QStringLiteral("many/m.parquet"));
        ParquetWriter writer;
        // Of 1002 rows every second one is 1, which makes 501 runs of one sample, just one more
        // than is returned.
        QVERIFY(writer.write(file, rowsSql(0, 10, 1002, "(i % 2)::DOUBLE AS v")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        const quint64 id = source.requestEvents({{"conditions", QVariantList {QVariantMap {{"signal", "v"}, {"op", "isTrue"}}}}},
                                                0, source.rangeEndUs());
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).events.size(), 500);
        QCOMPARE(log.answer(id).stats.value("truncated").toBool(), true);
        // The number returned, not the 501 that exist.
        QCOMPARE(log.answer(id).stats.value("count").toLongLong(), 500);
    }

    void globCharactersInPaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("neighbour");
        // Read as a pattern, run[1] matches the neighbour run1 and not the folder itself. Taken
        // literally, it must find only its own file.
        QTest::newRow("brackets") << "run[1]" << "run1";
        QTest::newRow("star") << "a*b" << "axb";
        QTest::newRow("question mark") << "a?b" << "axb";
    }

    void globCharactersInPaths()
    {
        QFETCH(QString, folder);
        QFETCH(QString, neighbour);
        const QString base = m_dir.filePath(QStringLiteral("glob-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
        ParquetWriter writer;
        QVERIFY(writer.write(base + '/' + folder + "/A.parquet", rowsSql(0, 10, 3, "1.0::DOUBLE AS v")));
        // The neighbour differs in row count and value, so reading it by mistake shows in both
        // checks below.
        QVERIFY(writer.write(base + '/' + neighbour + "/A.parquet", rowsSql(0, 10, 7, "2.0::DOUBLE AS v")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {base + '/' + folder}));
        // The figures taken at open and the window read later use the path separately, so both are
        // checked.
        QCOMPARE(source.globalStats().value("samples").toLongLong(), 3);
        const quint64 id = source.requestWindow({"v"}, 0, 100, 1, 0, 1);
        QVERIFY(log.waitFor(id));
        QCOMPARE(log.answer(id).stats.value("samples").toLongLong(), 3);
        QCOMPARE(log.answer(id).stats.value("max").toDouble(), 1.0);
    }

    void letterCaseClash()
    {
        const QString folder = m_dir.filePath(QStringLiteral("letters"));
        ParquetWriter writer;
        // DuckDB takes column names that differ only in letter case as the same, so the two files
        // cannot be read together. The one that comes first by name stays.
        QVERIFY(writer.write(folder + "/a.parquet", rowsSql(0, 10, 3, "1.0::DOUBLE AS \"Press::x\"")));
        QVERIFY(writer.write(folder + "/b.parquet", rowsSql(0, 10, 3, "2.0::DOUBLE AS \"press::x\"")));
        ParquetLogSource source;
        QVERIFY(openAndWait(source, {folder}));
        QCOMPARE(source.unreadableFiles(), QStringList {"b.parquet: its column \"press::x\" differs from \"Press::x\" of "
                                                        "another file only in letter case, so the two cannot be told apart"});
        QCOMPARE(source.signalNames(), QStringList {"Press::x"});
    }

    void cancelQueuedRequest()
    {
        const QString file = m_dir.filePath(QStringLiteral("cancel/c.parquet"));
        ParquetWriter writer;
        QVERIFY(writer.write(file, rowsSql(0, 10, 100, "i::DOUBLE AS v")));
        ParquetLogSource source;
        AnswerLog log(source);
        QVERIFY(openAndWait(source, {file}));
        // The worker is held busy by an open while the three requests queue behind it.
        QVERIFY(!source.open({file}));
        const quint64 first = source.requestWindow({"v"}, 0, 1000, 10, 0, 1);
        const quint64 second = source.requestOverview({"v"}, 0, 1000, 10, 0, 1);
        const quint64 third = source.requestWindow({"v"}, 0, 500, 10, 0, 1);
        source.cancel(second);
        // Answers come in the order asked: an answer to the second would have come before the third.
        QVERIFY(log.waitFor(third));
        // The cancelled request gets neither a result nor a failure.
        QCOMPARE(log.ids(), (QList<quint64> {first, third}));
    }

    void cancelRunningRequestAndDestroyMidStatement_data()
    {
        QTest::addColumn<bool>("search");
        // A search runs on all cores; a window of a few row groups' worth is read row by row on
        // the lane of its own.
        QTest::addRow("event search") << true;
        QTest::addRow("window read row by row") << false;
    }

    void cancelRunningRequestAndDestroyMidStatement()
    {
        QFETCH(bool, search);
        // 5 million rows make an event search that runs long enough to be cut short; a window of
        // 2 million of them in buckets narrower than four summary cells is still read row by row.
        const QString file = m_dir.filePath(QStringLiteral("long/l.parquet"));
        ParquetWriter writer;
        // The file is large and is written once; the second row of the table finds it there.
        if (!QFileInfo::exists(file))
            QVERIFY(writer.write(file, rowsSql(0, 1000, 5000000, "(i % 7)::DOUBLE AS v")));
        const QVariantMap query {{"conditions", QVariantList {QVariantMap {{"signal", "v"}, {"op", ">"}, {"value", 3}}}}};
        // Starts one of two kinds of long work: a search through all five million rows, or a
        // window from 1000 s to 3000 s, which holds two million of them.
        const auto start = [&](ParquetLogSource &source) {
            return search ? source.requestEvents(query, 0, source.rangeEndUs())
                          : source.requestWindow({"v"}, 1000000000, 3000000000, 5000, 0, 1);
        };

        // Once the file's summary is built and a first small window has been answered (the lane of
        // the windows read row by row opens at its first read), the request runs at once.
        const auto summarised = [&] { return QFileInfo::exists(cachedSummaryPath(file)); };
        // Brings the source to rest before the test proper. A failed check inside this lambda ends
        // only the lambda, not the test.
        const auto ready = [&](ParquetLogSource &source, AnswerLog &log) {
            QVERIFY(openAndWait(source, {file}));
            QTRY_VERIFY_WITH_TIMEOUT(summarised(), 120000);
            QVERIFY(log.waitFor(source.requestWindow({"v"}, 0, 1000000, 10, 0, 1)));
            // Forgets the answer to the small window, so that the checks below see only what comes
            // after.
            log.answers.clear();
        };
        {
            ParquetLogSource source;
            AnswerLog log(source);
            ready(source, log);
            const quint64 running = start(source);
            QTest::qWait(20); // queued or running, it must end silently
            source.cancel(running);
            // A request sent right after the cancel must be answered, which shows that the
            // interrupt did not hit it as well and did not leave the source stuck.
            const quint64 next = source.requestWindow({"v"}, 0, 1000000, 10, 0, 1);
            QVERIFY(log.waitFor(next));
            QCOMPARE(log.answer(next).kind, QStringLiteral("window"));
            // Nothing else has arrived: a cancelled request reports no failure either.
            QCOMPARE(log.ids(), QList<quint64> {next});
        }
        {
            // On the heap, so that the test can destroy it at a moment of its choice while the
            // request still runs.
            auto *source = new ParquetLogSource;
            AnswerLog log(*source);
            ready(*source, log);
            start(*source);
            QTest::qWait(20);
            delete source; // interrupts the statement and waits for the thread
            // Delivers whatever might still be queued; an answer from a source that is gone must
            // not be among it.
            QCoreApplication::processEvents();
            QVERIFY(log.answers.isEmpty());
        }
    }

private:
    // The recording of eventSearchInStretches, written and opened once for all its rows, and a
    // database of the test's own that reads it.
    struct StretchFixture
    {
        QString file;
        ParquetLogSource source;
        // Takes a reference to the source above, so it has to be declared after it. In the same
        // way the connection below follows the database, so that it is closed first.
        AnswerLog log {source};
        Log::DuckDbDatabase database;
        Log::DuckDbConnection connection;
    };

    StretchFixture *stretchFixture()
    {
        // Built at the first call and then shared, so the tests that use it must only read from
        // the file and the source.
        if (m_stretches)
            return m_stretches.get();
        // Three seconds of 8 kHz rows in 12 row groups of 2048, a 20 ms hole every 7000 rows; v above
        // 50 for 300 rows of every 900 and for 101 rows around the end of every 4096, so that runs go
        // on across the seams of the stretches.
        auto fixture = std::make_unique<StretchFixture>();
        fixture->file = m_dir.filePath(QStringLiteral("stretches/s.parquet"));
        // 24576 rows are 12 groups of 2048. The doubled percent signs are turned into single ones,
        // as the text does not pass through arg(). The steps are chained, so the first that fails
        // stops the rest.
        const bool ready = ParquetWriter().write(fixture->file,
                                                 QStringLiteral("SELECT make_timestamp(i * 125 + (i // 7000) * 20000) AS time, "
                                                                "CASE WHEN (i // 300) %% 3 = 0 OR i %% 4096 BETWEEN 4000 AND 4100 "
                                                                "THEN 60.0 + i %% 5 ELSE 10.0 END AS v FROM range(24576) r(i)")
                                                     .replace(QStringLiteral("%%"), QStringLiteral("%")),
                                                 QString(), 2048)
            && openAndWait(fixture->source, {fixture->file}) && fixture->database.open(QString())
            && fixture->connection.connect(fixture->database);
        // Nothing is stored on failure, so the next caller tries again.
        if (!ready)
            return nullptr;
        m_stretches = std::move(fixture);
        return m_stretches.get();
    }

    // Converted once: a recording of 600000 rows, the folder of its archive.
    QString convertedLargeArchive()
    {
        // Every caller gets the same folder and must copy it before changing anything in it.
        const QString root = m_dir.filePath(QStringLiteral("large"));
        RecordingFixture recording;
        recording.rows = 600000;
        recording.rowsPerBlock = 4096;
        // Rows from 300000 on are 30 s later, which puts the pause in the middle of the recording.
        recording.time = [&recording](qint64 r) { return recording.firstTimeUs + r * 1000 + (r >= 300000 ? 30'000'000 : 0); };
        recording.value = [](qint64 r, int c) {
            // The second column is a sawtooth cut off at -200 and 200, so many rows share the
            // smallest and the largest value and the tie rule is put to the test.
            if (c == 1)
                return double(std::clamp<qint64>(r % 1000 - 500, -200, 200));
            // The first 500 rows of every 100000 are NaN. The wave is rounded to whole numbers, so
            // equal extremes occur here too, and adding 0.0 turns a negative zero from the
            // rounding into a plain one.
            return r % 100000 < 500 ? qQNaN() : std::round(std::sin(double(r) / 3000.0) * 50.0) + 0.0;
        };
        const QString folder = Log::ArchiveBuilder::archiveDirForRun(root, recording.runId);
        // The archive is there from an earlier call, so the conversion is not repeated.
        if (QFileInfo::exists(folder + QStringLiteral("/Demo-0.parquet")))
            return folder;
        const QString sessionFolder = root + QStringLiteral("/sessions/") + recording.runId;
        QDir().mkpath(sessionFolder);
        Log::ArchiveBuilder builder;
        if (!recording.write(sessionFolder + QStringLiteral("/Demo-000.tdmx"))
            || !builder.convertRecording(sessionFolder + QStringLiteral("/Demo-000.tdmx"), root).ok)
            return QString();
        return folder;
    }

    // Removes itself with everything in it when the class is destroyed.
    QTemporaryDir m_dir;
    // Declared after the folder and so destroyed before it: the source and the database let go of
    // their file before the folder is removed.
    std::unique_ptr<StretchFixture> m_stretches;
};

// The tests need an event loop for signals and waiting but no windows, so an application object
// without a GUI is enough and no display is required.
QTEST_GUILESS_MAIN(TestParquetLogSource)
#include "tst_parquetlogsource.moc"
