// Start-up pieces that main() strings together: the environment it sets, the exit code of a
// broken root window, and the process-wide services as QML and the program both see them.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/startup.h"
#include "com/commanager.h"
#include "core/mediator.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"
#include "tests/support/programrun.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <atomic>

// These macros refer to the statically linked QML plugins, so that the linker keeps them and the
// imports in the test's QML resolve.
Q_IMPORT_QML_PLUGIN(TandemixPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void replacesTheUsersMaterialTheme();
    void brokenRootEndsWithExitCodeMinusOne();
    void servicesAreSharedWithQml();
    // Has to stay last: QtTest runs the slots in this order, and this one ends the log thread for
    // the whole process.
    void shutdownWaitsForTheLogThreadAndNeverCutsIt();
};

void TestStartup::replacesTheUsersMaterialTheme()
{
    // One variable starts with a value that must be overwritten, the other unset, so that Dense
    // can only come from the call.
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Light");
    qunsetenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT");
    Startup::setQuickControlsEnvironment();
    QCOMPARE(qgetenv("QT_QUICK_CONTROLS_MATERIAL_THEME"), QByteArray("Dark"));
    QCOMPARE(qgetenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT"), QByteArray("Dense"));
}

void TestStartup::brokenRootEndsWithExitCodeMinusOne()
{
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("Broken.qml")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Valid syntax with an unknown property: the file is found and read, but its root object
    // cannot be created.
    broken.write("import QtQuick\nItem { noSuchProperty: 1 }\n");
    broken.close();

    QQmlApplicationEngine engine;
    // Has to be in place before load(), which can report the failure at once. An exit() has no
    // effect before exec() runs, so in that case the -1 must wait in the queue for the loop to
    // start.
    Startup::exitOnRootCreationFailure(engine, *QCoreApplication::instance());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("noSuchProperty")));
    engine.load(QUrl::fromLocalFile(broken.fileName()));
    QCOMPARE(QCoreApplication::exec(), -1);
}

void TestStartup::servicesAreSharedWithQml()
{
    // A QPointer turns null when its object is deleted, which shows at the end what the engine
    // took with it.
    QPointer<Backend> backend = Backend::instance();
    QPointer<SessionDetailsManager> details = SessionDetailsManager::instance();
    auto engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImportPath(QStringLiteral(":/tandemix/imports"));

    // Called by hand in the way QML creates a singleton: the same engine is passed as QQmlEngine
    // and as QJSEngine.
    RealtimeDataModel *hub = RealtimeDataModel::create(engine.get(), engine.get());
    QVERIFY(hub);
    QCOMPARE(RealtimeDataModel::instance(), hub);
    QPointer<EventLogModel> eventLog = EventLogModel::create(engine.get(), engine.get());
    QCOMPARE(eventLog->rowCount(), 1);
    QCOMPARE(eventLog->index(0).data(EventLogModel::MessageRole).toString(), QStringLiteral("Tandemix 1.1.4 started"));

    QQmlComponent component(engine.get());
    component.setData("import QtQml\nimport Tandemix\nimport imports.commonstores\n"
                      "QtObject {\n"
                      "  property QtObject first: Backend\n"
                      "  property QtObject second: Backend\n"
                      "  property QtObject mediator: Mediator\n"
                      "  property QtObject details: SessionDetailsManager\n"
                      "  property QtObject log: EventLogModel\n"
                      "  property QtObject hub: RealtimeDataModel\n"
                      "  property bool ready: Backend.initialized\n"
                      "  property int severity: Enums.Error\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/startup-test.qml")));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    // Two uses of the name in QML give the one object that C++ holds, not an instance made for
    // QML.
    QCOMPARE(object->property("first").value<QObject *>(), backend.data());
    QCOMPARE(object->property("second").value<QObject *>(), backend.data());
    QCOMPARE(object->property("mediator").value<QObject *>(), &Mediator::instance());
    QCOMPARE(object->property("details").value<QObject *>(), details.data());
    QCOMPARE(object->property("log").value<QObject *>(), eventLog.data());
    QCOMPARE(object->property("hub").value<QObject *>(), hub);
    QCOMPARE(object->property("ready").toBool(), false);
    QCOMPARE(object->property("severity").toInt(), 3);

    // The object goes before the engine it was made in. hub is a plain pointer, so it is not read
    // after this.
    object.reset();
    engine.reset();
    // The program keeps its services; the engine takes the live-data models it was handed.
    QVERIFY(!backend.isNull());
    QVERIFY(!details.isNull());
    QVERIFY(eventLog.isNull());
}

void TestStartup::shutdownWaitsForTheLogThreadAndNeverCutsIt()
{
    Com::ComManager &manager = Com::ComManager::instance();
    if (!manager.logThread())
        manager.initializeLogging();
    QThread *logThread = manager.logThread();
    QVERIFY(logThread);

    // Work on the log thread that outlasts the first wait, as closing a large recording can.
    static std::atomic<bool> finished {false};
    // Has no parent, because moveToThread() refuses an object that has one.
    auto *worker = new QObject;
    worker->moveToThread(logThread);
    QSemaphore started;
    QMetaObject::invokeMethod(worker, [&started, worker] {
        started.release();
        // Has to be longer than the first wait in shutdownServices(), or the warning expected
        // below never comes and the case fails.
        QThread::sleep(4);
        finished = true;
        worker->deleteLater();
    });
    // Shutdown starts only once the work is running; otherwise the thread's loop could end before
    // the queued call is delivered. Waiting here also keeps the semaphore alive until the worker
    // has released it.
    started.acquire();

    QTest::ignoreMessage(QtWarningMsg, "Startup::shutdownServices - log thread still closing its recordings, waiting for it");
    Startup::shutdownServices();
    QVERIFY(finished); // ran to its end: never terminated
    // The flag shows that the work ended; this shows that the thread had ended too when
    // shutdownServices() returned. The thread object must still exist at this point.
    QVERIFY(logThread->isFinished());
}

int main(int argc, char *argv[])
{
    return runAsProgram<TestStartup, QGuiApplication>(argc, argv, [] {
        QGuiApplication::setApplicationVersion(QString::fromLatin1(Startup::ApplicationVersion));
    });
}

#include "tst_startup.moc"
