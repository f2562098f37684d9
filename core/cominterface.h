#pragma once

#include "core/datasignaldto.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// One communication interface of a session as stored: an instance of a plug-in type with its
// configuration and its signal list.
class ComInterface
{
    Q_GADGET
    Q_PROPERTY(int id READ id WRITE setId)
    Q_PROPERTY(QString pluginType READ pluginType WRITE setPluginType)
    Q_PROPERTY(QString instanceName READ instanceName WRITE setInstanceName)
    Q_PROPERTY(QJsonObject configuration READ configuration WRITE setConfiguration)
    Q_PROPERTY(QList<DataSignalDto> dataSignals READ dataSignals WRITE setDataSignals)

public:
    // Database id; -1 while not stored.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    // The plug-in type name.
    QString pluginType() const { return m_pluginType; }
    void setPluginType(const QString &pluginType) { m_pluginType = pluginType; }
    // Unique within the session.
    QString instanceName() const { return m_instanceName; }
    void setInstanceName(const QString &instanceName) { m_instanceName = instanceName; }
    // Configuration values keyed by field id. A secret field's value never stands here, only the
    // flag named by the field id followed by "Saved".
    QJsonObject configuration() const { return m_configuration; }
    void setConfiguration(const QJsonObject &configuration) { m_configuration = configuration; }
    // The stored signal list, in list order.
    QList<DataSignalDto> dataSignals() const { return m_dataSignals; }
    void setDataSignals(const QList<DataSignalDto> &dataSignals) { m_dataSignals = dataSignals; }

private:
    int m_id = -1;
    QString m_pluginType;
    QString m_instanceName;
    QJsonObject m_configuration;
    QList<DataSignalDto> m_dataSignals;
};

Q_DECLARE_METATYPE(ComInterface)
