#pragma once

// What the libraries preloaded into the real program share: a line to the test on standard output,
// the program's main window, and a driver made with the application object and gone with it.

#include "tests/support/itemsearch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace PreloadDriver {

/// Writes the line at once, unbuffered, so that the test reads it also where the program then ends.
inline void say(const QByteArray &text)
{
    const QByteArray line = text + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}

/// The window that shows the program's main view, once there is one.
inline QQuickWindow *programWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        auto *quickWindow = qobject_cast<QQuickWindow *>(window);
        if (quickWindow && ItemSearch::named(quickWindow->contentItem(), QStringLiteral("mainView")))
            return quickWindow;
    }
    return nullptr;
}

/// Makes the QML part of a driver in the engine of the first window that has one; nothing while no
/// window has an engine yet. A driver that does not compile ends the program: the test reads why.
inline std::unique_ptr<QObject> qmlDriver(const QByteArray &qml, const QString &name)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        QQmlEngine *engine = qmlEngine(window);
        if (!qobject_cast<QQuickWindow *>(window) || !engine)
            continue;
        QQmlComponent component(engine);
        component.setData(qml, QUrl(name));
        std::unique_ptr<QObject> driver(component.create());
        if (!driver) {
            say("error " + component.errorString().toUtf8().replace('\n', ' '));
            std::exit(3);
        }
        return driver;
    }
    return nullptr;
}

/// Makes the driver for the application object just made, and deletes it as that object goes.
template<typename Driver>
void start()
{
    // The program's own child processes (GStreamer's plug-in scanner) are not driven.
    qunsetenv("LD_PRELOAD");
    auto *driver = new Driver;
    QObject::connect(qApp, &QObject::destroyed, [driver] { delete driver; });
}

} // namespace PreloadDriver
