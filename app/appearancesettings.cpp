/*
 * Keeps the accent key in memory and in QSettings in step: the constructor loads it, and a changed
 * key is stored before the change is signalled.
 */
#include "app/appearancesettings.h"

#include <QSettings>

namespace Appearance {

namespace {
const QString AccentKeySetting = QStringLiteral("Appearance/accentKey");
const QString DefaultAccentKey = QStringLiteral("cyan");
} // namespace

AppearanceSettings::AppearanceSettings(QObject *parent)
    : QObject(parent)
    , m_accentKey(QSettings().value(AccentKeySetting, DefaultAccentKey).toString())
{}

AppearanceSettings &AppearanceSettings::instance()
{
    static AppearanceSettings settings;
    return settings;
}

void AppearanceSettings::setAccentKey(const QString &key)
{
    // Setting the same key again neither writes nor signals.
    if (key == m_accentKey)
        return;
    m_accentKey = key;
    QSettings().setValue(AccentKeySetting, key);
    emit accentKeyChanged();
}

} // namespace Appearance
