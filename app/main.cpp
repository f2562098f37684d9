#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>

#include "qmlmoduleimports.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationVersion(QStringLiteral("1.1.4"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/tandemix/imports"));
    const QUrl url(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app,
        [url](QObject *object, const QUrl &objectUrl) {
            if (!object && url == objectUrl)
                QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);
    engine.load(url);
    return app.exec();
}
