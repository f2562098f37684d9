#pragma once

// Checks that the raw console shows the lines of the interface its picker names: no line on show is
// one that the frame store keeps for another interface and not for the named one. A line that the
// store no longer keeps for any interface (the console keeps lines longer than the store does) says
// nothing either way.

#include "models/rawconsolelines.h"
#include "models/rawframemodel.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QStringList>

namespace RawConsoleWatch {

/// Empty when the console is hidden or every line it shows may be the named interface's, else the
/// first line that is another's. `interfaceNames` are the names to look for lines under; the console
/// is one of the windows beside the main window.
inline QString misplacedLine(const QWindow *mainWindow, QStringList interfaceNames)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window == mainWindow || !window->isVisible())
            continue;
        auto *lines = window->findChild<RawConsoleLines *>(QStringLiteral("lineModel"));
        auto *picker = lines ? window->findChild<QQuickItem *>(QStringLiteral("interfacePicker")) : nullptr;
        if (!picker || !lines->frames() || lines->rowCount() == 0)
            continue;
        const QString named = picker->property("currentText").toString();
        const QStringList namedLines = lines->frames()->seedLines(named);
        const QSet<QString> ofNamed(namedLines.cbegin(), namedLines.cend());
        QVariant connected = window->property("connectedNames");
        if (connected.metaType() == QMetaType::fromType<QJSValue>())
            connected = connected.value<QJSValue>().toVariant();
        interfaceNames += connected.toStringList();
        interfaceNames.removeDuplicates();
        interfaceNames.removeAll(named);
        for (const QString &other : std::as_const(interfaceNames)) {
            const QStringList otherLines = lines->frames()->seedLines(other);
            const QSet<QString> ofOther(otherLines.cbegin(), otherLines.cend());
            for (int row = 0; row < lines->rowCount(); ++row) {
                const QString line = lines->lineAt(row);
                if (ofOther.contains(line) && !ofNamed.contains(line))
                    return QStringLiteral("the raw console names \"%1\" but shows a line of \"%2\": %3")
                        .arg(named, other, line.left(120));
            }
        }
    }
    return {};
}

} // namespace RawConsoleWatch
