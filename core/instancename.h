#pragma once

#include <QString>

// Whether instanceName may name a new instance: it is not empty and `taken` (whether the caller
// already holds an instance of that name) is false. A refusal is logged as
// "<caller> - empty instance name" or "<caller> - instance already exists: <name>", caller being
// "Class::method()". Every plug-in object and connection manager checks a new name here.
bool acceptsNewInstanceName(const QString &instanceName, bool taken, const char *caller);
