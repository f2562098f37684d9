/*
 * Drives the converter from TDMX recordings to Parquet archives on real files and checks what it
 * leaves on disk. A test writes recordings below the sessions folder of a temporary root, then
 * either converts one with convertRecording() or lets buildPending() walk a folder tree, and
 * compares the result struct, the recorded signals, the JSON sidecars and the Parquet content. The
 * content is read back through a separate DuckDB database, so the converter's own report is not
 * taken at its word. init() replaces the root and the default fixture before a test runs, so tests
 * share no files. The flock() wrapper is shared by the whole process and lets one test act at the
 * moment just before a run folder is locked.
 */
#include "log/archivebuilder.h"
#include "log/recordingpaths.h"
#include "log/runfolderlock.h"
#include "tests/support/anotheruser.h"
#include "tests/support/permissionoverride.h"
#include "tests/support/recordingfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using Log::ArchiveBuilder;
using Log::ArchiveResult;
using TimeOfRow = QMap<qint64, qint64>;

namespace {

// Reads a Parquet file back through an in-memory DuckDB database.
class ParquetProbe
{
public:
    // The path is kept as a quoted SQL literal, so queries write read_parquet(%1) without quotes
    // of their own.
    explicit ParquetProbe(const QString &path)
        : m_path(Log::sqlLiteral(path))
    {
        m_database.open(QString());
        m_connection.connect(m_database);
    }

    // Returns the result as text, one string list for a row, with %1 in the query replaced by the
    // file's literal. A failed query warns and gives an empty list, so a comparison with expected
    // rows fails instead of stopping the program.
    QList<QStringList> rows(const QString &sql)
    {
        Log::QueryOutcome outcome = ArchiveBuilder::runQuery(m_connection.handle(), QString(sql).arg(m_path));
        if (!outcome.ok) {
            qWarning() << "probe query failed:" << outcome.error;
            return {};
        }
        QList<QStringList> table;
        const idx_t columns = outcome.result.columnCount();
        for (idx_t r = 0; r < outcome.result.rowCount(); ++r) {
            QStringList row;
            for (idx_t c = 0; c < columns; ++c)
                row << outcome.result.textAt(c, r);
            table << row;
        }
        return table;
    }

private:
    QString m_path;
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;
};

// A file that cannot be opened, or that holds no JSON object, gives an empty object. Callers that
// expect 0 or false therefore pass another default, such as toInteger(-1) or toBool(true), so that
// a missing key is not mistaken for the expected value.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every temporary name the converter may leave below a folder.
QStringList leftovers(const QString &folder)
{
    QStringList found;
    // Hidden entries are included because QDirIterator leaves out names that start with a dot by
    // default.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The staging database is matched anywhere in the name because DuckDB may put a second
        // file with the suffix .wal beside it. Spill is a folder, which is why the walk lists
        // folders as well.
        if (path.endsWith(".partial") || path.contains(".staging.duckdb") || path.endsWith(".spill"))
            found << path;
    }
    return found;
}

// Done once, just before this process next takes a kernel lock on a file: what a converter in
// another process did just before the batch held a run folder.
std::function<void()> beforeNextLock;

} // namespace

// Every flock() of this executable (the run folder lock included) passes here.
extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    // A definition in the executable is found before the one in the C library, so the real
    // function has to be looked up as the next one in search order. Calling flock() by name here
    // would only call this wrapper again.
    static const auto systemFlock = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    // The hook is emptied before it runs, so it acts once, and a lock taken inside the hook would
    // not start it again.
    if (const std::function<void()> before = std::exchange(beforeNextLock, nullptr))
        before();
    return systemFlock(fd, operation);
}

// Qt Test calls the private slots by name: init() before a test function and before a repeat of it
// with another data row, and a function ending in _data to supply those rows. A new slot needs no
// other registration.
class TestArchiveBuilder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void convertsRecordingWithMetadata();
    void outOfOrderRowsAreSorted();
    void rowsOutsideTheTimestampRangeAreSkipped_data();
    void rowsOutsideTheTimestampRangeAreSkipped();
    void parquetNameFollowsRecordingName_data();
    void parquetNameFollowsRecordingName();
    void recordingsOfOneInterfaceKeepSeparateArchives();
    void caseInsensitiveDuplicateColumnsAreMadeUnique();
    void permanentFailures_data();
    void permanentFailures();
    void failedDoneSidecarIsNotSuccess();
    void secondConversionReplacesArchive();
    void rowGroupSize_data();
    void rowGroupSize();

    void batchSkipsDoneAndPermanentFailures();
    void batchSkipsOpenAndActiveRecordings();
    void activeFolderKeyIsCleaned_data();
    void activeFolderKeyIsCleaned();
    void convertedFolderIsNotHeld_data();
    void convertedFolderIsNotHeld();
    void conversionEndedBeforeTheHoldIsNotMadeAgain();
    void folderThatCannotBeHeldIsToldOnce_data();
    void folderThatCannotBeHeldIsToldOnce();
    void leftoversOfConverterAreRemovedOnly();
    void recordingWhoseMarkAnotherUserHoldsIsConverted();
    void stopInterruptsRunningConversion();

private:
    // Both folders follow the run id of m_fixture, even when a test writes a fixture of its own. A
    // test that changes the id in a local fixture changes the recording's content, not the folder
    // it is put in.
    QString runFolder() const { return Log::runDirectory(m_dir->path(), m_fixture.runId); }
    QString archiveFolder() const { return ArchiveBuilder::archiveDirForRun(m_dir->path(), m_fixture.runId); }
    // Makes the run folder if needed and returns the full path. A failed write only warns, because
    // QVERIFY returns without a value and cannot be used in a function that returns one; the test
    // then fails at its own checks.
    QString writeRecording(const QString &fileName, const RecordingFixture &fixture)
    {
        QDir().mkpath(runFolder());
        const QString path = QDir(runFolder()).filePath(fileName);
        if (!fixture.write(path))
            qWarning() << "could not write" << path;
        return path;
    }

    // QTemporaryDir removes its folder when destroyed, so replacing the pointer in init() also
    // clears away the files of the test before.
    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingFixture m_fixture;
};

