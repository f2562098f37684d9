#pragma once

// The UI state, onboarding state, dashboard store and signal drag as types of module Tandemix.

#include "app/onboardingmanager.h"
#include "app/signaldraginterface.h"
#include "app/uistatemanager.h"
#include "models/dashboardmanager.h"

#include <QQmlEngine>

// Created and owned by the engine.
struct UiStateManagerQml
{
    Q_GADGET
    QML_FOREIGN(UiStateManager)
    QML_SINGLETON
    QML_NAMED_ELEMENT(UiStateManager)
};

// The program keeps ownership of the one instance.
struct OnboardingManagerQml
{
    Q_GADGET
    QML_FOREIGN(Onboarding::OnboardingManager)
    QML_SINGLETON
    QML_NAMED_ELEMENT(OnboardingManager)
public:
    static Onboarding::OnboardingManager *create(QQmlEngine *engine, QJSEngine *scriptEngine)
    {
        return Onboarding::OnboardingManager::create(engine, scriptEngine);
    }
};

struct DashboardManagerQml
{
    Q_GADGET
    QML_FOREIGN(DashboardManager)
    QML_SINGLETON
    QML_NAMED_ELEMENT(DashboardManager)
public:
    static DashboardManager *create(QQmlEngine *engine, QJSEngine *scriptEngine)
    {
        return DashboardManager::create(engine, scriptEngine);
    }
};

struct SignalDragInterfaceQml
{
    Q_GADGET
    QML_FOREIGN(SignalDragInterface)
    QML_NAMED_ELEMENT(SignalDragInterface)
};
