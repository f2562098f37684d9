#include "app/startup.h"

#include "core/datasignal.h"
#include "core/sessionrecords.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QQmlApplicationEngine>

namespace Startup {

void registerSharedMetaTypes()
{
    qRegisterMetaType<DataSignalDto>("DataSignalDto");
    qRegisterMetaType<QList<DataSignalDto>>("QList<DataSignalDto>");
    qRegisterMetaType<ComInterface>("ComInterface");
    qRegisterMetaType<QList<ComInterface>>("QList<ComInterface>");
    qRegisterMetaType<SessionDetailsDto>("SessionDetailsDto");
    qRegisterMetaType<QList<DataSignal>>("QList<DataSignal>");
    qRegisterMetaType<DataSignalMap>("DataSignalMap");
}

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
