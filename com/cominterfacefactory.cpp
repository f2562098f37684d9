/*
 * Turns library files into plug-in objects, keyed by the type each one reports, and lends them out
 * as raw pointers. loadPlugins drives the path: it empties the map through unload, takes the
 * filtered list from getPluginsFileInfo and keeps the objects that pass the cast. A search root
 * set afterwards has no effect on the map until the next loadPlugins. Pointers handed out earlier
 * dangle after a reload or unload.
 */
#include "com/cominterfacefactory.h"

#include "core/complugininterface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPluginLoader>

namespace Com {

namespace {

const QString pluginFolderName = QStringLiteral("plugins");

} // namespace

ComInterfaceFactory::ComInterfaceFactory(QObject *parent)
    : QObject(parent)
{
}

ComInterfaceFactory::~ComInterfaceFactory()
{
    unload();
}

QStringList ComInterfaceFactory::acceptedFileNames()
{
    return {QStringLiteral("comsim.so"),  QStringLiteral("comudp.so"),  QStringLiteral("comserial.so"),
            QStringLiteral("coms7.so"),   QStringLiteral("commqtt.so"), QStringLiteral("comaudiofile.so")};
}

QString ComInterfaceFactory::searchRoot() const
{
    return m_searchRoot.isEmpty() ? QCoreApplication::applicationDirPath() : m_searchRoot;
}

void ComInterfaceFactory::setSearchRoot(const QString &directory)
{
    m_searchRoot = directory;
}

void ComInterfaceFactory::loadPlugins()
{
    // Objects left in the map would make their own types count as duplicates below.
    unload();
    const QStringList files = getPluginsFileInfo();
    if (files.isEmpty())
        return;

    for (const QString &path : files) {
        // The loader's destructor does not unload the library, so the plug-in object outlives this
        // loop pass.
        QPluginLoader loader(path);
        if (!loader.load()) {
            qWarning() << "Error: " << loader.fileName() << " Error: " << loader.errorString();
            continue;
        }
        auto *plugin = qobject_cast<ComPluginInterface *>(loader.instance());
        if (!plugin) {
            qWarning() << "Could not cast: " << loader.fileName();
            continue;
        }
        const QString type = plugin->pluginType();
        if (m_plugins.contains(type)) {
            // The first plug-in of a type wins; the refused object stays with its loaded library.
            qWarning() << "Duplicate plugins with name: " << type;
            continue;
        }
        m_plugins.insert(type, plugin);
    }
    // Also emitted when every file failed to load or cast; only an empty file list skips it.
    emit pluginsLoaded();
}

QStringList ComInterfaceFactory::getPluginsFileInfo() const
{
    QDir directory(searchRoot());
    if (!directory.cd(pluginFolderName)) {
        qWarning() << "QStringList Com::ComInterfaceFactory::getPluginsFileInfo()"
                   << "currentDirectory cd into " << pluginFolderName << " failed";
    }

    const QStringList accepted = acceptedFileNames();
    QStringList paths;
    // The name order settles duplicates: if comserial.so and comsim.so reported the same type,
    // comserial.so would win.
    const QFileInfoList entries = directory.entryInfoList(
        {QStringLiteral("*.dll"), QStringLiteral("*.so"), QStringLiteral("*.dylib")}, QDir::Files,
        QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (accepted.contains(entry.fileName()))
            paths.append(entry.absoluteFilePath());
        else
            qWarning() << "ComInterfaceFactory: ignoring unknown file in plugins folder:" << entry.fileName();
    }
    return paths;
}

QStringList ComInterfaceFactory::pluginNames() const
{
    return m_plugins.keys();
}

QList<ComInterfaceBase *> ComInterfaceFactory::plugins() const
{
    // An entry whose object is already gone yields null here, so callers must check each element.
    QList<ComInterfaceBase *> objects;
    for (const QPointer<ComInterfaceBase> &plugin : m_plugins)
        objects.append(plugin.data());
    return objects;
}

ComInterfaceBase *ComInterfaceFactory::getPlugin(const QString &pluginType) const
{
    // An unknown type and a destroyed object both give null and end in the same warning.
    ComInterfaceBase *plugin = m_plugins.value(pluginType).data();
    if (!plugin)
        qWarning() << "Plugin" << pluginType << "not loaded.";
    return plugin;
}

void ComInterfaceFactory::unload()
{
    // The map is emptied before the deletes, so code reacting to a destroyed object finds no
    // half-deleted entries.
    const auto loaded = std::exchange(m_plugins, {});
    for (const QPointer<ComInterfaceBase> &plugin : loaded)
        delete plugin.data();
}

} // namespace Com
