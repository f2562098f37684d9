/*
 * Checks the min/max summary of a Parquet file against answers worked out row by row in plain C++.
 * initTestCase() runs first: it writes one shuffled file and reads it back into m_rows, and both
 * tests depend on that file and on the open connection. Each test gets a fresh summary from
 * build(). One compares every level with m_rows and then with a copy written and read back; the
 * other damages the written bytes and accepts either the undamaged pieces or nothing.
 */
#include "log/earliestextremes.h"
#include "log/minmaxsummary.h"
#include "tests/support/parquetfixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>

using Log::MinMaxSummary;
using Log::SummaryCell;
using Log::SummaryExtremes;

namespace {

// The order is shared: Row::values, both queries in initTestCase() and the per-column lists in the
// tests use these positions, so values.at(1) is the count.
const QStringList columns {QStringLiteral("wave"), QStringLiteral("count"), QStringLiteral("flat")};

struct Row
{
    qint64 timeUs = 0;
    QList<double> values; // NaN: no value
};

// Rounds towards minus infinity, where C++ division rounds towards zero. -3000000 / 8192 gives
// -366 with a remainder, so the result is -367; plain division would put the times on both sides
// of the epoch into one cell 0 of double width.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    return value / divisor - ((value % divisor != 0 && value < 0) ? 1 : 0);
}

// With a count of 0 the other fields carry no meaning and are not compared, so a column without
// values in a cell matches whatever the two sides left there.
bool sameExtremes(const SummaryExtremes &a, const SummaryExtremes &b)
{
    return a.count == b.count
        && (a.count == 0 || (a.min == b.min && a.max == b.max && a.minUs == b.minUs && a.maxUs == b.maxUs));
}

// This form of std::equal takes both ends, so a missing or extra cell is a mismatch and not a read
// past the shorter list.
bool sameCells(const QList<SummaryCell> &a, const QList<SummaryCell> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SummaryCell &x, const SummaryCell &y) {
        return x.index == y.index && x.rows == y.rows && x.firstUs == y.firstUs && x.lastUs == y.lastUs;
    });
}

bool sameColumn(const QList<SummaryExtremes> &a, const QList<SummaryExtremes> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameExtremes);
}

} // namespace

class TestMinMaxSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_database.open(QString()));
        QVERIFY(m_connection.connect(m_database));
        QString error;
        QVERIFY2(Log::registerEarliestExtremes(m_connection.handle(), error), qPrintable(error));
        // 6000 rows 997 us apart from 3 s before the epoch, a 50 ms hole after row 4000, rows out
        // of time order in the file; an integer column, a wave with NaN stretches and equal values,
        // a column without values in its first half.
        m_file = m_dir.filePath(QStringLiteral("rows.parquet"));
        ParquetWriter writer;
        // Row 0 lies at -3000000 us and row 3010 is the first one after the epoch, at 970 us. The
        // hole takes the time from 988000 us at row 4000 to 1038997 us at row 4001, so the 8192 us
        // cells 121 to 125 hold no rows.
        QVERIFY(writer.write(m_file,
                             QStringLiteral("SELECT make_timestamp(-3000000 + i * 997 + CASE WHEN i > 4000 THEN 50000 ELSE 0 END) AS time, "
                                            "CASE WHEN i % 700 < 20 THEN 'NaN'::DOUBLE ELSE round(sin(i / 100.0) * 5) + 0.0 END AS wave, "
                                            "(i % 13)::BIGINT AS count, CASE WHEN i < 3000 THEN 'NaN'::DOUBLE ELSE 1.0 END AS flat "
                                            "FROM range(6000) r(i) ORDER BY hash(i)"),
                             QString(), 1000));
        Log::DuckDbResult result;
        // The count is stored as BIGINT and cast here, so that all three columns can be read with
        // doubleAt().
        QVERIFY(result.run(m_connection.handle(),
                           QStringLiteral("SELECT epoch_us(time), wave, count::DOUBLE, flat FROM read_parquet(%1)").arg(Log::sqlLiteral(m_file))));
        for (Log::DuckDbChunk chunk = result.fetchChunk(); !chunk.isNull(); chunk = result.fetchChunk()) {
            for (idx_t r = 0; r < chunk.size(); ++r)
                m_rows << Row {chunk.int64At(0, r), {chunk.doubleAt(1, r), chunk.doubleAt(2, r), chunk.doubleAt(3, r)}};
        }
        // Both tests take m_rows as the truth, so a scan that ends early has to fail here.
        QCOMPARE(m_rows.size(), 6000);
    }

    void buildMatchesTheRows()
    {
        std::optional<MinMaxSummary> summary = build();
        QVERIFY(summary);
        QVERIFY(summary->levelCount() >= 3);
        // Cells grow fourfold per level: at 524288 us, which is level 3, the data spans the
        // indexes -6 to 5, or 12 cells.
        QCOMPARE(summary->cells(summary->levelCount() - 1)->size() <= 16, true);
        // Every level against the rows, taken one by one.
        for (int level = 0; level < summary->levelCount(); ++level) {
            const qint64 width = summary->cellWidth(level);
            QCOMPARE(width, qint64(8192) << (2 * level));
            std::map<qint64, std::pair<SummaryCell, QList<SummaryExtremes>>> expected;
            for (const Row &row : std::as_const(m_rows)) {
                const qint64 index = floorDiv(row.timeUs, width);
                // try_emplace leaves an existing cell alone, so a row's time seeds firstUs and
                // lastUs only when it is the first one met in its cell. The min and max below then
                // widen them, since rows do not come in time order.
                auto [it, added] = expected.try_emplace(index, SummaryCell {index, 0, row.timeUs, row.timeUs},
                                                        QList<SummaryExtremes>(columns.size()));
                SummaryCell &cell = it->second.first;
                ++cell.rows;
                cell.firstUs = std::min(cell.firstUs, row.timeUs);
                cell.lastUs = std::max(cell.lastUs, row.timeUs);
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    const double v = row.values.at(c);
                    if (std::isnan(v))
                        continue;
                    SummaryExtremes &e = it->second.second[c];
                    // On equal values the earliest time wins, which makes the answer independent
                    // of the shuffled order: 5 at 300 us and again at 100 us gives minUs 100. The
                    // count test lets the first value in, whatever the fields held before.
                    if (e.count == 0 || v < e.min || (v == e.min && row.timeUs < e.minUs)) {
                        e.min = v;
                        e.minUs = row.timeUs;
                    }
                    if (e.count == 0 || v > e.max || (v == e.max && row.timeUs < e.maxUs)) {
                        e.max = v;
                        e.maxUs = row.timeUs;
                    }
                    // Counted after both comparisons; any earlier, the first value would be
                    // compared with the initial fields instead of replacing them.
                    ++e.count;
                }
            }
            QList<SummaryCell> cells;
            QList<QList<SummaryExtremes>> extremes(columns.size());
            // The map runs in ascending index, negative ones first, and has no entry for a cell
            // without rows, so the summary must list its cells in that order and leave out empty
            // ones.
            for (const auto &[index, entry] : expected) {
                cells << entry.first;
                for (qsizetype c = 0; c < columns.size(); ++c)
                    extremes[c] << entry.second.at(c);
            }
            QVERIFY2(sameCells(*summary->cells(level), cells), qPrintable(QString::number(level)));
            for (qsizetype c = 0; c < columns.size(); ++c)
                QVERIFY2(sameColumn(*summary->extremes(columns.at(c), level), extremes.at(c)),
                         qPrintable(columns.at(c) + QString::number(level)));
        }

        // Written and read back, piece by piece.
        const QString path = MinMaxSummary::sidecarPath(m_file);
        const std::optional<Log::SummaryStamp> stamp = Log::SummaryStamp::of(m_file);
        QVERIFY(stamp);
        QVERIFY(summary->write(path, *stamp));
        std::optional<MinMaxSummary> read = MinMaxSummary::open(path);
        QVERIFY(read);
        QVERIFY(read->stamp() == *stamp);
        QCOMPARE(read->timeColumn(), QStringLiteral("time"));
        QCOMPARE(read->columns(), columns);
        QCOMPARE(read->levelCount(), summary->levelCount());
        for (int level = 0; level < read->levelCount(); ++level) {
            QVERIFY(read->cells(level) && sameCells(*read->cells(level), *summary->cells(level)));
            for (const QString &column : columns)
                QVERIFY(read->extremes(column, level) && sameColumn(*read->extremes(column, level), *summary->extremes(column, level)));
        }
        // A column the summary does not hold yields null, not an empty list.
        QVERIFY(!read->extremes(QStringLiteral("other"), 0));
    }

    void damageIsNeverRead()
    {
        std::optional<MinMaxSummary> summary = build();
        QVERIFY(summary);
        const QString path = m_dir.filePath(QStringLiteral("good.minmax"));
        QVERIFY(summary->write(path, Log::SummaryStamp {1, 2}));
        QFile goodFile(path);
        QVERIFY(goodFile.open(QIODevice::ReadOnly));
        const QByteArray good = goodFile.readAll();
        // The header length is a little-endian 32-bit number at byte 8 and counts from byte 16: a
        // stored 500 puts the end at 516.
        const qsizetype headerEnd = 16 + qFromLittleEndian<quint32>(good.constData() + 8);

        // A bit turned in every byte of the header, in every 241st byte of the rest, and the file
        // cut at every 2039th byte: whatever still opens gives exactly the written pieces or none.
        QList<QByteArray> damaged;
        for (qsizetype i = 0; i < good.size(); i += i < headerEnd ? 1 : 241) {
            QByteArray bytes = good;
            bytes[i] = char(bytes.at(i) ^ 0x10);
            damaged << bytes;
        }
        for (qsizetype size = 0; size < good.size(); size += 2039)
            damaged << good.left(size);
        // These counts show that the loop tested something: if open() refused every copy, no piece
        // would ever be compared.
        int opened = 0;
        int refusedPieces = 0;
        const QString copy = m_dir.filePath(QStringLiteral("damaged.minmax"));
        for (const QByteArray &bytes : std::as_const(damaged)) {
            QFile file(copy);
            // The same path serves every copy, so the earlier content must go; a cut copy would
            // otherwise keep the tail of the one before.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
            file.close();
            std::optional<MinMaxSummary> read = MinMaxSummary::open(copy);
            if (!read)
                continue;
            ++opened;
            QCOMPARE(read->levelCount(), summary->levelCount());
            for (int level = 0; level < read->levelCount(); ++level) {
                const QList<SummaryCell> *cells = read->cells(level);
                refusedPieces += cells ? 0 : 1;
                QVERIFY(!cells || sameCells(*cells, *summary->cells(level)));
                for (const QString &column : columns) {
                    const QList<SummaryExtremes> *extremes = read->extremes(column, level);
                    QVERIFY(!extremes || sameColumn(*extremes, *summary->extremes(column, level)));
                }
            }
        }
        // The damage in the body is found when the piece is read.
        QVERIFY(opened > 0);
        QVERIFY(refusedPieces > 0);
    }

private:
    // Uses the same epoch_us(time) that initTestCase() read into m_rows, and a lowest cell width
    // of 8192 us, which the width check relies on. On failure it prints the error and returns an
    // empty optional, which the callers test.
    std::optional<MinMaxSummary> build()
    {
        const MinMaxSummary::QueryRunner run = [this](const QString &sql, Log::DuckDbResult &result, QString &error) {
            if (result.run(m_connection.handle(), sql))
                return true;
            error = result.errorText();
            return false;
        };
        QString error;
        std::optional<MinMaxSummary> summary =
            MinMaxSummary::build(run, QStringLiteral("read_parquet(%1)").arg(Log::sqlLiteral(m_file)),
                                 QStringLiteral("time"), QStringLiteral("epoch_us(time)"), columns, 8192, error);
        if (!summary)
            qWarning().noquote() << error;
        return summary;
    }

    QTemporaryDir m_dir;
    // Declared before the connection, so that it is destroyed after it.
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;
    QString m_file;
    QList<Row> m_rows;
};

QTEST_GUILESS_MAIN(TestMinMaxSummary)
#include "tst_minmaxsummary.moc"
