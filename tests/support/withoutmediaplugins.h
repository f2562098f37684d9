#pragma once

// GStreamer started without any plug-in, as on a computer where none is installed: an empty plug-in
// path and a registry file of its own, new, in place of the one the tests of a harness mode share.
// Qt Multimedia's back-end then lacks every element its player makes.

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace WithoutMediaPlugins {

/// GStreamer's variables and their values for such a start, the registry file at `registryPath`
/// (which must not exist yet).
inline QList<std::pair<QString, QString>> variables(const QString &registryPath)
{
    return {
            {QStringLiteral("GST_PLUGIN_PATH"), QString()},
            {QStringLiteral("GST_PLUGIN_PATH_1_0"), QString()},
            {QStringLiteral("GST_PLUGIN_SYSTEM_PATH"), QString()},
            {QStringLiteral("GST_PLUGIN_SYSTEM_PATH_1_0"), QString()},
            {QStringLiteral("GST_REGISTRY"), registryPath},
            {QStringLiteral("GST_REGISTRY_1_0"), registryPath},
    };
}

/// Sets them in this process; before anything of GStreamer starts.
inline void applyHere(const QString &registryPath)
{
    for (const auto &[name, value] : variables(registryPath))
        qputenv(name.toLatin1().constData(), value.toLocal8Bit());
}

/// Sets them in the environment of a process to start.
inline void applyTo(QProcessEnvironment &environment, const QString &registryPath)
{
    for (const auto &[name, value] : variables(registryPath))
        environment.insert(name, value);
}

} // namespace WithoutMediaPlugins
