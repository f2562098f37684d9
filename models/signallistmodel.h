#pragma once

#include "core/comsignalconfig.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

// The editable signal list of one communication interface while the user configures it. It knows
// nothing of the database or the communication manager: the session views fill it and read it back.
// The names of the rows are kept counted beside them, so that looking a name up takes the same
// time for ten signals as for ten thousand.
class SignalListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int signalCount READ signalCount NOTIFY signalCountChanged)

public:
    enum Roles {
        SignalNameRole = Qt::UserRole + 1,
        DescriptionRole,
        UnitRole,
        DataTypeRole,
        MinValueRole,
        MaxValueRole,
        ValueKindRole,
        ByteOffsetRole,
        DbRole,
        BitRole,
        MessageIdRole,
        StartBitRole,
        LengthRole,
        ByteOrderRole,
        FactorRole,
        OffsetRole,
        TopicRole,
        JsonPathRole,
        CharacteristicUuidRole,
        SimulationBehaviorRole,
        UpdateRateMsRole,
    };
    Q_ENUM(Roles)

    explicit SignalListModel(QObject *parent = nullptr);

    int signalCount() const { return int(m_signalRows.size()); }

    Q_INVOKABLE void clear();
    Q_INVOKABLE void addSignal(const QString &name, const QString &description, const QString &unit, int valueKind,
                               double minValue, double maxValue);
    Q_INVOKABLE void removeSignalAt(int index);
    Q_INVOKABLE void updateSignalAt(int index, const QString &name, const QString &description, const QString &unit,
                                    int valueKind, double minValue, double maxValue);
    Q_INVOKABLE QVariantMap getSignalAt(int index) const;
    Q_INVOKABLE QVariantList getAllSignals() const;
    // All rows as they are (a ComSignalConfigList in a QVariant), for a C++ receiver of the whole
    // list: no map is made per signal, and QML passes the value on untouched.
    Q_INVOKABLE QVariant signalConfigs() const;
    Q_INVOKABLE bool hasSignalNamed(const QString &name) const;
    // True when a row other than exceptIndex bears the name (exceptIndex -1: any row).
    Q_INVOKABLE bool isNameTakenByOtherRow(const QString &name, int exceptIndex) const;
    // Replaces the rows with a list of signal configuration maps or of configurations, or with the
    // ComSignalConfigList in a QVariant that Backend::signalConfigsChanged hands over.
    // Shows the list given; returns whether it differs from the list shown before.
    Q_INVOKABLE bool setSignalListFromVariant(const QVariant &signalList);
    Q_INVOKABLE void addSignalFromConfig(const QVariantMap &configMap);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void signalCountChanged();

private:
    void appendRow(const ComSignalConfig &config);
    void countName(const QString &name);
    void uncountName(const QString &name);

    QList<ComSignalConfig> m_signalRows;
    // Row name to the number of rows that bear it.
    QHash<QString, int> m_nameCounts;
};
