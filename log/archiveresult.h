#pragma once

#include <QString>
#include <QtGlobal>

namespace Log {

/// The outcome of converting one recording into its Parquet archive.
struct ArchiveResult
{
    /// True only once the Parquet file has its final name and the ".done" sidecar is written (beside
    /// the recording or, where its folder cannot be written, kept in the archive folder).
    bool ok = false;
    /// Why the conversion failed; empty on success.
    QString error;
    /// Final path of the Parquet file; set only on success.
    QString parquetPath;
    /// Rows appended to the staging table.
    quint64 rows = 0;
    /// Rows left out because their time lies outside what the archive's timestamp can hold.
    quint64 skippedRows = 0;
    /// Time (wall microseconds) of the first and of the last row appended, in file order.
    qint64 firstTUs = 0;
    qint64 lastTUs = 0;
    /// The recording had no end marker or damaged stretches were skipped while reading it.
    bool recovered = false;
    /// Retrying the same file cannot succeed.
    bool permanent = false;
    /// On success: what could not be done beside the recording, and what was done instead (its
    /// folder cannot be written, so the ".done" sidecar is kept in the archive folder).
    QString note;
    /// The conversion was stopped on request (program exit); it left nothing behind and is taken
    /// up again by the next batch.
    bool interrupted = false;
};

} // namespace Log
