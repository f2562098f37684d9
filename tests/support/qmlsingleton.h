#pragma once

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

/// The instance of a QML singleton that engine itself uses, reached through a small QML object made
/// in that engine; null when there is none.
inline QObject *qmlSingleton(QQmlEngine *engine, const char *uri, const char *name)
{
    QQmlComponent probe(engine);
    probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { property QtObject target: %2 }\n")
                          .arg(QLatin1String(uri), QLatin1String(name))
                          .toUtf8(),
                  QUrl());
    std::unique_ptr<QObject> holder(probe.create());
    return holder ? holder->property("target").value<QObject *>() : nullptr;
}
