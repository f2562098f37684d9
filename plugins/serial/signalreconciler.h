#pragma once

#include "core/comsignalconfig.h"
#include "core/enums.h"

#include <QList>
#include <QString>
#include <QStringList>

// Merges the column names a serial device announces with the instance's configured signal list:
// afterwards every column has exactly one signal, in column order. A configured signal that a column
// matches (names compared trimmed and case-insensitively) is kept whole; every other column gets a
// plain float64 signal with range 0 to 100. The notes explain new, missing, reordered, unnamed and
// repeated columns, in the order they are to be shown.

struct ReconcileNote
{
    QString message;
    Enums::NotificationSeverity severity = Enums::NotificationSeverity::Info;
};

struct ReconcileResult
{
    QList<ComSignalConfig> comSignals;
    QList<ReconcileNote> notes;
};

ReconcileResult reconcileSignals(const QStringList &columnNames, const QList<ComSignalConfig> &configured);

// True when the list only numbers the device's columns: every signal is the one the merge makes for
// an unnamed column at its place ("Channel 1", "Channel 2", ...), untouched since. Such a list names
// nothing the user chose, so a header's names may replace it.
bool isNumberedSignalList(const QList<ComSignalConfig> &signalList);
