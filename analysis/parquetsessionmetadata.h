#pragma once

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What opening a set of Parquet files found, sent from the query thread to the source in one piece.
struct ParquetSessionMetadata
{
    qint64 rangeStartUs = 0;
    qint64 rangeEndUs = 0;
    QStringList signalNames;
    QVariantList gaps;
    QVariantList segments;
    QVariantMap globalStats;
    qint64 totalRows = 0;
    qint64 rowGroupCount = 0;
    qint64 fileCount = 0;
    qint64 medianIntervalUs = 0;
    QVariantMap signalUnits;
    QVariantList interfaces;
    /// One line per file of the set that could not be read: its name, ": " and the reason in words.
    QStringList unreadableFiles;
};
Q_DECLARE_METATYPE(ParquetSessionMetadata)

// An overview envelope: minima and maxima at the same x values (in the cache: at the same times).
struct OverviewEntry
{
    QList<QPointF> lower;
    QList<QPointF> upper;
};
