/*
 * Each struct carries only registration macros: QML_FOREIGN names a core class, and the macros
 * after it decide how QML may use that class. For a singleton the engine calls the wrapper's
 * static create(), which fetches the existing object and passes it through keepCppOwned before
 * returning it. The wrappers without create() expose plain elements, an anonymous type, a holder
 * of enumerators and value types.
 */
#pragma once

// The QML face of the application core in module Tandemix. The service classes stay free of QML
// macros; these wrappers name them and hand out the one process-wide instance of each.

#include "app/backend.h"
#include "app/sessiondetails.h"
#include "app/sessiondetailsmanager.h"
#include "app/sessionlistmodel.h"
#include "app/sessionproxymodel.h"
#include "core/datasignal.h"
#include "core/enums.h"
#include "core/mediator.h"
#include "core/result.h"
#include "services/helpactions.h"
#include "services/statusreporter.h"
#include "services/updatemanager.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace TandemixQml {

// Hands a process-wide object to QML while keeping it owned by the program.
template<typename T>
T *keepCppOwned(T *object)
{
    // Without an explicit ownership the engine takes over what a singleton's create() returns and
    // deletes it at its own end, while C++ code can still reach the object through instance().
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace TandemixQml

struct BackendQml
{
    Q_GADGET
    QML_FOREIGN(Backend)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Backend)
public:
    static Backend *create(QQmlEngine *, QJSEngine *) { return TandemixQml::keepCppOwned(Backend::instance()); }
};

struct MediatorQml
{
    Q_GADGET
    QML_FOREIGN(Mediator)
    QML_SINGLETON
    QML_NAMED_ELEMENT(Mediator)
public:
    static Mediator *create(QQmlEngine *, QJSEngine *) { return TandemixQml::keepCppOwned(&Mediator::instance()); }
};

struct SessionDetailsManagerQml
{
    Q_GADGET
    QML_FOREIGN(SessionDetailsManager)
    QML_SINGLETON
    QML_NAMED_ELEMENT(SessionDetailsManager)
public:
    static SessionDetailsManager *create(QQmlEngine *, QJSEngine *)
    {
        return TandemixQml::keepCppOwned(SessionDetailsManager::instance());
    }
};

// Having no name, the type cannot be written as an element in QML, but properties and return
// values of this type still resolve.
struct SessionDetailsQml
{
    Q_GADGET
    QML_FOREIGN(SessionDetails)
    QML_ANONYMOUS
};

// Not a singleton, so each element written in QML is an object of its own.
struct SessionListModelQml
{
    Q_GADGET
    QML_FOREIGN(SessionListModel)
    QML_NAMED_ELEMENT(SessionListModel)
};

struct SessionProxyModelQml
{
    Q_GADGET
    QML_FOREIGN(SessionProxyModel)
    QML_NAMED_ELEMENT(SessionProxyModel)
};

// QML reaches the enumerators through the type name; trying to create an element fails with the
// text below.
struct EnumsQml
{
    Q_GADGET
    QML_FOREIGN(Enums)
    QML_NAMED_ELEMENT(Enums)
    QML_UNCREATABLE("Enums is not creatable")
};

// Value type names must begin with a lower-case letter, unlike the element names above.
struct ResultQml
{
    Q_GADGET
    QML_FOREIGN(Result)
    QML_VALUE_TYPE(result)
    QML_UNCREATABLE("Result cannot be created directly in QML")
};

struct DataSignalQml
{
    Q_GADGET
    QML_FOREIGN(DataSignal)
    QML_VALUE_TYPE(dataSignal)
    QML_UNCREATABLE("DataSignal is made by the core")
};

// The status reporter, update check and help actions: one process-wide instance each.
struct StatusReporterQml
{
    Q_GADGET
    QML_FOREIGN(Status::StatusReporter)
    QML_SINGLETON
    QML_NAMED_ELEMENT(StatusReporter)
public:
    static Status::StatusReporter *create(QQmlEngine *, QJSEngine *)
    {
        return TandemixQml::keepCppOwned(Status::StatusReporter::instance());
    }
};

struct UpdateManagerQml
{
    Q_GADGET
    QML_FOREIGN(Update::UpdateManager)
    QML_SINGLETON
    QML_NAMED_ELEMENT(UpdateManager)
public:
    static Update::UpdateManager *create(QQmlEngine *, QJSEngine *)
    {
        return TandemixQml::keepCppOwned(&Update::UpdateManager::instance());
    }
};

struct HelpActionsQml
{
    Q_GADGET
    QML_FOREIGN(HelpActions)
    QML_SINGLETON
    QML_NAMED_ELEMENT(HelpActions)
public:
    static HelpActions *create(QQmlEngine *, QJSEngine *) { return TandemixQml::keepCppOwned(&HelpActions::instance()); }
};
