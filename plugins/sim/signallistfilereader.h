#pragma once

#include "core/comsignalconfig.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

namespace Com {
class ComInterfaceBase;
}

// Reads signal-list files for one plug-in object on a thread of its own, so that a large or faulty
// file never holds up the GUI thread, and answers each read the way every plug-in does: a list
// the plug-in takes is announced with the plug-in's signalListChanged, a refused file with its
// diagnosticOccurred (Error) carrying the parser's reason.
//
// Answers arrive on the owner's thread in the order of the reads. A read for an instance that
// still waits for an earlier one supersedes it: only the newest read of an instance is answered.
// The thread is stopped and waited for when the reader goes.
class SignalListFileReader : public QObject
{
    Q_OBJECT

public:
    // Hands a read list to the plug-in; returns false when the plug-in does not take it (the
    // instance is gone, or does not use files), and nothing is announced then.
    using Accept = std::function<bool(const QString &instanceName, const QList<ComSignalConfig> &signalList)>;

    // The usual Accept: the list becomes the comSignals of the instance's record in records, while
    // the plug-in still holds the instance. The records must outlive the reader.
    template<typename Records>
    static Accept intoRecords(Records &records)
    {
        return [&records](const QString &instanceName, const QList<ComSignalConfig> &signalList) {
            const auto record = records.find(instanceName);
            if (record == records.end())
                return false;
            record->comSignals = signalList;
            return true;
        };
    }

    SignalListFileReader(Com::ComInterfaceBase *plugin, Accept accept);
    ~SignalListFileReader() override;

    // Starts reading the file at path for instanceName.
    void read(const QString &instanceName, const QString &path);
    // Drops the answer still due for instanceName.
    void forget(const QString &instanceName);

    // The notice for a refused file.
    static QString failureNotice(const QString &path, const QString &reason);

private:
    void answer(quint64 ticket, const QString &instanceName, const QString &path,
                const QList<ComSignalConfig> &signalList, const QString &failure);

    Com::ComInterfaceBase *m_plugin;
    Accept m_accept;
    QThread m_thread;
    QObject *m_worker;
    QHash<QString, quint64> m_latestTicket;
    quint64 m_nextTicket = 0;
};
