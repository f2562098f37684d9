#pragma once

#include "core/datasignal.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>

// One signal of an interface with its current value.
class SignalReading
{
    Q_GADGET
    Q_PROPERTY(DataSignal signal READ signal CONSTANT)
    Q_PROPERTY(double value READ value CONSTANT)

public:
    SignalReading() = default;
    SignalReading(const DataSignal &signal, double value)
        : m_signal(signal)
        , m_value(value)
    {}

    // The signal's metadata.
    DataSignal signal() const { return m_signal; }
    // The value published for it.
    double value() const { return m_value; }

    // Names, data types, descriptions and units equal, limits exactly equal, values fuzzy-equal.
    friend bool operator==(const SignalReading &a, const SignalReading &b);
    friend bool operator!=(const SignalReading &a, const SignalReading &b) { return !(a == b); }

private:
    DataSignal m_signal;
    double m_value = 0.0;
};

Q_DECLARE_METATYPE(SignalReading)

// The signals of one interface with their current values, as the live views list them.
class SignalReadingModel : public QAbstractListModel
{
    Q_OBJECT
    // The readings, one row each.
    Q_PROPERTY(QList<SignalReading> signalReadingList READ signalReadingList WRITE setSignalReadingList
                   NOTIFY signalReadingListChanged)

public:
    enum Role {
        SignalNameRole = Qt::UserRole + 1,
        SignalValueRole,
        SignalDataTypeRole,
        SignalMinValueRole,
        SignalMaxValueRole,
    };
    Q_ENUM(Role)

    explicit SignalReadingModel(QObject *parent = nullptr);

    QList<SignalReading> signalReadingList() const { return m_readings; }
    // Replaces the readings under a model reset, unless every reading equals its counterpart.
    void setSignalReadingList(const QList<SignalReading> &readings);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void signalReadingListChanged();

private:
    QList<SignalReading> m_readings;
};
