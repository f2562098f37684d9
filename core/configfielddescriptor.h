#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// One configuration field of a plug-in type, as the plug-in lists them.
struct ConfigFieldDescriptor
{
    // Key of the value in the interface configuration.
    QString id;
    // Text shown beside the field.
    QString label;
    // One of "text", "number", "combo", "password", "file", "slider"; "password" fields are secret.
    QString type;
    // Value of a new interface.
    QVariant defaultValue;
    // Type-specific extras: "model", "placeholder", "visibleWhen" (with "field" and "equals"), "step",
    // "suffix", "decimals", "regex" (with "formatHint", the words that say what it asks for), "nameFilters".
    QVariantMap options;
};

// A field as the plug-ins list them in getConfigFields.
inline ConfigFieldDescriptor configField(const QString &id, const QString &label, const QString &type,
                                         const QVariant &defaultValue, const QVariantMap &options = {})
{
    return ConfigFieldDescriptor{id, label, type, defaultValue, options};
}

Q_DECLARE_METATYPE(ConfigFieldDescriptor)
