/*
 * Checks how the factory picks files from a plug-in folder, loads them and owns the resulting
 * objects. Each test fills its own temporary folder, points the factory at it with setSearchRoot
 * and then loads or lists. Refusals are checked through their warnings: ignoreMessage has to be
 * called before the warning is due, and the test fails if the announced message does not come.
 */
#include "com/cominterfacefactory.h"
#include "core/cominterfacebase.h"
#include "tests/support/pluginfolder.h"

#include <QPointer>
#include <QtTest>

using Com::ComInterfaceFactory;

class ComInterfaceFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsKnownFilesAndExplainsEveryRefusal()
    {
        // The last argument is the name the file gets in the folder. Genuine plug-ins are stored
        // under unaccepted names and unusable files under accepted ones, so that the name check
        // and the load check are tested apart.
        PluginFolder folder;
        QVERIFY(folder.addBuilt("testcom_first", "comsim.so", "comsim.so"));
        QVERIFY(folder.addBuilt("testcom_duplicate", "comudp.so", "comudp.so"));
        QVERIFY(folder.addBuilt("testcom_other", "comserial.so", "comserial.so"));
        QVERIFY(folder.addBuilt("testcom_foreign", "commqtt.so", "commqtt.so"));
        QVERIFY(folder.addBuilt("testcom_first", "comsim.so", "ComAudioFile.so")); // accepted names are case-sensitive
        QVERIFY(folder.addBuilt("testcom_first", "comsim.so", "libextra.so"));
        QVERIFY(folder.addFile("coms7.so", "not a shared object"));
        QVERIFY(folder.addFile("readme.txt", "no filter matches this one"));

        ComInterfaceFactory factory;
        factory.setSearchRoot(folder.root());
        QSignalSpy loaded(&factory, &ComInterfaceFactory::pluginsLoaded);

        QTest::ignoreMessage(QtWarningMsg,
                             "ComInterfaceFactory: ignoring unknown file in plugins folder: \"ComAudioFile.so\"");
        QTest::ignoreMessage(QtWarningMsg, "ComInterfaceFactory: ignoring unknown file in plugins folder: \"libextra.so\"");
        // The loader's own error text depends on the platform, so the pattern asks for any text
        // that is not empty.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error:  \".*/coms7.so\"  Error:  \".+\"$"));
        // This file loads as a Qt plug-in and fails at the cast to the plug-in interface.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not cast:  \".*/commqtt.so\"$"));
        QTest::ignoreMessage(QtWarningMsg, "Duplicate plugins with name:  \"Test\"");
        factory.loadPlugins();
        // One signal for the whole load, in spite of the refusals.
        QCOMPARE(loaded.size(), 1);

        QCOMPARE(factory.pluginNames(), QStringList({"Other Test", "Test"}));
        QCOMPARE(factory.plugins().size(), 2);
        // The file that sorts first wins: comsim.so, not comudp.so.
        QCOMPARE(factory.getPlugin("Test")->objectName(), QStringLiteral("first"));
        QCOMPARE(factory.getPlugin("Other Test")->pluginType(), QStringLiteral("Other Test"));

        QTest::ignoreMessage(QtWarningMsg, "Plugin \"test\" not loaded.");
        // Type names are case-sensitive; an unknown one gives null and a warning.
        QCOMPARE(factory.getPlugin("test"), nullptr);
    }

    void listsOnlyAcceptedFilesByName()
    {
        PluginFolder folder;
        // Empty files are enough, because listing goes by the name and does not load anything.
        for (const QString &name : {"comudp.so", "comsim.so", "comaudiofile.so", "notes.dll"})
            QVERIFY(folder.addFile(name, ""));
        ComInterfaceFactory factory;
        factory.setSearchRoot(folder.root());
        QTest::ignoreMessage(QtWarningMsg, "ComInterfaceFactory: ignoring unknown file in plugins folder: \"notes.dll\"");
        const QStringList paths = factory.getPluginsFileInfo();
        const QDir plugins(folder.pluginsPath());
        // Sorted by name, not in the order in which the files were added.
        QCOMPARE(paths, QStringList({plugins.filePath("comaudiofile.so"), plugins.filePath("comsim.so"),
                                     plugins.filePath("comudp.so")}));
    }

    void missingFolderFallsBackToTheSearchRoot()
    {
        // The argument false leaves out the "plugins" subfolder, so the file lies in the search
        // root itself.
        PluginFolder folder(false);
        QVERIFY(folder.addBuilt("testcom_other", "comserial.so", "comserial.so"));
        ComInterfaceFactory factory;
        factory.setSearchRoot(folder.root());
        QTest::ignoreMessage(QtWarningMsg, "QStringList Com::ComInterfaceFactory::getPluginsFileInfo() currentDirectory "
                                           "cd into  \"plugins\"  failed");
        factory.loadPlugins();
        QCOMPARE(factory.pluginNames(), QStringList({"Other Test"}));
    }

    void emptyFolderLoadsNothing()
    {
        PluginFolder folder;
        ComInterfaceFactory factory;
        factory.setSearchRoot(folder.root());
        QSignalSpy loaded(&factory, &ComInterfaceFactory::pluginsLoaded);
        factory.loadPlugins();
        // Loading nothing does not announce a load.
        QCOMPARE(loaded.size(), 0);
        QVERIFY(factory.pluginNames().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, "Plugin \"Test\" not loaded.");
        QCOMPARE(factory.getPlugin("Test"), nullptr);
    }

    void loadingAgainReplacesTheObjectsAndUnloadDeletesThem()
    {
        PluginFolder folder;
        QVERIFY(folder.addBuilt("testcom_first", "comsim.so", "comsim.so"));
        ComInterfaceFactory factory;
        factory.setSearchRoot(folder.root());
        factory.loadPlugins();
        // QPointer turns null when its object is destroyed. That proves the deletion, where
        // comparing raw addresses could not: a new object may get the old address.
        QPointer<Com::ComInterfaceBase> first = factory.getPlugin("Test");
        QVERIFY(first);

        factory.loadPlugins();
        QVERIFY(!first);
        QPointer<Com::ComInterfaceBase> second = factory.getPlugin("Test");
        QVERIFY(second);

        factory.unload();
        QVERIFY(!second);
        QVERIFY(factory.pluginNames().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ComInterfaceFactoryTest)
#include "tst_cominterfacefactory.moc"
