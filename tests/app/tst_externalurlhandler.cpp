/*
 * Follows a link from the environment it is opened in to the notice shown when no program takes
 * it. The first cases pass explicit environments to the static functions that remove an
 * application image's folders from path variables and look up the opener on PATH. The later ones
 * install the handler, change the process's own APPDIR and PATH, trigger the Help actions and
 * watch the handler's signal and the Backend's toast.
 */
#include "app/backend.h"
#include "app/externalurlhandler.h"
#include "services/deployment.h"
#include "services/helpactions.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestExternalUrlHandler : public QObject
{
    Q_OBJECT

private:
    // Starts from an empty environment, not the system's, so the results depend on the listed
    // variables alone.
    static QProcessEnvironment environment(const QList<QPair<QString, QString>> &variables)
    {
        QProcessEnvironment env;
        for (const auto &[name, value] : variables)
            env.insert(name, value);
        return env;
    }

    static QString makeOpener(const QString &folder)
    {
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/xdg-open");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\nexit 0\n");
        file.close();
        // A newly written file is not executable, and only an executable one can serve as an
        // opener.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void cleaning_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cleaned"); // null: removed

        const QString image = QStringLiteral("/tmp/.mount_x");
        // An entry is inside the image only if the match ends at a folder boundary:
        // /tmp/.mount_x/usr/bin goes, while /tmp/.mount_xy/bin merely begins with the same letters
        // and stays.
        QTest::newRow("common prefix is not inside")
                << "PATH" << "/tmp/.mount_x/usr/bin:/usr/bin:/tmp/.mount_xy/bin" << "/usr/bin:/tmp/.mount_xy/bin";
        // The first entry reduces to /tmp/.mount_x/lib once "." and ".." are resolved, so it is
        // recognised as inside.
        QTest::newRow("compared in cleaned form") << "LD_LIBRARY_PATH" << "/tmp/.mount_x/./usr/../lib:/usr/lib"
                                                  << "/usr/lib";
        QTest::newRow("image root itself") << "QT_PLUGIN_PATH" << "/tmp/.mount_x/:/opt/plugins" << "/opt/plugins";
        // When no entry is left the variable itself is removed, not set to an empty text.
        QTest::newRow("all inside is removed") << "LD_PRELOAD" << "/tmp/.mount_x/lib/hook.so" << QString();
        // The value splits into "/usr/share", "", "/tmp/.mount_x/share" and "". Dropping the third
        // and joining the rest gives "/usr/share::", so empty parts survive as they were.
        QTest::newRow("empty parts stay") << "XDG_DATA_DIRS" << "/usr/share::/tmp/.mount_x/share:" << "/usr/share::";
        QTest::newRow("case-sensitive") << "GTK_PATH" << "/TMP/.mount_x/gtk" << "/TMP/.mount_x/gtk";
        // HOME is not among the variables that are cleaned, so it keeps its value although it
        // points into the image.
        QTest::newRow("other variables untouched") << "HOME" << "/tmp/.mount_x/home" << "/tmp/.mount_x/home";
        Q_UNUSED(image)
    }

    void cleaning()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, cleaned);
        // LANG goes along as a control that has to come through every row unchanged.
        const QProcessEnvironment env = environment({{variable, value}, {QStringLiteral("LANG"), QStringLiteral("C")}});
        const QProcessEnvironment result = ExternalUrlHandler::cleanedEnvironment(env, QStringLiteral("/tmp/.mount_x"));
        // isNull() and not isEmpty(), because null is the table's mark for a removed variable.
        QCOMPARE(result.contains(variable), !cleaned.isNull());
        if (!cleaned.isNull())
            QCOMPARE(result.value(variable), cleaned);
        QCOMPARE(result.value(QStringLiteral("LANG")), QStringLiteral("C"));
    }

    void emptyAppDirKeepsEnvironment()
    {
        const QProcessEnvironment env = environment({{QStringLiteral("PATH"), QStringLiteral("/a:/b")}});
        // An empty image folder means there is nothing to remove. It must not be taken as a prefix
        // that matches every path.
        QCOMPARE(ExternalUrlHandler::cleanedEnvironment(env, QString()), env);
    }

    void openerIsLookedUpOnCleanedPath()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString image = root.filePath(QStringLiteral("image"));
        const QString insideOpener = makeOpener(image + QStringLiteral("/usr/bin"));
        const QString systemOpener = makeOpener(root.filePath(QStringLiteral("system/bin")));
        QVERIFY(!insideOpener.isEmpty() && !systemOpener.isEmpty());

        const QProcessEnvironment env = environment(
                {{QStringLiteral("PATH"), image + QStringLiteral("/usr/bin:") + root.filePath(QStringLiteral("system/bin"))}});
        // The image's folder comes first on PATH, so its opener wins until the environment is
        // cleaned. The next check then finds the system's.
        QCOMPARE(ExternalUrlHandler::openerProgram(env), insideOpener);
        QCOMPARE(ExternalUrlHandler::openerProgram(ExternalUrlHandler::cleanedEnvironment(env, image)), systemOpener);

        // An image that is the whole PATH leaves no opener at all, not the process's own PATH.
        const QProcessEnvironment onlyImage = environment({{QStringLiteral("PATH"), image + QStringLiteral("/usr/bin")}});
        QCOMPARE(ExternalUrlHandler::openerProgram(ExternalUrlHandler::cleanedEnvironment(onlyImage, image)), QString());
        // Empty entries never mean the working folder.
        QVERIFY(QDir::setCurrent(image + QStringLiteral("/usr/bin")));
        // The working folder now contains an opener, so treating an empty entry as the current
        // folder would return it here instead of nothing.
        QCOMPARE(ExternalUrlHandler::openerProgram(environment({{QStringLiteral("PATH"), QStringLiteral("::")}})),
                 QString());
    }

    // Every link passes the handler, inside an image or not, so that none can fail unseen.
    void installedForEveryLink()
    {
        QObject parent;
        qunsetenv("APPDIR");
        QVERIFY(ExternalUrlHandler::install(&parent));

        // An APPDIR that is set but empty must not prevent the installation either.
        qputenv("APPDIR", QByteArray());
        ExternalUrlHandler *handler = ExternalUrlHandler::install(&parent);
        QVERIFY(handler);
        QCOMPARE(handler->parent(), &parent);
        qunsetenv("APPDIR");
    }

    void linkNoProgramOpensIsSaidWithItsAddress_data()
    {
        QTest::addColumn<bool>("insideImage");
        QTest::addColumn<bool>("withOpener");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("notice");
        // The test platform has no browser: the desktop's way fails.
        QTest::newRow("documentation, no browser") << false << false << "/docs" << true;
        QTest::newRow("contact, image without an opener") << true << false << "/contact" << true;
        // The stub opener exits with 0, which counts as opened, so no notice is expected.
        QTest::newRow("documentation, image with an opener") << true << true << "/docs" << false;
    }

    void linkNoProgramOpensIsSaidWithItsAddress()
    {
        QFETCH(bool, insideImage);
        QFETCH(bool, withOpener);
        QFETCH(QString, action);
        QFETCH(bool, notice);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (withOpener)
            QVERIFY(!makeOpener(bin.path()).isEmpty());
        const QByteArray path = qgetenv("PATH");
        // PATH is replaced, not extended, so an opener installed on the machine running the test
        // cannot be found. Without the stub the folder is empty.
        qputenv("PATH", bin.path().toLocal8Bit());
        if (insideImage)
            qputenv("APPDIR", "/tmp/.mount_none");
        // Wired as the program wires it: the notice reaches the toast and the event log.
        auto *owner = new QObject;
        installExternalUrlHandler(owner);
        auto *handler = owner->findChild<ExternalUrlHandler *>();
        QVERIFY(handler);
        QSignalSpy notOpened(handler, &ExternalUrlHandler::linkNotOpened);
        QSignalSpy toasts(Backend::instance(), &Backend::notificationRequested);

        // The Help menu's actions, as the user triggers them.
        if (action == QLatin1String("/docs"))
            HelpActions::instance().openDocumentation();
        else
            HelpActions::instance().contactUs();
        // The clean-up comes before the comparisons because a failing one returns at once and
        // would leave the changed PATH and APPDIR to the following rows. The spies keep what they
        // recorded after the handler is gone.
        delete owner;
        qunsetenv("APPDIR");
        qputenv("PATH", path);

        // The action text doubles as the page's path, so the expected address is built from the
        // same table column.
        const QUrl address = Deployment::webPage(action.toLatin1().constData());
        QCOMPARE(notOpened.size(), notice ? 1 : 0);
        QCOMPARE(toasts.size(), notice ? 1 : 0);
        if (!notice)
            return;
        QCOMPARE(notOpened.first().first().toUrl(), address);
        QCOMPARE(toasts.first().first().toString(),
                 QStringLiteral("Links: No web browser could be started. Open this address yourself: %1")
                         .arg(address.toString()));
        QCOMPARE(toasts.first().at(1).value<Enums::NotificationSeverity>(), Enums::NotificationSeverity::Warning);
        // For a mailto link the text speaks of a mail program and gives the bare address without
        // its scheme.
        QCOMPARE(ExternalUrlHandler::unopenedLinkText(QUrl(QStringLiteral("mailto:help@example.org"))),
                 QStringLiteral("No mail program could be started. Write to: help@example.org"));
    }
};

// QDesktopServices needs a GUI application object, so the guiless main is not enough here.
QTEST_MAIN(TestExternalUrlHandler)
#include "tst_externalurlhandler.moc"
