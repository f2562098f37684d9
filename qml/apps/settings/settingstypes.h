#pragma once

// The settings page registry, the shell state and the page descriptor as types of module
// apps.settings. The classes stay in the application core; these wrappers name them here.

#include "app/settingsregistry.h"

#include <QJSEngine>
#include <QQmlEngine>

struct SettingsRegistryQml
{
    Q_GADGET
    QML_FOREIGN(SettingsRegistry)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SettingsRegistry)
public:
    static SettingsRegistry *create(QQmlEngine *engine, QJSEngine *js) { return SettingsRegistry::create(engine, js); }
};

struct SettingsShellStateQml
{
    Q_GADGET
    QML_FOREIGN(SettingsShellState)
    QML_NAMED_ELEMENT(SettingsShellState)
};

struct SettingsPageDescriptorQml
{
    Q_GADGET
    QML_FOREIGN(SettingsPageDescriptor)
    QML_VALUE_TYPE(settingsPage)
};
