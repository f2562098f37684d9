#pragma once

#include "core/configfielddescriptor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Com {

// What each instance runs with. A plug-in takes an instance's configuration when it connects it;
// a value changed afterwards is taken at the next connect only. This keeps, per instance, the values
// of its last connect, so that the form can name the fields whose shown value is not in use yet.
// Secret fields are kept as a digest, never as their value.
class ConfigInUse
{
public:
    // Records the values the plug-in was handed (secrets filled in) for the instance.
    void record(const QString &instanceName, const QVariantMap &configValues,
                const QList<ConfigFieldDescriptor> &fields);
    void forget(const QString &instanceName);
    bool has(const QString &instanceName) const;

    // The ids of the fields whose value in `shownValues` differs from the one the instance was
    // connected with, in field order; a value missing on either side counts as the field's default.
    // A secret field counts only where a value was typed (an empty one is the saved secret). Empty
    // for an instance never connected.
    QStringList fieldsNotInUse(const QString &instanceName, const QVariantMap &shownValues,
                               const QList<ConfigFieldDescriptor> &fields) const;

private:
    QHash<QString, QVariantMap> m_values;
};

} // namespace Com
