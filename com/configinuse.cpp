/*
 * Remembers the values each instance was last connected with and compares them with those shown in
 * a form. record replaces secrets by SHA-256 digests, so fieldsNotInUse has to digest a typed
 * secret before comparing it. Other fields are compared after defaults are filled in, as numbers
 * where both sides parse as such.
 */
#include "com/configinuse.h"

#include <QCryptographicHash>

namespace Com {

namespace {

bool isSecret(const ConfigFieldDescriptor &field)
{
    return field.type == QLatin1String("password");
}

QByteArray digestOf(const QVariant &secret)
{
    return QCryptographicHash::hash(secret.toString().toUtf8(), QCryptographicHash::Sha256);
}

// The form reports numbers as numbers and the stored values may hold them as text ("20" against 20.0).
bool sameValue(const QVariant &a, const QVariant &b)
{
    bool aIsNumber = false;
    bool bIsNumber = false;
    const double aNumber = a.toString().toDouble(&aIsNumber);
    const double bNumber = b.toString().toDouble(&bIsNumber);
    // Both sides must parse: "1e1" equals "10" as a number, while "10" against "auto" is compared
    // as text.
    if (aIsNumber && bIsNumber)
        return aNumber == bNumber;
    return a.toString() == b.toString();
}

// A value missing on either side is the field's default.
QVariant valueOf(const QVariantMap &values, const ConfigFieldDescriptor &field)
{
    const QVariant value = values.value(field.id);
    // Only an absent value takes the default. An empty text is a valid QVariant and stays empty,
    // so it differs from a default of "502".
    return value.isValid() ? value : field.defaultValue;
}

} // namespace

void ConfigInUse::record(const QString &instanceName, const QVariantMap &configValues,
                         const QList<ConfigFieldDescriptor> &fields)
{
    QVariantMap kept = configValues;
    for (const ConfigFieldDescriptor &field : fields) {
        // A secret missing from the values is stored as the digest of an empty text, so a password
        // typed later counts as changed.
        if (isSecret(field))
            kept.insert(field.id, digestOf(configValues.value(field.id)));
    }
    m_values.insert(instanceName, kept);
}

void ConfigInUse::forget(const QString &instanceName)
{
    m_values.remove(instanceName);
}

bool ConfigInUse::has(const QString &instanceName) const
{
    return m_values.contains(instanceName);
}

QStringList ConfigInUse::fieldsNotInUse(const QString &instanceName, const QVariantMap &shownValues,
                                        const QList<ConfigFieldDescriptor> &fields) const
{
    const auto found = m_values.constFind(instanceName);
    if (found == m_values.constEnd())
        return {};
    const QVariantMap &inUse = found.value();
    QStringList changed;
    for (const ConfigFieldDescriptor &field : fields) {
        if (isSecret(field)) {
            const QVariant typed = shownValues.value(field.id);
            if (!typed.toString().isEmpty() && digestOf(typed) != inUse.value(field.id).toByteArray())
                changed.append(field.id);
            continue;
        }
        // Fields of type "info" are never reported, whatever values they carry.
        if (field.type == QLatin1String("info"))
            continue;
        if (!sameValue(valueOf(shownValues, field), valueOf(inUse, field)))
            changed.append(field.id);
    }
    return changed;
}

} // namespace Com
