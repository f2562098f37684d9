/*
 * Makes the shared value types known to Qt's meta-type system, so that queued connections, calls
 * by slot name and QML can find a type by its name and copy its values. It should run before the
 * first such use. Running it again is harmless, since registering a known type just returns its
 * existing id.
 */
#include "core/metatypes.h"

#include "core/cominterface.h"
#include "core/comsignalconfig.h"
#include "core/configfielddescriptor.h"
#include "core/databatch.h"
#include "core/datasample.h"
#include "core/datasignal.h"
#include "core/datasignaldto.h"
#include "core/datatype.h"
#include "core/discovereditem.h"
#include "core/enums.h"
#include "core/interfacestatistics.h"
#include "core/loggingconfig.h"
#include "core/loggingsession.h"
#include "core/rawframe.h"
#include "core/result.h"
#include "core/sessiondetailsdto.h"

#include <QMetaType>

void registerSharedMetaTypes()
{
    // The text must match the spelling used in signal and slot signatures, because Qt looks the
    // type up by that name.
    qRegisterMetaType<DataSignalDto>("DataSignalDto");
    qRegisterMetaType<QList<DataSignalDto>>("QList<DataSignalDto>");
    qRegisterMetaType<ComInterface>("ComInterface");
    qRegisterMetaType<QList<ComInterface>>("QList<ComInterface>");
    qRegisterMetaType<SessionDetailsDto>("SessionDetailsDto");
    qRegisterMetaType<QList<DataSignal>>("QList<DataSignal>");
    qRegisterMetaType<DataSignalMap>("DataSignalMap");

    // The remaining types register themselves on first use; registering them here as well makes
    // them known by name before any queued connection or QML lookup asks for them.
    qRegisterMetaType<DataType>("DataType");
    qRegisterMetaType<ValueKind>("ValueKind");
    qRegisterMetaType<DataSignal>("DataSignal");
    qRegisterMetaType<ComSignalConfig>("ComSignalConfig");
    qRegisterMetaType<QList<ComSignalConfig>>("QList<ComSignalConfig>");
    // Written without a space after the comma, the form to which Qt normalizes type names in
    // signatures.
    qRegisterMetaType<QMap<QString, QList<ComSignalConfig>>>("QMap<QString,QList<ComSignalConfig>>");
    qRegisterMetaType<DataSample>("DataSample");
    qRegisterMetaType<DataBatch>("DataBatch");
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<DiscoveredItem>("DiscoveredItem");
    qRegisterMetaType<ConfigFieldDescriptor>("ConfigFieldDescriptor");
    qRegisterMetaType<Result>("Result");
    qRegisterMetaType<QList<Result>>("QList<Result>");
    qRegisterMetaType<LoggingConfig>("LoggingConfig");
    qRegisterMetaType<LoggingSession>("LoggingSession");
    qRegisterMetaType<InterfaceStatistics>("InterfaceStatistics");
    // Without a name argument Qt takes the type's own name, scope included, so signatures must
    // spell out Enums::ComState, as onManagerState() does.
    qRegisterMetaType<Enums::ComState>();
    qRegisterMetaType<Enums::NotificationSeverity>();
    qRegisterMetaType<Enums::SignalDiscoveryMode>();
    qRegisterMetaType<Enums::LoggingSessionStatus>();
    qRegisterMetaType<Enums::RecordingState>();
    qRegisterMetaType<Enums::DbInitResult>();
}
