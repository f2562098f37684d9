#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QString>
#include <QStringList>

// True when both lists have the same length and, position by position, the same signal name
// (case-sensitive). Nothing else of the entries is compared.
bool sameSignalNames(const QList<ComSignalConfig> &a, const QList<ComSignalConfig> &b);

// Every name in double quotes, joined with ", ": Temp, Flow -> "Temp", "Flow". An empty name gives "".
QString quotedNameList(const QStringList &names);