// When a check fails here, Qt Test does not run the test function that follows, so no test works
// in an invalid root.
void TestArchiveBuilder::init()
{
    // A quote in the root makes every path enter SQL through its quoted literal.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/it's archive-XXXXXX");
    QVERIFY(m_dir->isValid());
    m_fixture = RecordingFixture();
}

// Follows one recording through the whole conversion with names that need escaping in three
// places: the slash and quotes in the file name, double quotes in SQL identifiers and the single
// quote in SQL text.
void TestArchiveBuilder::convertsRecordingWithMetadata()
{
    RecordingFixture fixture;
    fixture.interfaceName = "Rig 1/\"north\"";
    fixture.columns = {"volt", "say \"hi\"", "it's"};
    fixture.rows = 5000;
    // Column c holds r * (c + 1), except that the third column is NaN in odd rows. Of 5000 rows,
    // 2500 are odd, which gives the NaN count expected below.
    fixture.value = [](qint64 r, int c) { return c == 2 && r % 2 ? qQNaN() : double(r) * (c + 1); };
    const QString tdmx = writeRecording(Log::recordingFileName(Log::sanitizeInterfaceName(fixture.interfaceName), 0), fixture);

    ArchiveBuilder builder;
    const ArchiveResult result = builder.convertRecording(tdmx, m_dir->path());
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.parquetPath, QDir(archiveFolder()).filePath("Rig_1_north-0.parquet"));
    QCOMPARE(result.rows, 5000u);
    QCOMPARE(result.firstTUs, fixture.firstTimeUs);
    // Rows are 1000 us apart, so the last of 5000 lies 4999 steps after the first.
    QCOMPARE(result.lastTUs, fixture.firstTimeUs + 4999 * 1000);
    QVERIFY(!result.recovered);
    QVERIFY(!QFileInfo::exists(result.parquetPath + ".partial"));
    QCOMPARE(leftovers(m_dir->path()), QStringList());

    ParquetProbe probe(result.parquetPath);
    QCOMPARE(probe.rows("SELECT count(*), epoch_us(min(time)), epoch_us(max(time)) FROM read_parquet(%1)"),
             (QList<QStringList> {{"5000", QString::number(result.firstTUs), QString::number(result.lastTUs)}}));
    QCOMPARE(probe.rows("SELECT column_name, column_type FROM (DESCRIBE SELECT * FROM read_parquet(%1))"),
             (QList<QStringList> {{"time", "TIMESTAMP"},
                                  {"Rig 1/\"north\"::volt", "DOUBLE"},
                                  {"Rig 1/\"north\"::say \"hi\"", "DOUBLE"},
                                  {"Rig 1/\"north\"::it's", "DOUBLE"}}));
    // Missing values stay NaN, not NULL.
    QCOMPARE(probe.rows("SELECT count(*) FILTER (WHERE isnan(\"Rig 1/\"\"north\"\"::it's\")), "
                        "count(*) FILTER (WHERE \"Rig 1/\"\"north\"\"::it's\" IS NULL), sum(\"Rig 1/\"\"north\"\"::volt\") "
                        "FROM read_parquet(%1)"),
             (QList<QStringList> {{"2500", "0", QString::number(4999.0 * 5000 / 2, 'f', 1)}}));

    // The schema's columns, each with the name of its Parquet column.
    QJsonArray columns = QJsonDocument::fromJson(fixture.schemaJson()).object().value("columns").toArray();
    // Elements of a QJsonArray are read out as copies, so the changed object must be assigned back
    // to its place.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QJsonObject column = columns.at(i).toObject();
        column.insert("column", "Rig 1/\"north\"::" + fixture.columns.at(i));
        columns[i] = column;
    }
    // The metadata is compared as text. QJsonObject keeps its keys sorted, so the compact form
    // does not depend on when the "column" key was inserted.
    const QString columnsJson = QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact));
    // Keys and values are stored as binary, hence decode(). The query has no ORDER BY, so the
    // comparison also fixes the order in which the entries are written.
    QCOMPARE(probe.rows("SELECT decode(key), decode(value) FROM parquet_kv_metadata(%1)"),
             (QList<QStringList> {{"tm_format_version", "1"},
                                  {"tm_session_id", fixture.runId},
                                  {"tm_interface", fixture.interfaceName},
                                  {"tm_schema_epoch", "0"},
                                  {"tm_anchor_wall_us", QString::number(fixture.firstTimeUs)},
                                  {"tm_anchor_steady_ns", "123456789"},
                                  {"tm_columns", columnsJson}}));

    const QJsonObject done = readJson(ArchiveBuilder::doneSidecarPath(tdmx));
    QCOMPARE(done.value("parquet").toString(), result.parquetPath);
    QCOMPARE(done.value("rows").toInteger(), 5000);
    QCOMPARE(done.value("first_t_us").toInteger(), result.firstTUs);
    QCOMPARE(done.value("last_t_us").toInteger(), result.lastTUs);
    // The defaults here differ from the expected values, so the check fails when the sidecar lacks
    // the key.
    QCOMPARE(done.value("recovered").toBool(true), false);
    QCOMPARE(done.value("skippedRows").toInteger(-1), 0);
}

