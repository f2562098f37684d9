/*
 * Lives on the caller's thread and passes opens, windows, overviews and events as signals to a
 * worker on a thread of its own, whose signals bring the answers back. An open goes through
 * discoverFiles() and askOpen(), and openEnded() counts it off once the worker reports success or
 * failure. The metadata behind the getters changes only when the worker delivers a new set.
 * Cancelling and stopping call the worker directly, since a queued call would wait behind the
 * statement it is meant to end.
 */
#include "parquetlogsource.h"

#include "parquetqueryworker.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

ParquetLogSource::ParquetLogSource(QObject *parent)
    : LogDataSourceInterface(parent)
{
    // Queued signals copy their arguments between threads, which Qt can only do for registered
    // types.
    qRegisterMetaType<ParquetSessionMetadata>("ParquetSessionMetadata");
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    m_worker = new ParquetQueryWorker(&m_stopping);
    m_worker->moveToThread(&m_thread);

    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The worker lives in the other thread, so these connections queue: each slot runs there, one
    // request after another, in the order emitted.
    connect(this, &ParquetLogSource::openRequested, m_worker, &ParquetQueryWorker::doOpen);
    connect(this, &ParquetLogSource::windowRequested, m_worker, &ParquetQueryWorker::doWindow);
    connect(this, &ParquetLogSource::overviewRequested, m_worker, &ParquetQueryWorker::doOverview);
    connect(this, &ParquetLogSource::eventsRequested, m_worker, &ParquetQueryWorker::doEvents);
    connect(m_worker, &ParquetQueryWorker::openSucceeded, this, [this](const ParquetSessionMetadata &metadata) {
        // The new state is stored before any signal goes out, so that a handler reading the range
        // or the signal names gets the new set.
        m_metadata = metadata;
        m_isOpened = true;
        openEnded();
        emit metadataChanged();
        emit rangeEndChanged();
        emit opened();
    });
    connect(m_worker, &ParquetQueryWorker::openFailed, this, [this](const QString &reason) {
        m_isOpened = false;
        openEnded();
        emit openFailed(reason);
    });
    connect(m_worker, &ParquetQueryWorker::openProgress, this, [this](double done) {
        // Progress that arrives after the last pending open was answered is dropped.
        if (m_opensPending == 0 || done == m_openProgress)
            return;
        m_openProgress = done;
        emit openProgressChanged();
    });
    connect(m_worker, &ParquetQueryWorker::filesLeftOut, this, [this](const ParquetSessionMetadata &metadata) {
        // The set without the file: fewer signals maybe, a shorter range, other gaps.
        m_metadata = metadata;
        emit metadataChanged();
        emit rangeEndChanged();
    });
    connect(m_worker, &ParquetQueryWorker::windowSucceeded, this, &ParquetLogSource::windowReady);
    connect(m_worker, &ParquetQueryWorker::windowFailed, this, &ParquetLogSource::windowFailed);
    connect(m_worker, &ParquetQueryWorker::eventsSucceeded, this, &ParquetLogSource::eventsReady);
    connect(m_worker, &ParquetQueryWorker::eventsFailedInWorker, this, &ParquetLogSource::eventsFailed);

    m_thread.setObjectName(QStringLiteral("ParquetLogSource"));
    m_thread.start(QThread::InheritPriority);
}

ParquetLogSource::~ParquetLogSource()
{
    // Sets the stop flag and interrupts a running statement under the worker's lock, so that no
    // statement starts or keeps running once the thread is asked to quit.
    m_worker->requestStop();
    m_thread.quit();
    // The worker holds a pointer to m_stopping, so the thread must have ended before the members
    // are destroyed.
    m_thread.wait();
}

// Assigns m_files only after every check has passed; a refused call leaves the earlier list in
// place.
std::optional<QString> ParquetLogSource::discoverFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return QStringLiteral("no Parquet files found");
    QStringList collected;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            return QStringLiteral("no such file or directory: %1").arg(path);
        if (info.isDir()) {
            // A directory must be the only argument: a file plus a directory is refused, and so
            // are two directories.
            if (paths.size() != 1 || !collected.isEmpty())
                return QStringLiteral("pass either one directory or a list of files, not both");
            const QDir folder(info.absoluteFilePath());
            // Subfolders are not searched, and the name order fixes the order of the files.
            const QFileInfoList entries =
                folder.entryInfoList({QStringLiteral("*.parquet")}, QDir::Files, QDir::Name);
            for (const QFileInfo &entry : entries)
                collected << entry.absoluteFilePath();
        } else {
            collected << info.absoluteFilePath();
        }
    }
    if (collected.isEmpty())
        return QStringLiteral("no Parquet files found");
    for (const QString &file : std::as_const(collected)) {
        if (std::optional<QString> reason = ParquetFileSet::unreadablePathReason(file))
            return reason;
    }
    m_files = collected;
    return std::nullopt;
}

// Nothing returned means only that the open was accepted; its outcome follows as opened() or
// openFailed().
std::optional<QString> ParquetLogSource::open(const QStringList &paths)
{
    const std::optional<QString> reason = discoverFiles(paths);
    if (reason) {
        qWarning().noquote() << "std::optional<QString> ParquetLogSource::open(const QStringList &) -"
                             << QStringLiteral("\"%1\"").arg(*reason);
        return reason;
    }
    m_isOpened = false;
    askOpen();
    return std::nullopt;
}

void ParquetLogSource::askOpen()
{
    // This count never falls and so numbers the opens, while the pending count drops with each
    // answer.
    ++m_opensAsked;
    ++m_opensPending;
    if (m_openProgress != 0.0) {
        m_openProgress = 0.0;
        emit openProgressChanged();
    }
    // Only the step from none to one changes isOpening(); a second open asked meanwhile stays
    // silent.
    if (m_opensPending == 1)
        emit openingChanged();
    emit openRequested(m_files);
}

void ParquetLogSource::openEnded()
{
    if (m_opensPending == 0)
        return;
    if (--m_opensPending == 0)
        emit openingChanged();
}

void ParquetLogSource::cancelOpen()
{
    // Passes the number of the newest open, so that one asked later is not meant. The pending
    // count falls only as the worker answers.
    if (m_opensPending > 0)
        m_worker->cancelOpens(m_opensAsked);
}

quint64 ParquetLogSource::requestWindow(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                        qint64 originUs, qint64 unitUs)
{
    // Windows, overviews and events draw from one counter, so an id alone tells cancel() which
    // request is meant.
    const quint64 id = m_nextRequestId++;
    emit windowRequested(id, names, t0Us, t1Us, std::max(maxPoints, 1), originUs, std::max<qint64>(unitUs, 1));
    return id;
}

quint64 ParquetLogSource::requestOverview(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                                          qint64 originUs, qint64 unitUs)
{
    const quint64 id = m_nextRequestId++;
    emit overviewRequested(id, names, t0Us, t1Us, std::max(maxPoints, 1), originUs, std::max<qint64>(unitUs, 1));
    return id;
}

quint64 ParquetLogSource::requestEvents(const QVariantMap &query, qint64 t0Us, qint64 t1Us)
{
    const quint64 id = m_nextRequestId++;
    emit eventsRequested(id, query, t0Us, t1Us);
    return id;
}

void ParquetLogSource::cancel(quint64 requestId)
{
    m_worker->cancelRequest(requestId);
}

void ParquetLogSource::invalidateOverview()
{
    // Asks for the last accepted files again. m_isOpened stays true meanwhile, unlike in open().
    if (m_isOpened)
        askOpen();
}
