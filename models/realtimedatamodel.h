#pragma once

#include "core/comsignalconfig.h"
#include "core/datasample.h"
#include "core/datasignal.h"
#include "core/enums.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QQmlEngine;
class QJSEngine;
class SignalReadingModel;

namespace Com {
class ComManager;
}

// The process-wide hub of live signal values. It stores the latest values list of every interface
// instance as it arrives and, on a 50 ms tick after new data, publishes the table of signal keys
// ("interface.signal") to values, refreshes one SignalReadingModel per interface (one row each)
// and emits dataChanged over all rows, then signalsUpdated with the keys whose value changed.
// Only values that arrived are published: a signal the instance has not delivered has no value,
// and a new signal list drops the values of every instance whose list changed, since its values
// are matched to signals by position. It also follows which instances are connected, so that
// views can tell a live value from the last one an instance sent before it stopped; an instance
// that delivers values before any state of it was reported counts as connected.
// Start-up creates it first, so constructing it brings up the communication manager.
class RealtimeDataModel : public QAbstractListModel
{
    Q_OBJECT
    // Names of the instances whose state is Connected, sorted.
    Q_PROPERTY(QStringList connectedInterfaces READ connectedInterfaces NOTIFY connectedInterfacesChanged)

public:
    enum Role {
        InterfaceNameRole = Qt::UserRole + 1,
        SignalReadingModelRole,
    };
    Q_ENUM(Role)

    // Listens to the process-wide communication manager, creating it when needed.
    explicit RealtimeDataModel(QObject *parent = nullptr);
    // Listens to the given communication manager (not owned; null: fed only through the slots).
    RealtimeDataModel(Com::ComManager *comManager, QObject *parent);
    ~RealtimeDataModel() override;

    // The process-wide instance, constructed without parent on the first call (arguments unused).
    static RealtimeDataModel *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    // The process-wide instance; null before the first construction and after its destruction.
    static RealtimeDataModel *instance();

    // The value last published for the signal; 0 when none was.
    Q_INVOKABLE double getSignalValue(const QString &interfaceName, const QString &signalName) const;
    // Whether a value of the signal was published, that is, arrived under its current signal list.
    Q_INVOKABLE bool hasSignalValue(const QString &interfaceName, const QString &signalName) const;
    // Whether the instance's last state is Connected.
    Q_INVOKABLE bool isInterfaceConnected(const QString &interfaceName) const;
    QStringList connectedInterfaces() const;
    // The signal's metadata as the interface lists it; a default DataSignal when it does not.
    DataSignal getSignal(const QString &interfaceName, const QString &signalName) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Publication period in milliseconds.
    static constexpr int UpdateIntervalMs = 50;

public slots:
    // Rebuilds the rows and reading models from every instance's signal list.
    void updateInterfaces(const QMap<QString, QList<ComSignalConfig>> &map);
    // Stores an instance's latest values; published on the next tick.
    void onNewData(const QString &instanceName, const SignalValuesList &data);
    // Follows an instance's state as the communication manager relays it.
    void setInterfaceState(const QString &instanceName, Enums::ComState state);
    // Forgets a removed instance's state and values.
    void removeInterface(const QString &instanceName);

signals:
    // The keys whose published value changed on this tick (may be empty).
    void signalsUpdated(const QSet<QString> &updatedKeys);
    // The rows were rebuilt from new signal lists.
    void interfacesChanged();
    // An instance was connected or stopped being connected.
    void connectedInterfacesChanged();

private slots:
    void updateTimeout();

private:
    void attach();

    Com::ComManager *m_comManager = nullptr;
    QStringList m_interfaceNames;
    QMap<QString, SignalReadingModel *> m_readingModels;
    DataSignalMap m_interfaceSignals;
    // Per interface, the key of each signal in signal-list order, so that ticks build no strings.
    QHash<QString, QStringList> m_signalKeys;
    QHash<QString, SignalValuesList> m_latestValues;
    QHash<QString, double> m_publishedValues;
    // Per instance whose state is known: whether it is connected.
    QHash<QString, bool> m_connected;
    // A child, so that a test can wait for its ticks.
    QTimer m_updateTimer {this};
    bool m_dirty = false;

    static RealtimeDataModel *s_instance;
};