// DuckDB keeps a timestamp as a signed 64-bit number and reserves the largest value and its
// negation for plus and minus infinity. Those two and the smallest value cannot be archived as
// times; the values just inside them can.
void TestArchiveBuilder::rowsOutsideTheTimestampRangeAreSkipped_data()
{
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::addColumn<TimeOfRow>("timeOfRow");
    QTest::addColumn<int>("skipped");
    QTest::addRow("largest 64-bit time") << TimeOfRow {{3, largest}} << 1;
    QTest::addRow("negated largest time") << TimeOfRow {{5, -largest}} << 1;
    // The smallest value is written as -largest - 1 because its positive counterpart does not fit
    // in 64 bits.
    QTest::addRow("smallest 64-bit time") << TimeOfRow {{0, -largest - 1}} << 1;
    QTest::addRow("both ends") << TimeOfRow {{0, largest}, {9, -largest - 1}} << 2;
    QTest::addRow("extremes that fit") << TimeOfRow {{2, largest - 1}, {7, -largest + 1}} << 0;
}

// Rows whose time does not fit are dropped and counted while the rest of the recording is
// archived. With both ends damaged, 10 rows give 8 archived and 2 skipped, and the signal, the
// sidecar and the Parquet file must agree on it.
void TestArchiveBuilder::rowsOutsideTheTimestampRangeAreSkipped()
{
    QFETCH(TimeOfRow, timeOfRow);
    QFETCH(int, skipped);
    RecordingFixture fixture;
    fixture.rows = 10;
    // Rows that are not in the map keep the regular time. The function refers to this fixture
    // object, so the fixture must outlive its use, and a copy of it would still read the start
    // time from here.
    fixture.time = [&fixture, timeOfRow](qint64 r) { return timeOfRow.value(r, fixture.firstTimeUs + r * 1000); };
    const QString tdmx = writeRecording("Demo-000.tdmx", fixture);

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    QSignalSpy failed(&builder, &ArchiveBuilder::failed);
    builder.buildPending(runFolder(), m_dir->path());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(archived.count(), 1);
    // In the archived signal, argument 1 is the Parquet path and argument 2 the row count; in the
    // failed signal, argument 0 is the recording and argument 1 the reason.
    QCOMPARE(archived.at(0).at(2).toULongLong(), quint64(10 - skipped));

    const QJsonObject done = readJson(ArchiveBuilder::doneSidecarPath(tdmx));
    QCOMPARE(done.value("rows").toInteger(), 10 - skipped);
    QCOMPARE(done.value("skippedRows").toInteger(-1), skipped);
    ParquetProbe probe(archived.at(0).at(1).toString());
    QCOMPARE(probe.rows("SELECT count(*) FROM read_parquet(%1)"), (QList<QStringList> {{QString::number(10 - skipped)}}));
}

void TestArchiveBuilder::outOfOrderRowsAreSorted()
{
    RecordingFixture fixture;
    fixture.rows = 100;
    // A recording that was not closed properly is still converted, and both the result and the
    // sidecar mark it as recovered.
    fixture.closed = false;
    // Row 50 goes back in time; the archive is sorted and keeps every row.
    fixture.time = [&fixture](qint64 r) { return fixture.firstTimeUs + (r == 50 ? -5 : r * 1000); };
    const QString tdmx = writeRecording("Demo-000.tdmx", fixture);

    ArchiveBuilder builder;
    const ArchiveResult result = builder.convertRecording(tdmx, m_dir->path());
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.recovered);
    // Row 50 lies 5 us before row 0, so the first time must be the smallest one and not that of
    // the first row in the recording.
    QCOMPARE(result.firstTUs, fixture.firstTimeUs - 5);
    QCOMPARE(result.lastTUs, fixture.firstTimeUs + 99 * 1000);
    ParquetProbe probe(result.parquetPath);
    // Without ORDER BY this returns the row stored first, which checks the order inside the file;
    // min(time) would pass on an unsorted file too.
    QCOMPARE(probe.rows("SELECT epoch_us(time) FROM read_parquet(%1) LIMIT 1"),
             (QList<QStringList> {{QString::number(fixture.firstTimeUs - 5)}}));
    QCOMPARE(readJson(ArchiveBuilder::doneSidecarPath(tdmx)).value("recovered").toBool(), true);
}

// A dash and digits at the end are taken as the sequence number and lose their leading zeros, so
// a-b-012 becomes a-b-12 while the earlier dash stays. A name without such an ending keeps its
// stem, and the name part is cleaned, as x y becomes x_y.
void TestArchiveBuilder::parquetNameFollowsRecordingName_data()
{
    QTest::addColumn<QString>("recording");
    QTest::addColumn<QString>("parquet");
    QTest::addRow("first file") << "Demo-000.tdmx" << "Demo-0.parquet";
    QTest::addRow("second file") << "Demo-001.tdmx" << "Demo-1.parquet";
    QTest::addRow("last sequence") << "Demo-999.tdmx" << "Demo-999.parquet";
    QTest::addRow("dash in name") << "a-b-012.tdmx" << "a-b-12.parquet";
    QTest::addRow("not a writer name") << "notes.tdmx" << "notes.parquet";
    QTest::addRow("odd characters") << "x y-000.tdmx" << "x_y-0.parquet";
}

void TestArchiveBuilder::parquetNameFollowsRecordingName()
{
    QFETCH(QString, recording);
    QFETCH(QString, parquet);
    // The name is worked out from the two path strings alone; this test writes no recording.
    QCOMPARE(ArchiveBuilder::parquetPathFor("/a/archive/r", "/a/sessions/r/" + recording), "/a/archive/r/" + parquet);
}

