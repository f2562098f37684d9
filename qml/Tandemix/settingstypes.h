#pragma once

// The appearance and dashboard colour settings as singletons of module Tandemix; the program
// keeps ownership of its one instance of each.

#include "app/appearancesettings.h"
#include "app/dashboardsettings.h"

#include <QJSEngine>
#include <QQmlEngine>

struct AppearanceSettingsQml
{
    Q_GADGET
    QML_FOREIGN(Appearance::AppearanceSettings)
    QML_SINGLETON
    QML_NAMED_ELEMENT(AppearanceSettings)
public:
    static Appearance::AppearanceSettings *create(QQmlEngine *, QJSEngine *)
    {
        auto *settings = &Appearance::AppearanceSettings::instance();
        QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
        return settings;
    }
};

struct DashboardSettingsQml
{
    Q_GADGET
    QML_FOREIGN(Dashboard::DashboardSettings)
    QML_SINGLETON
    QML_NAMED_ELEMENT(DashboardSettings)
public:
    static Dashboard::DashboardSettings *create(QQmlEngine *, QJSEngine *)
    {
        auto *settings = &Dashboard::DashboardSettings::instance();
        QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
        return settings;
    }
};
