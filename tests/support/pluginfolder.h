#pragma once

// A throw-away folder with a "plugins" subfolder, the layout the communication manager searches:
// tests copy in the program's own built plug-ins to run them under the manager, or the small test
// plug-ins that the loader's tests build beside them.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PluginFolder
{
public:
    explicit PluginFolder(bool withPluginsFolder = true)
    {
        if (withPluginsFolder)
            QDir(m_root.path()).mkdir(QStringLiteral("plugins"));
    }

    bool isValid() const { return m_root.isValid(); }
    // The folder that holds "plugins" (the loader's search root).
    QString root() const { return m_root.path(); }
    // A path in the root folder, for what a test keeps beside the plug-ins.
    QString filePath(const QString &name) const { return m_root.filePath(name); }
    // Where files go: "plugins", or the root itself when there is no such folder.
    QString pluginsPath() const
    {
        const QDir root(m_root.path());
        return root.exists(QStringLiteral("plugins")) ? root.filePath(QStringLiteral("plugins")) : root.path();
    }

    // Copies one of the program's built plug-ins ("comsim.so") in under its own file name.
    bool addProgramPlugin(const QString &fileName)
    {
        return addCopy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/") + fileName, fileName);
    }

#ifdef TEST_COM_PLUGIN_DIR
    // Copies a built test plug-in (target name, built file name) in under the given file name.
    bool addBuilt(const QString &target, const QString &builtFileName, const QString &fileName)
    {
        return addCopy(QStringLiteral(TEST_COM_PLUGIN_DIR "/%1/%2").arg(target, builtFileName), fileName);
    }
#endif

    bool addFile(const QString &fileName, const QByteArray &content)
    {
        QFile file(QDir(pluginsPath()).filePath(fileName));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

private:
    bool addCopy(const QString &source, const QString &fileName)
    {
        return QFile::copy(source, QDir(pluginsPath()).filePath(fileName));
    }

    QTemporaryDir m_root;
};