void TestArchiveBuilder::recordingsOfOneInterfaceKeepSeparateArchives()
{
    // Two recordings of one interface in one run, and an interface whose name cleans to the same
    // text: the writer numbers them, and so do their archives.
    RecordingFixture first;
    first.interfaceName = "a b";
    // The second recording differs from the first only in its row count, which is what tells the
    // archives apart below.
    RecordingFixture second = first;
    second.rows = 7;
    RecordingFixture third = first;
    third.interfaceName = "a_b";
    third.rows = 3;
    const QStringList paths {writeRecording("a_b-000.tdmx", first), writeRecording("a_b-001.tdmx", second),
                             writeRecording("a_b-002.tdmx", third)};

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    builder.buildPending(runFolder(), m_dir->path());
    QCOMPARE(archived.count(), 3);
    // The map makes the check independent of the order in which the batch takes the files. If two
    // recordings shared an archive name, their entries would merge and the comparison would fail.
    QMap<QString, quint64> rowsByParquet;
    for (const QList<QVariant> &args : archived)
        rowsByParquet.insert(QFileInfo(args.at(1).toString()).fileName(), args.at(2).toULongLong());
    QCOMPARE(rowsByParquet, (QMap<QString, quint64> {{"a_b-0.parquet", 10}, {"a_b-1.parquet", 7}, {"a_b-2.parquet", 3}}));
    // The metadata keeps the interface name as recorded. The name "a_b" in archive 2 shows that
    // this archive came from the third recording and not from one of "a b".
    QCOMPARE(ParquetProbe(QDir(archiveFolder()).filePath("a_b-2.parquet"))
                 .rows("SELECT decode(value) FROM parquet_kv_metadata(%1) WHERE decode(key) = 'tm_interface'"),
             (QList<QStringList> {{"a_b"}}));
}

// DuckDB compares column names without regard to case, so these four names would clash as they
// are. Temp stays, temp becomes temp~2, TEMP finds ~2 taken and becomes TEMP~3, and the recorded
// temp~2 now clashes with the renamed one and becomes temp~2~2.
void TestArchiveBuilder::caseInsensitiveDuplicateColumnsAreMadeUnique()
{
    RecordingFixture fixture;
    fixture.columns = {"Temp", "temp", "TEMP", "temp~2"};
    const QString tdmx = writeRecording("Demo-000.tdmx", fixture);

    ArchiveBuilder builder;
    const ArchiveResult result = builder.convertRecording(tdmx, m_dir->path());
    QVERIFY2(result.ok, qPrintable(result.error));
    ParquetProbe probe(result.parquetPath);
    QCOMPARE(probe.rows("SELECT column_name FROM (DESCRIBE SELECT * FROM read_parquet(%1))"),
             (QList<QStringList> {{"time"}, {"Demo::Temp"}, {"Demo::temp~2"}, {"Demo::TEMP~3"}, {"Demo::temp~2~2"}}));
    // The original names stay in the column list of the metadata.
    const QList<QStringList> meta =
        probe.rows("SELECT decode(value) FROM parquet_kv_metadata(%1) WHERE decode(key) = 'tm_columns'");
    QCOMPARE(meta.size(), 1);
    QStringList names;
    QStringList parquetNames;
    for (const QJsonValue &column : QJsonDocument::fromJson(meta.at(0).at(0).toUtf8()).array()) {
        names << column.toObject().value("name").toString();
        parquetNames << column.toObject().value("column").toString();
    }
    QCOMPARE(names, fixture.columns);
    // Each entry names its Parquet column, so that a renamed one keeps its unit and interface.
    QCOMPARE(parquetNames, (QStringList {"Demo::Temp", "Demo::temp~2", "Demo::TEMP~3", "Demo::temp~2~2"}));
}

// These are failures that lie in the recording itself, so trying again cannot help and the sidecar
// must say so.
void TestArchiveBuilder::permanentFailures_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("error");
    QTest::addRow("empty recording") << "no rows" << "no samples to archive";
    QTest::addRow("blocks of another width") << "other width" << "no samples to archive";
    QTest::addRow("damaged header") << "header" << "";
    QTest::addRow("run id climbing out") << "run id" << "the run id \"../../escape\" of the recording is not a UUID";
    QTest::addRow("run id with braces") << "braced run id" << "";
    QTest::addRow("schema epoch record") << "epoch"
                                         << "file contains a SchemaEpoch record; per-epoch archiving is not implemented yet";
}

void TestArchiveBuilder::permanentFailures()
{
    QFETCH(QString, damage);
    QFETCH(QString, error);
    RecordingFixture fixture;
    if (damage == "no rows")
        fixture.rows = 0;
    // Only the id inside the recording changes; the file still lies in the ordinary run folder.
    // This covers an id from file content that would lead out of the archive if it were used as a
    // folder name.
    if (damage == "run id")
        fixture.runId = "../../escape";
    if (damage == "braced run id")
        fixture.runId = "{0b6a3c1e-2f4d-4e5a-9b7c-1d2e3f405162}";
    QDir().mkpath(runFolder());
    const QString tdmx = QDir(runFolder()).filePath("Demo-000.tdmx");
    if (damage == "other width")
        fixture.rows = 0;
    QVERIFY(fixture.write(tdmx));
    if (damage == "other width" || damage == "epoch") {
        // For the schema epoch case the payload is eight zero bytes; the other case builds its own
        // below.
        QByteArray payload(8, '\0');
        if (damage == "other width") {
            // One row of one column in a two-column recording.
            payload.clear();
            // The block comes to 4 + 4 + 8 + 8 = 24 bytes: two 32-bit counts of 1, then one 64-bit
            // time and one 64-bit value. It is well formed in itself, so it is refused for its
            // width and not for being cut short.
            Log::TdmxFormat::appendLittleEndian<quint32>(payload, 1);
            Log::TdmxFormat::appendLittleEndian<quint32>(payload, 1);
            Log::TdmxFormat::appendLittleEndian<qint64>(payload, 5);
            Log::TdmxFormat::appendLittleEndian<quint64>(payload, 0);
        }
        QFile file(tdmx);
        QVERIFY(file.open(QIODevice::Append));
        RecordingFixture::appendRecord(file, damage == "epoch" ? Log::TdmxFormat::SchemaEpoch : Log::TdmxFormat::DataBlock,
                                       damage == "epoch" ? 1 : 0, payload);
    }
    if (damage == "header") {
        QFile file(tdmx);
        // Opening for reading and writing keeps the rest of the file. Opening for writing only
        // would empty it and test a different kind of damage.
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(0);
        file.write("XXXX");
    }

    ArchiveBuilder builder;
    QSignalSpy failed(&builder, &ArchiveBuilder::failed);
    // The expected warning has to be announced before the batch runs. Qt Test also fails the test
    // if the warning never comes, so this line checks the logging too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ArchiveBuilder: .* failed: "));
    builder.buildPending(runFolder(), m_dir->path());
    QCOMPARE(failed.count(), 1);
    // The text is compared only where the data row gives one. The sidecar and the signal must
    // carry the same reason in either case.
    if (!error.isEmpty())
        QCOMPARE(failed.at(0).at(1).toString(), error);
    const QJsonObject sidecar = readJson(ArchiveBuilder::failedSidecarPath(tdmx));
    QCOMPARE(sidecar.value("permanent").toBool(), true);
    QCOMPARE(sidecar.value("reason").toString(), failed.at(0).at(1).toString());
    QVERIFY(sidecar.value("at").toString().endsWith('Z'));
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(tdmx)));
    QCOMPARE(leftovers(m_dir->path()), QStringList());
    // Nothing is made outside the run's own archive folder.
    QVERIFY(!QFileInfo::exists(QDir(m_dir->path()).filePath("escape")));
    // The converter may or may not have made the run's archive folder before it failed, so both
    // outcomes are accepted; a folder of another name is not.
    const QStringList archiveContent = QDir(QDir(m_dir->path()).filePath("archive")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(archiveContent.isEmpty() || archiveContent == QStringList {fixture.runId}, qPrintable(archiveContent.join(',')));
    QVERIFY(QDir(archiveFolder()).entryList(QDir::Files).isEmpty());
}

