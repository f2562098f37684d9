#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A throw-away folder with a "plugins" subfolder, filled with the test plug-ins built beside this test.
class PluginFolder
{
public:
    explicit PluginFolder(bool withPluginsFolder = true)
    {
        if (withPluginsFolder)
            QDir(m_root.path()).mkdir(QStringLiteral("plugins"));
    }

    // The folder that holds "plugins" (the loader's search root).
    QString root() const { return m_root.path(); }
    // Where files go: "plugins", or the root itself when there is no such folder.
    QString pluginsPath() const
    {
        const QDir root(m_root.path());
        return root.exists(QStringLiteral("plugins")) ? root.filePath(QStringLiteral("plugins")) : root.path();
    }

    // Copies a built test plug-in (target name, built file name) in under the given file name.
    bool addBuilt(const QString &target, const QString &builtFileName, const QString &fileName)
    {
        const QString source = QStringLiteral(TEST_COM_PLUGIN_DIR "/%1/%2").arg(target, builtFileName);
        return QFile::copy(source, QDir(pluginsPath()).filePath(fileName));
    }

    bool addFile(const QString &fileName, const QByteArray &content)
    {
        QFile file(QDir(pluginsPath()).filePath(fileName));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

private:
    QTemporaryDir m_root;
};
