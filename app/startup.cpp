#include "app/startup.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QQmlApplicationEngine>

namespace Startup {

void setQuickControlsEnvironment()
{
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
}

void exitOnRootCreationFailure(QQmlApplicationEngine &engine, QCoreApplication &application)
{
    QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
            [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);
}

} // namespace Startup