// A batch takes the .done sidecar, not the Parquet file, as the sign that a recording is finished.
// Failing to write it therefore counts as a failure even though the archive is in place, and not
// as a permanent one, since the recording is not at fault.
void TestArchiveBuilder::failedDoneSidecarIsNotSuccess()
{
    const QString tdmx = writeRecording("Demo-000.tdmx", m_fixture);
    // A folder in the sidecar's place makes the write fail.
    QVERIFY(QDir().mkpath(ArchiveBuilder::doneSidecarPath(tdmx)));

    ArchiveBuilder builder;
    const ArchiveResult result = builder.convertRecording(tdmx, m_dir->path());
    QVERIFY(!result.ok);
    QVERIFY(!result.permanent);
    QVERIFY2(result.error.startsWith("archived, but could not write the .done sidecar: "), qPrintable(result.error));
    QVERIFY(QFileInfo::exists(QDir(archiveFolder()).filePath("Demo-0.parquet")));
}

// convertRecording() works on the file it is given even when a .done sidecar exists; passing over
// finished recordings is the business of buildPending(). The 42 rows show that the new content
// replaced the old archive and was not added to it.
void TestArchiveBuilder::secondConversionReplacesArchive()
{
    const QString tdmx = writeRecording("Demo-000.tdmx", m_fixture);
    ArchiveBuilder builder;
    QVERIFY(builder.convertRecording(tdmx, m_dir->path()).ok);
    RecordingFixture longer = m_fixture;
    longer.rows = 42;
    QVERIFY(longer.write(tdmx));
    const ArchiveResult result = builder.convertRecording(tdmx, m_dir->path());
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(ParquetProbe(result.parquetPath).rows("SELECT count(*) FROM read_parquet(%1)"), (QList<QStringList> {{"42"}}));
}

// The expected sizes fit 120 seconds of rows at the mean rate, held between 2048 and 122880. For
// 100001 rows over 100 s there are 100000 steps, or 1000 a second, which gives 120000. For 36000
// rows over an hour the rate is 10 a second and the result of 1200 is raised to 2048.
void TestArchiveBuilder::rowGroupSize_data()
{
    QTest::addColumn<quint64>("rows");
    QTest::addColumn<qint64>("spanUs");
    QTest::addColumn<qint64>("size");
    QTest::addRow("million rows over 1000 s") << quint64(1'000'000) << qint64(1'000'000'000) << qint64(120000);
    QTest::addRow("1 kHz over 100 s") << quint64(100'001) << qint64(100'000'000) << qint64(120000);
    QTest::addRow("slow, below the floor") << quint64(36'000) << qint64(3'600'000'000) << qint64(2048);
    // Two rows 1 us apart mean a million rows a second, so the size is cut to the upper limit.
    QTest::addRow("two rows 1 us apart") << quint64(2) << qint64(1) << qint64(122880);
    // With a span of zero there is no rate to work out, and the lower limit is used whatever the
    // row count.
    QTest::addRow("one row") << quint64(1) << qint64(0) << qint64(2048);
    QTest::addRow("all rows at one time") << quint64(500) << qint64(0) << qint64(2048);
}

void TestArchiveBuilder::rowGroupSize()
{
    QFETCH(quint64, rows);
    QFETCH(qint64, spanUs);
    QFETCH(qint64, size);
    QCOMPARE(ArchiveBuilder::rowGroupSize(rows, spanUs), size);
}

// Runs three batches over the same files with one builder, so the outcome of one is the starting
// point of the next. Only the sidecars on disk separate finished, retryable and hopeless
// recordings.
void TestArchiveBuilder::batchSkipsDoneAndPermanentFailures()
{
    const QString good = writeRecording("Good-000.tdmx", m_fixture);
    RecordingFixture empty = m_fixture;
    empty.rows = 0;
    const QString bad = writeRecording("Empty-000.tdmx", empty);
    // An earlier non-permanent failure is retried, and its sidecar goes with success.
    const QString retried = writeRecording("Retried-000.tdmx", m_fixture);
    QFile stale(ArchiveBuilder::failedSidecarPath(retried));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write(R"({"reason":"disk full","permanent":false,"at":"2026-01-01T00:00:00Z"})");
    stale.close();
    // A deeper folder is walked too.
    QDir().mkpath(runFolder() + "/deeper/still");
    const QString deep = runFolder() + "/deeper/still/Deep-000.tdmx";
    QVERIFY(m_fixture.write(deep));

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    QSignalSpy failed(&builder, &ArchiveBuilder::failed);
    QSignalSpy finished(&builder, &ArchiveBuilder::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ArchiveBuilder: .*Empty-000.tdmx.* failed: "));
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    // The three are Good, Retried and Deep; Empty is the one failure.
    QCOMPARE(archived.count(), 3);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), bad);
    QCOMPARE(finished.count(), 1);
    QVERIFY(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(good)));
    QVERIFY(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(deep)));
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::failedSidecarPath(retried)));
    QVERIFY(ArchiveBuilder::isPermanentFailure(bad));

    // The second batch finds nothing to do: done files and permanent failures are skipped.
    archived.clear();
    failed.clear();
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(archived.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(finished.count(), 2);

    // A retry that the user asks for takes up permanent failures again, but never done files.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ArchiveBuilder: .*Empty-000.tdmx.* failed: "));
    // The last argument asks for permanent failures to be tried again. Empty still has no rows and
    // fails a second time, which is why its warning is announced once more.
    builder.buildPending(runFolder(), m_dir->path(), {}, true);
    QCOMPARE(archived.count(), 0);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 3);
}

