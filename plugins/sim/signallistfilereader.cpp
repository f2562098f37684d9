/*
 * Moves each file parse to a worker thread and brings the answer back to the thread this object
 * lives in. A read queues a call on the worker, which parses and then queues answer on this
 * object. Tickets are given out and compared only on the owner's side, so the hash that holds them
 * needs no lock.
 */
#include "signallistfilereader.h"

#include "jsonsignalparser.h"

#include "core/cominterfacebase.h"
#include "core/threadstop.h"

#include <QDebug>
#include <QMetaObject>

SignalListFileReader::SignalListFileReader(Com::ComInterfaceBase *plugin, Accept accept)
    : m_plugin(plugin)
    , m_accept(std::move(accept))
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("SignalListFileReader"));
    // An object with a parent cannot be moved to another thread, so the worker is created without
    // one and is deleted through the thread's finished signal instead.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

SignalListFileReader::~SignalListFileReader()
{
    // A parse in progress finishes first; its answer is dropped with this object's events.
    stopThread(&m_thread, "SignalListFileReader");
}

void SignalListFileReader::read(const QString &instanceName, const QString &path)
{
    // Tickets start at 1, because the hash yields 0 for an instance without a pending read. After
    // forget, the comparison in answer therefore fails for a late result.
    const quint64 ticket = ++m_nextTicket;
    m_latestTicket.insert(instanceName, ticket);
    // The worker's thread is stopped before this object goes, so `this` outlives the parse.
    const bool queued = QMetaObject::invokeMethod(
            m_worker,
            [this, ticket, instanceName, path] {
                QString failure;
                QList<ComSignalConfig> signalList = JsonSignalParser::parse(path, &failure);
                QMetaObject::invokeMethod(
                        this,
                        [this, ticket, instanceName, path, signalList = std::move(signalList), failure] {
                            answer(ticket, instanceName, path, signalList, failure);
                        },
                        Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    if (!queued)
        qWarning() << "SignalListFileReader::read - could not queue the read of" << path;
}

void SignalListFileReader::forget(const QString &instanceName)
{
    m_latestTicket.remove(instanceName);
}

QString SignalListFileReader::failureNotice(const QString &path, const QString &reason)
{
    return QStringLiteral("Failed to parse signal config file %1: %2").arg(path, reason);
}

void SignalListFileReader::answer(quint64 ticket, const QString &instanceName, const QString &path,
                                  const QList<ComSignalConfig> &signalList, const QString &failure)
{
    if (m_latestTicket.value(instanceName) != ticket)
        return;
    m_latestTicket.remove(instanceName);
    // parse returns an empty list only on failure, so emptiness alone marks a refused file.
    if (signalList.isEmpty()) {
        emit m_plugin->diagnosticOccurred(instanceName, failureNotice(path, failure),
                                          Enums::NotificationSeverity::Error);
        return;
    }
    // The plug-in takes the list before the announcement, so slots that query it already see the
    // new signals.
    if (m_accept(instanceName, signalList))
        emit m_plugin->signalListChanged(instanceName, signalList);
}
