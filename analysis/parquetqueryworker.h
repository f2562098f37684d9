#pragma once

#include "parquetbuckets.h"
#include "parquetconnection.h"
#include "parquetevents.h"
#include "parquetfileset.h"
#include "parquetoverview.h"
#include "parquetsessionmetadata.h"
#include "parquetsummaries.h"

#include <QObject>

#include <atomic>
#include <functional>

// Runs every DuckDB statement of one ParquetLogSource on that source's query thread: the opening of
// a file set from its footers, the window, overview and event queries, and the building of missing
// summaries in between. Requests arrive as queued slot calls and leave as signals; the GUI thread
// reaches it directly only through cancelRequest() and requestStop(). The work itself is done by
// the parts it owns: the connection, the footer reader and gap finder at open, the summaries, the
// bucket query, the overview and the event search.
class ParquetQueryWorker : public QObject
{
    Q_OBJECT

public:
    explicit ParquetQueryWorker(std::atomic_bool *stopFlag);
    ~ParquetQueryWorker() override;

    /// Marks the request cancelled and interrupts its statement when it is running (any thread).
    void cancelRequest(quint64 requestId) { m_connection.cancelRequest(requestId); }
    /// Sets the stop flag and interrupts whatever statement runs; no statement starts after it (any thread).
    void requestStop() { m_connection.requestStop(); }
    /// Ends the first `count` opens asked of this worker, the one running included (any thread).
    void cancelOpens(quint64 count) { m_connection.cancelOpensUpTo(count); }
    /// The files of which this worker's DuckDB database keeps read contents in memory, sorted; empty
    /// while it has no database. Opening another set of files starts a new database, so only the
    /// files of the set last opened can be listed. Query thread only.
    QStringList cachedFiles() { return m_connection.cachedFiles(); }

    /// The reason an open that was cancelled fails with.
    static QString openCancelledText();

public slots:
    void doOpen(const QStringList &files);
    void doWindow(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                  qint64 originUs, qint64 unitUs);
    void doOverview(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                    qint64 originUs, qint64 unitUs);
    void doEvents(quint64 requestId, const QVariantMap &query, qint64 t0Us, qint64 t1Us);
    /// Builds the summary of the next file of the set that lacks a usable one and writes it to the
    /// cache; one file per call, each call queues the next, so requests are answered in between.
    void buildWantedSummaries();

signals:
    void eventsSucceeded(quint64 requestId, const QVariantList &events, const QVariantMap &summary);
    void eventsFailedInWorker(quint64 requestId, const QString &reason);
    void openSucceeded(const ParquetSessionMetadata &metadata);
    void openFailed(const QString &reason);
    /// How far the open that runs has come, from 0 to 1.
    void openProgress(double done);
    void windowSucceeded(quint64 requestId, const QVariantMap &series, const QVariantMap &stats);
    void windowFailed(quint64 requestId, const QString &reason);
    /// Files failed while a request read them and were left out of the set: the set's record as it
    /// is now (unreadable files, signals, range and gaps).
    void filesLeftOut(const ParquetSessionMetadata &metadata);

private:
    std::optional<QString> openFileSet(const QStringList &files);
    /// False, with the failure emitted, when the set is not open or a name is no signal of it.
    bool checkNames(quint64 requestId, const QStringList &names);
    /// True when a window or overview request needs no statement: dropped as cancelled, refused
    /// (see checkNames), or answered empty at once because nothing was asked.
    bool settledWithoutQuery(quint64 requestId, const QStringList &names, bool nothingAsked);
    /// Queues the building of summaries that a request found missing or damaged.
    void buildSummariesLater();
    /// Leaves the file that DuckDB names in the error out of the set, with its reason; false when
    /// it names no file of the set.
    bool leaveOutFailingFile(const QString &error);
    /// Leaves a file out of the set, finds the gaps of the files left and reports the set as it is.
    void leaveOut(const QString &file, const QString &reason);
    /// Runs a request's statements (attempt) until they answer: a file that DuckDB names as failing,
    /// or else the file that fails them on its own, is left out of the set each time, and the
    /// request is answered again from the others. False with the reason in error when it failed for
    /// another reason or no file is left, and with an empty error when it ended silently.
    bool answerLeavingOutFailingFiles(const std::function<bool(QString &)> &attempt, QString &error);

    /// How an attempt over a part of the set ended: answered, failed in a way a file can cause,
    /// failed otherwise, or ended silently (cancelled, or the source going).
    enum class PartOutcome { Answered, Failed, Refused, Ended };
    /// Runs the attempt over some of the set's files only; the caches hold nothing of it afterwards.
    PartOutcome attemptOnPart(const QStringList &part, const std::function<bool(QString &)> &attempt, QString &error);
    /// The file, and why in words, that makes the attempt fail when it is read on its own, looked
    /// for by halving the set. Only named when some part of the set was answered: a statement that
    /// fails over every file fails for another reason than a file. ended: the request ended meanwhile.
    std::optional<std::pair<QString, QString>> fileFailingAlone(const std::function<bool(QString &)> &attempt,
                                                                bool &ended);

    /// Counts the opens, so that the summaries are read for the set last opened only and an open
    /// can be cancelled by its number.
    quint64 m_openGeneration = 0;
    ParquetConnection m_connection;
    ParquetFileSet m_set;
    ParquetSummaries m_summaries;
    ParquetBucketQuery m_buckets {m_connection, m_set, m_summaries};
    ParquetOverview m_overview {m_connection, m_set, m_buckets};
    ParquetEventSearch m_events {m_connection, m_set};
};