// Recordings are kept out of a batch in two ways: a single file through the list passed to
// buildPending(), and a whole folder through markActive(). Both are passed over without a failure,
// and the batch still reports its end.
void TestArchiveBuilder::batchSkipsOpenAndActiveRecordings()
{
    const QString open = writeRecording("Open-000.tdmx", m_fixture);
    const QString other = Log::runDirectory(m_dir->path(), "11111111-2222-3333-4444-555555555555");
    QDir().mkpath(other);
    const QString active = other + "/Active-000.tdmx";
    QVERIFY(m_fixture.write(active));

    ArchiveBuilder builder;
    builder.markActive(other);
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    QSignalSpy finished(&builder, &ArchiveBuilder::finished);
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path(), {open});
    QCOMPARE(archived.count(), 0);
    QCOMPARE(finished.count(), 1);

    // The folder was marked without a trailing slash and is released with one, so the release must
    // find the same entry.
    builder.releaseActive(other + "/");
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(archived.count(), 2);

    // A folder without recordings (or no folder at all) gives only the end of the batch.
    builder.buildPending(QDir(m_dir->path()).filePath("nothing-here"), m_dir->path());
    QCOMPARE(archived.count(), 2);
    QCOMPARE(finished.count(), 3);
}

// The mark is compared as cleaned text: sessions/./other/../run becomes sessions/run. Case
// matters, and marking a parent folder does not cover the runs below it.
void TestArchiveBuilder::activeFolderKeyIsCleaned_data()
{
    QTest::addColumn<QString>("marked");
    QTest::addColumn<bool>("active");
    QTest::addRow("plain") << "sessions/run" << true;
    QTest::addRow("trailing slash") << "sessions/run/" << true;
    QTest::addRow("dot parts") << "sessions/./other/../run" << true;
    QTest::addRow("parent folder") << "sessions" << false;
    QTest::addRow("other case") << "sessions/RUN" << false;
}

void TestArchiveBuilder::activeFolderKeyIsCleaned()
{
    QFETCH(QString, marked);
    QFETCH(bool, active);
    ArchiveBuilder builder;
    builder.markActive(QDir(m_dir->path()).filePath(marked));
    // The path that is looked up has a dot part as well, so it needs the same cleaning as the
    // mark. None of these folders exist in this test, so the answer cannot depend on the file
    // system resolving them.
    QCOMPARE(builder.isInActiveFolder(m_dir->path() + "/sessions/run/./Demo-000.tdmx"), active);
    builder.releaseActive(QDir(m_dir->path()).filePath(marked));
    QVERIFY(!builder.isInActiveFolder(m_dir->path() + "/sessions/run/Demo-000.tdmx"));
}

void TestArchiveBuilder::convertedFolderIsNotHeld_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addRow("a folder that may be written") << false;
    QTest::addRow("a folder that may only be read") << true;
}

