#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Com {

class ComInterfaceBase;

// Finds the communication plug-ins in the folder "plugins" beside the executable, loads the known
// files, checks that each implements the plug-in interface and files the plug-in objects under their
// type names. Owns the plug-in objects; the plug-in libraries stay loaded until the process ends.
class ComInterfaceFactory : public QObject
{
    Q_OBJECT

public:
    explicit ComInterfaceFactory(QObject *parent = nullptr);
    ~ComInterfaceFactory() override;

    // The plug-in file names that are loaded; any other file in the folder is ignored.
    static QStringList acceptedFileNames();

    // The folder that holds "plugins"; the executable's folder unless set (tests point it elsewhere).
    QString searchRoot() const;
    void setSearchRoot(const QString &directory);

    // Deletes what is loaded, then loads every accepted plug-in file and emits pluginsLoaded.
    void loadPlugins();
    // The full paths of the accepted files in the plug-in folder.
    QStringList getPluginsFileInfo() const;
    // The loaded plug-in type names, sorted.
    QStringList pluginNames() const;
    // The plug-in objects, ordered by type name.
    QList<ComInterfaceBase *> plugins() const;
    // The plug-in object of the type, or null (with a warning) when no such plug-in is loaded.
    ComInterfaceBase *getPlugin(const QString &pluginType) const;
    // Deletes every plug-in object.
    void unload();

signals:
    // Loading finished with at least one plug-in file found.
    void pluginsLoaded();

private:
    // Guarded: a plug-in's root object is one per library and process, so it may be gone already.
    QMap<QString, QPointer<ComInterfaceBase>> m_plugins;
    QString m_searchRoot;
};

} // namespace Com
