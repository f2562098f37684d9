#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>

class RealtimeDataModel;
#include "models/singlesignalmanager.h"

// Hands out one SingleSignalManager per (interface, signal), created on first request and owned
// by the registry until it is destroyed. The hub is looked up once, at construction.
class SingleSignalManagerRegistry : public QObject
{
    Q_OBJECT

public:
    // Uses the hub's process-wide instance as it exists now.
    explicit SingleSignalManagerRegistry(QObject *parent = nullptr);
    ~SingleSignalManagerRegistry() override;

    // The signal's manager with at least minCapacity (256 when below 1) history slots; null when a
    // name is empty.
    Q_INVOKABLE SingleSignalManager *manager(const QString &interfaceName, const QString &signalName,
                                             int minCapacity);
    // The same with 256 history slots.
    Q_INVOKABLE SingleSignalManager *manager(const QString &interfaceName, const QString &signalName);

    static constexpr int DefaultCapacity = 256;

private:
    QHash<QPair<QString, QString>, SingleSignalManager *> m_managers;
    QPointer<RealtimeDataModel> m_hub;
};
