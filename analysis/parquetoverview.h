#pragma once

#include "parquetsessionmetadata.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ParquetBucketQuery;
class ParquetConnection;
struct BucketRow;
struct ParquetFileSet;

// The overview envelopes of an opened Parquet set: per signal a lower and an upper line over a
// range, from the row-group statistics of the footers wherever the row groups are dense enough for
// the buckets asked for, else from the bucket query. Envelopes are cached per signal, range and
// bucket count in microseconds after the range start, so one entry serves every origin and unit.
class ParquetOverview
{
public:
    ParquetOverview(ParquetConnection &connection, const ParquetFileSet &set, ParquetBucketQuery &buckets);

    void clear() { m_cache.clear(); }
    /// The answer to an overview request (series and statistics maps of the data-source contract);
    /// false when a statement failed (error filled) or the request ended silently (error empty).
    bool answer(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int buckets, qint64 originUs,
                double unitUs, QVariantMap &series, QVariantMap &stats, QString &error);

    /// The overview cache keeps times, not x values: one entry serves every origin and unit.
    static QString cacheKey(const QString &name, qint64 t0Us, qint64 t1Us, int maxPoints);

private:
    bool queryStatisticsEnvelopes(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us,
                                  QList<OverviewEntry> &entries, QStringList &fallback, QString &error);
    static void appendBucket(OverviewEntry &entry, const BucketRow &row, int buckets, qint64 gapThresholdUs, double width,
                             qint64 &previousBucket, qint64 &lastTimeUs);

    ParquetConnection &m_connection;
    const ParquetFileSet &m_set;
    ParquetBucketQuery &m_buckets;
    QHash<QString, OverviewEntry> m_cache;
};
