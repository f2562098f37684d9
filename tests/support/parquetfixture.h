#pragma once

// Writes Parquet files with DuckDB's COPY, as the archive converter does (ZSTD, key-value metadata).

#include "log/duckdbhandles.h"

#include <QDir>
#include <QString>

class ParquetWriter
{
public:
    ParquetWriter()
    {
        m_database.open(QString());
        m_connection.connect(m_database);
    }

    /// COPY (select) TO path; kvMetadata is the text inside KV_METADATA { }, empty for none.
    bool write(const QString &path, const QString &select, const QString &kvMetadata = QString(),
               qint64 rowGroupSize = 122880)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString options = QStringLiteral("FORMAT PARQUET, COMPRESSION ZSTD, ROW_GROUP_SIZE %1").arg(rowGroupSize);
        if (!kvMetadata.isEmpty())
            options += QStringLiteral(", KV_METADATA { %1 }").arg(kvMetadata);
        return run(QStringLiteral("COPY (%1) TO %2 (%3)").arg(select, Log::sqlLiteral(path), options));
    }

    bool run(const QString &sql)
    {
        Log::DuckDbResult result;
        if (!result.run(m_connection.handle(), sql)) {
            qWarning().noquote() << "fixture statement failed:" << result.errorText() << sql;
            return false;
        }
        return true;
    }

    /// Key-value metadata of an archive file of interface `name` with the given tm_columns JSON.
    static QString archiveMetadata(const QString &name, const QString &columnsJson = QStringLiteral("[]"))
    {
        return QStringLiteral("tm_interface: %1, tm_columns: %2").arg(Log::sqlLiteral(name), Log::sqlLiteral(columnsJson));
    }

private:
    Log::DuckDbDatabase m_database;
    Log::DuckDbConnection m_connection;
};
