#pragma once

#include "parquetfileset.h"

#include <functional>
#include <optional>

class ParquetConnection;

// Opens a set of Parquet files from their footers alone: screens out the files that cannot be read
// (each listed with its reason in words), then reads the schema, the row-group statistics of the
// time column, the key-value metadata (interfaces, units) and the per-file columns, and derives the
// interfaces with their gap thresholds. It never scans the data, which is why a set without time
// statistics is refused.
class ParquetFooterReader
{
public:
    ParquetFooterReader(ParquetConnection &connection, ParquetFileSet &set);

    /// Told how far the reading has come, from 0 to 1, between its steps.
    void setProgress(std::function<void(double)> progress) { m_progress = std::move(progress); }

    /// Fills the set from the files; the reason when it cannot be opened, else nothing. Gaps and
    /// summaries are not looked for here.
    std::optional<QString> read(const QStringList &files);

    /// Why a file cannot be part of the set, told in words, or nothing (size and magic bytes only).
    static std::optional<QString> unreadableFileReason(const QString &path);

private:
    struct RowGroupInfo
    {
        qint64 t0Us = 0;
        qint64 t1Us = 0;
        qint64 numRows = 0;
        QString fileName;
    };
    struct FileColumn
    {
        QString file;
        QString name;
        /// Its Parquet type holds time stamps.
        bool holdsTimes = false;
    };

    /// Keeps in the set the files whose footers can be read and lists the others with a reason.
    std::optional<QString> screenFiles(const QStringList &files);
    /// Leaves out, each with its reason, the files that cannot join the others: without the time
    /// column, or with a column named like another file's but for letter case.
    std::optional<QString> screenSchemas(QList<FileColumn> &columns);
    std::optional<QString> readSchema();
    std::optional<QString> readRowGroups(QList<RowGroupInfo> &rowGroups);
    void readKeyValueMetadata();
    void readPerFileColumns(QList<FileColumn> &columns);
    void buildInterfaceGroups(const QList<RowGroupInfo> &rowGroups, const QList<FileColumn> &columns);
    void readGlobalStatistics();

    void reportProgress(double done) const
    {
        if (m_progress)
            m_progress(done);
    }

    ParquetConnection &m_connection;
    ParquetFileSet &m_set;
    std::function<void(double)> m_progress;
    /// Extremes and number of the values of every column but the time, from the row groups'
    /// statistics (readRowGroups).
    double m_valueMin = 0.0;
    double m_valueMax = 0.0;
    qint64 m_valueCount = 0;
};