// A run folder whose recordings all have their archive is not held by a batch: that would write
// into it at every start, and fail, to be told, in a copy of recordings that may only be read.
void TestArchiveBuilder::convertedFolderIsNotHeld()
{
    QFETCH(bool, readOnly);
    const QString converted = writeRecording("Demo-000.tdmx", m_fixture);
    // The sidecar is written by hand and no archive exists, which shows that the sidecar alone
    // makes the batch pass over the recording.
    QFile done(ArchiveBuilder::doneSidecarPath(converted));
    QVERIFY(done.open(QIODevice::WriteOnly) && done.write(R"({"rows":0})") > 0);
    done.close();
    if (readOnly) {
        // Linux lets a privileged process write regardless of permission bits, so without this
        // step a run as root would not meet a read-only folder at all.
        QVERIFY(dropPermissionOverride());
        QVERIFY(QFile::setPermissions(runFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // The guard also runs when a check returns early. The folder must be writable again, or the
    // temporary root could not be emptied afterwards.
    const auto writable = qScopeGuard([this] {
        QFile::setPermissions(runFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // The watch does not block, so reading it with no events waiting fails at once with EAGAIN
    // instead of hanging the test.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // The watch starts after the recording and its sidecar are written, so it sees only what the
    // batch does. It also catches a file that is made and removed again, which a look at the
    // folder afterwards would miss.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(runFolder()).constData(), IN_CREATE | IN_DELETE) >= 0);

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    QSignalSpy failed(&builder, &ArchiveBuilder::failed);
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(archived.count(), 0);
    QCOMPARE(failed.count(), 0);
    // The buffer is read as inotify_event records and therefore needs their alignment.
    alignas(inotify_event) char events[4096];
    const ssize_t length = ::read(watch, events, sizeof events);
    // No events is the passing case. On failure the message names the entry that was first created
    // or deleted.
    QVERIFY2(length < 0 && errno == EAGAIN,
             length > 0 ? reinterpret_cast<const inotify_event *>(events)->name : "the watch could not be read");
}

// Another copy's conversion of a recording ends, and lets go of its folder, after the batch found
// no archive of it but before the batch holds the folder: the batch looks again under its hold
// and leaves the archive made.
void TestArchiveBuilder::conversionEndedBeforeTheHoldIsNotMadeAgain()
{
    const QString recording = writeRecording("Demo-000.tdmx", m_fixture);
    const QByteArray theirs = R"({"parquet":"theirs","rows":1})";
    // The batch has already listed the recording as unconverted when it asks for the lock. Writing
    // the sidecar at that point stands for the other process finishing in between.
    beforeNextLock = [&] {
        QFile done(ArchiveBuilder::doneSidecarPath(recording));
        if (done.open(QIODevice::WriteOnly))
            done.write(theirs);
    };
    // The hook refers to local variables of this test. If no lock was taken it would still be set,
    // and a lock in a later test would call it after those are gone.
    const auto noneLeft = qScopeGuard([] { beforeNextLock = nullptr; });

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    // The wrapper empties the hook when it uses it, so a hook that is still set means the case was
    // never reached and the checks below would prove nothing.
    QVERIFY2(!beforeNextLock, "the batch took no lock");
    QCOMPARE(archived.count(), 0);
    QFile done(ArchiveBuilder::doneSidecarPath(recording));
    QVERIFY(done.open(QIODevice::ReadOnly));
    // The text differs from what the converter writes, so an archive made again would show as
    // changed content.
    QCOMPARE(done.readAll(), theirs);
}

// The system's error text serves both as the expected end of the message and as the choice of how
// the folder is spoiled. A read-only folder gives EACCES when the mark is created; a folder in the
// mark's place gives EISDIR when it is opened for writing.
void TestArchiveBuilder::folderThatCannotBeHeldIsToldOnce_data()
{
    QTest::addColumn<QString>("why");
    QTest::addRow("a folder that may only be read") << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::addRow("a folder where its mark is") << QString::fromLocal8Bit(std::strerror(EISDIR));
}

// A run folder that cannot be held for a reason of its own (rather than because someone else holds
// it) leaves its recordings unconverted, and the user is told why, once for the folder.
void TestArchiveBuilder::folderThatCannotBeHeldIsToldOnce()
{
    QFETCH(QString, why);
    const QString first = writeRecording("Demo-000.tdmx", m_fixture);
    const QString second = writeRecording("Other-000.tdmx", m_fixture);
    if (why == QString::fromLocal8Bit(std::strerror(EISDIR))) {
        QVERIFY(QDir(runFolder()).mkdir(".recording"));
    } else {
        QVERIFY(dropPermissionOverride());
        QVERIFY(QFile::setPermissions(runFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const auto writable = qScopeGuard([this] {
        QFile::setPermissions(runFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // Held by someone else, a folder is theirs and nothing is told.
    const QString otherRun = QStringLiteral("11111111-2222-3333-4444-555555555555");
    RecordingFixture ofOther = m_fixture;
    ofOther.runId = otherRun;
    QVERIFY(QDir().mkpath(Log::runDirectory(m_dir->path(), otherRun)));
    QVERIFY(ofOther.write(Log::runDirectory(m_dir->path(), otherRun) + "/Demo-000.tdmx"));
    // A flock() lock belongs to the open file and not to the process, so this holder shuts out the
    // builder even though both run in the same process.
    const Log::RunFolderLock otherHolder(Log::runDirectory(m_dir->path(), otherRun));
    QVERIFY(otherHolder.isHeld());

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    QSignalSpy failed(&builder, &ArchiveBuilder::failed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ArchiveBuilder: .* failed: "));
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(archived.count(), 0);
    // Three recordings stay unconverted, but only one failure is told: the two in the spoiled
    // folder share it, and the held folder gives none.
    QCOMPARE(failed.count(), 1);
    // Which of the two recordings the failure names depends on the order of the walk, so either is
    // accepted.
    QVERIFY(QStringList({first, second}).contains(failed.at(0).at(0).toString()));
    const QString reason = failed.at(0).at(1).toString();
    QVERIFY2(reason.contains(runFolder()) && reason.endsWith(why), qPrintable(reason));
    for (const QString &path : {first, second})
        QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(path)));
}

// Clearing goes by the full name pattern of the converter's temporary files and by the folder,
// which must be that of a run. Files that merely look similar, and those of a run someone holds,
// have to stay.
void TestArchiveBuilder::leftoversOfConverterAreRemovedOnly()
{
    const QString run = archiveFolder();
    const QString otherFolder = QDir(m_dir->path()).filePath("archive/not-a-run");
    // The recordings folder of this run is not created, so its leftovers must go even though there
    // is nothing to convert.
    QVERIFY(QDir().mkpath(run + "/Demo-0.parquet.spill/deeper"));
    QVERIFY(QDir().mkpath(otherFolder));
    const QStringList removed {run + "/Demo-0.parquet.partial", run + "/Demo-0.parquet.staging.duckdb",
                               run + "/Demo-0.parquet.staging.duckdb.wal", run + "/Demo-0.parquet.spill/deeper/x.tmp"};
    // notes.partial and own.duckdb share only part of an ending with the converter's files, and
    // the last entry has a matching name in a folder that is not named by a run id.
    const QStringList kept {run + "/Demo-1.parquet", run + "/notes.partial", run + "/tmp_mine.parquet",
                            run + "/own.duckdb", otherFolder + "/Demo-0.parquet.partial"};
    // Those of a run whose recordings someone holds may belong to a conversion running elsewhere.
    const QString heldRunId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString heldArchive = ArchiveBuilder::archiveDirForRun(m_dir->path(), heldRunId);
    QVERIFY(QDir().mkpath(heldArchive));
    QVERIFY(QDir().mkpath(Log::runDirectory(m_dir->path(), heldRunId)));
    const QStringList ofAHeldRun {heldArchive + "/Demo-0.parquet.partial", heldArchive + "/Demo-0.parquet.staging.duckdb"};
    // The lock is held through a pointer so that it can be let go in the middle of the test while
    // the builder stays.
    auto hold = std::make_unique<Log::RunFolderLock>(Log::runDirectory(m_dir->path(), heldRunId));
    QVERIFY(hold->isHeld());
    for (const QString &path : removed + kept + ofAHeldRun) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    }

    ArchiveBuilder builder;
    QSignalSpy finished(&builder, &ArchiveBuilder::finished);
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(finished.count(), 1);
    for (const QString &path : removed)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!QFileInfo::exists(run + "/Demo-0.parquet.spill"));
    for (const QString &path : kept + ofAHeldRun)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    // Once nobody holds the run, the same files count as abandoned and the next batch removes
    // them.
    hold.reset();
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    for (const QString &path : ofAHeldRun)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
}

// A run folder whose mark a copy killed as it recorded left open to others, and whose lock a process
// of another user has taken since: no copy of the program holds the recordings, and they are converted.
void TestArchiveBuilder::recordingWhoseMarkAnotherUserHoldsIsConverted()
{
    if (!AnotherUser::available())
        QSKIP(AnotherUser::Unavailable);
    const QString tdmx = writeRecording("Demo-000.tdmx", m_fixture);
    const QString mark = QDir(runFolder()).filePath(".recording");
    QFile left(mark);
    QVERIFY(left.open(QIODevice::WriteOnly));
    // Others get read access only. That is enough for the other user, since flock() needs an open
    // file but no right to write to it.
    QVERIFY(left.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                | QFileDevice::ReadOther));
    left.close();
    // A temporary root is made for its owner alone, so the other user could not reach the mark
    // without being let in.
    QVERIFY(AnotherUser::letEnter(runFolder()));
    QProcess other;
    // Declared after the process object, so it runs before that is destroyed: it closes the peer's
    // input and waits for it to end, and no peer outlives the test.
    const auto stop = qScopeGuard([&other] {
        other.closeWriteChannel();
        other.waitForFinished(60000);
    });
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AnotherUser::start(other, QStringLiteral(TANDEMIX_PEER_PROCESS), {QStringLiteral("lock"), mark}, m_dir->path());
    // Waiting ends as well when the peer stops early, so a peer that cannot start does not cost
    // the full minute.
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine() || other.state() == QProcess::NotRunning; }, 60000));
    // The batch must not begin before the lock is really taken; the peer reports that with this
    // line.
    QCOMPARE(other.readLine().trimmed(), QByteArray("held"));

    ArchiveBuilder builder;
    QSignalSpy archived(&builder, &ArchiveBuilder::archived);
    builder.buildPending(QDir(m_dir->path()).filePath("sessions"), m_dir->path());
    QCOMPARE(archived.count(), 1);
    QVERIFY(QFileInfo::exists(ArchiveBuilder::doneSidecarPath(tdmx)));
}

// A stop must leave the disk as if the conversion had never begun: no temporary files, no archive
// and neither kind of sidecar. The recording then counts as pending again and not as failed.
void TestArchiveBuilder::stopInterruptsRunningConversion()
{
    // Large enough that the conversion is still busy when the stop arrives.
    RecordingFixture big = m_fixture;
    big.columns.clear();
    for (int c = 0; c < 64; ++c)
        big.columns << QStringLiteral("s%1").arg(c);
    // With 64 columns this makes 25.6 million values, in 98 blocks of up to 4096 rows.
    big.rows = 400'000;
    big.rowsPerBlock = 4096;
    const QString tdmx = writeRecording("Big-000.tdmx", big);

    ArchiveBuilder builder;
    ArchiveResult result;
    // The conversion blocks its caller, so it runs on a second thread while this one asks for the
    // stop. requestStop() is thus called while convertRecording() is at work on the same builder.
    QThread *worker = QThread::create([&] { result = builder.convertRecording(tdmx, m_dir->path()); });
    worker->start();
    const QString staging = QDir(archiveFolder()).filePath("Big-0.parquet.staging.duckdb");
    // The staging database on disk shows that the conversion is under way. The second condition
    // ends the wait if the worker is done sooner, and the check for an interrupted result then
    // fails.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(staging) || worker->isFinished(), 60000);
    builder.requestStop();
    // The result may be read only after the worker has ended, since that thread writes to it.
    QVERIFY(worker->wait(60000));
    delete worker;

    QVERIFY(result.interrupted);
    QVERIFY(!result.ok);
    QCOMPARE(leftovers(m_dir->path()), QStringList());
    QVERIFY(!QFileInfo::exists(QDir(archiveFolder()).filePath("Big-0.parquet")));
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(tdmx)));
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::failedSidecarPath(tdmx)));

    // A stopped builder takes no new work; the next one (next start) converts the file.
    QSignalSpy finished(&builder, &ArchiveBuilder::finished);
    // The stop stays in force for this builder. The batch still reports its end, so whoever waits
    // for finished is not left hanging.
    builder.buildPending(runFolder(), m_dir->path());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFileInfo::exists(ArchiveBuilder::doneSidecarPath(tdmx)));
    ArchiveBuilder next;
    QSignalSpy archived(&next, &ArchiveBuilder::archived);
    next.buildPending(runFolder(), m_dir->path());
    QCOMPARE(archived.count(), 1);
    QCOMPARE(archived.at(0).at(2).toULongLong(), quint64(big.rows));
}

// Makes a main function with a QCoreApplication, so the tests run without a display. The include
// after it is needed because a class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestArchiveBuilder)
#include "tst_archivebuilder.moc"
