#pragma once

// The program's root window as the session window tests load it: every QML module imported as the
// program imports them, the live-value hub and the event log created first, a returning user's
// settings (no welcome card), and the Material style of the program.

#include "core/metatypes.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

// Every QML module of the program, as the program imports them.
#include "qmlmoduleimports.h"

class ProgramWindow
{
public:
    /// Creates the root window and waits until it is exposed; the reason when it cannot.
    QString load()
    {
        QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
        RealtimeDataModel::create(m_engine.get(), m_engine.get());
        EventLogModel::create(m_engine.get(), m_engine.get());
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
        m_window = qobject_cast<QQuickWindow *>(component.create());
        if (!m_window)
            return component.errorString();
        return QTest::qWaitForWindowExposed(m_window) ? QString() : QStringLiteral("the window was not exposed");
    }

    QQuickWindow *window() const { return m_window; }

    /// Runs the tests of a Test object in the program's style and under its names.
    template<typename Test>
    static int exec(int argc, char *argv[])
    {
        registerSharedMetaTypes();
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        QGuiApplication app(argc, argv);
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
        QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
        Test test;
        return QTest::qExec(&test, argc, argv);
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
