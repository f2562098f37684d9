#pragma once

// The program's root window as the window tests open it: every QML module imported as the program
// imports them, the live-value hub and the event log created first, the Material style of the
// program and its names. A warning or error message that a test does not expect fails it, as in
// the Qt Quick tests (tests/support/unexpectedwarnings.h). One ProgramWindow holds one window and
// its engine at a time; load() opens it, close() (or the destructor) closes it, and exec() runs a
// test object as the program runs.

#include "app/startup.h"
#include "core/metatypes.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"
#include "tests/support/machineload.h"
#include "tests/support/programrun.h"
#include "tests/support/qmlsingleton.h"
#include "tests/support/unexpectedwarnings.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

// Every QML module of the program, as the program imports them.
#include "qmlmoduleimports.h"

class ProgramWindow
{
public:
    ProgramWindow() = default;
    ProgramWindow(const ProgramWindow &) = delete;
    ProgramWindow &operator=(const ProgramWindow &) = delete;
    ~ProgramWindow() { close(); }

    /// Settings of a user who ran this version before: no first-run welcome card over the pages.
    static void markReturningUser()
    {
        QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.4"));
    }

    /// Creates the root window in a new engine and waits until it is exposed; the reason when it
    /// cannot. `created`, when given, sees the window before it is shown; a check that fails there
    /// fails the load.
    QString load(const std::function<void(QQuickWindow *)> &created = {})
    {
        close();
        UnexpectedWarnings::install();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
        RealtimeDataModel::create(m_engine.get(), m_engine.get());
        EventLogModel::create(m_engine.get(), m_engine.get());
        QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
        m_sinceCreation.start();
        QObject *root = component.create();
        if (!root)
            return component.errorString();
        m_window = qobject_cast<QQuickWindow *>(root);
        if (!m_window) {
            delete root;
            return QStringLiteral("the root object is not a window");
        }
        // What the window loads asynchronously is made between its frames, as in the program, whose
        // application engine makes its first window the incubation controller.
        m_engine->setIncubationController(m_window->incubationController());
        if (created) {
            created(m_window);
            if (QTest::currentTestFailed())
                return QStringLiteral("a check on the created window failed");
        }
        // A busy machine keeps the X server from mapping the window as long as it keeps the test.
        const bool exposed = MachineLoad::waitFor([this] { return m_window && m_window->isExposed(); }, 5000);
        return exposed ? QString() : QStringLiteral("the window was not exposed");
    }

    /// Waits until the main view stands in the window with its five pages made: the view makes each
    /// page between the window's frames, so a page is there only some frames after the view. The
    /// reason when they are not made; the time limit only guards against a hang, and counts the time
    /// an idle machine would have given (tests/support/machineload.h).
    QString waitForPages(int timeoutMs = 120000) const
    {
        static const char *const loaderNames[] = {"sessionsPageLoader", "dashboardPageLoader", "loggingPageLoader",
                                                  "alertsPageLoader", "settingsPageLoader"};
        QStringList missing;
        const auto made = [&] {
            missing.clear();
            for (const char *name : loaderNames) {
                QObject *loader = m_window ? m_window->findChild<QObject *>(QLatin1String(name)) : nullptr;
                // Loader.Ready
                if (!loader || loader->property("status").toInt() != 1)
                    missing << QLatin1String(name);
            }
            return missing.isEmpty();
        };
        if (MachineLoad::waitFor(made, timeoutMs))
            return {};
        return QStringLiteral("the main view did not make its pages: %1").arg(missing.join(QStringLiteral(", ")));
    }

    /// Deletes the window, then its engine, as the program closes them (Startup::closeWindow).
    void close() { Startup::closeWindow(m_window.data(), std::move(m_engine)); }

    /// Ends the program with the window as main() ends it once its event loop is over
    /// (Startup::endProgram).
    void endProgram() { Startup::endProgram(m_window.data(), std::move(m_engine)); }

    QQuickWindow *window() const { return m_window; }
    QQmlEngine *engine() const { return m_engine.get(); }

    /// Milliseconds since the last load() began to create the root object.
    qint64 msSinceCreation() const { return m_sinceCreation.elapsed(); }

    /// The instance of a QML singleton that the window itself uses, reached through a small QML
    /// object in the window's engine; null when there is none.
    QObject *singleton(const char *uri, const char *name) const
    {
        return qmlSingleton(m_engine.get(), uri, name);
    }

    /// Runs the tests of a `Test` object in the program's style and under its names; `prepare`, when
    /// given, runs once the application exists, before the test object is made.
    template<typename Test>
    static int exec(int argc, char *argv[], const std::function<void()> &prepare = {})
    {
        registerSharedMetaTypes();
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        return runAsProgram<Test, QGuiApplication>(argc, argv, [&prepare] {
            QQuickStyle::setStyle(QStringLiteral("Material"));
            if (prepare)
                prepare();
        });
    }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QElapsedTimer m_sinceCreation;
};
