#pragma once

#include <QString>
#include <QStringList>

// How the serial plug-in matches the names of a device's columns: with the signal list, and with
// the header that settled the columns. Names are compared without regard to case and blanks at
// either end, so a header "temperature" names the signal "Temperature".

// A column or signal name as it is matched: blanks at either end removed, lower case.
QString normalisedColumnName(const QString &name);
// True when both lists name the same columns in the same order, by normalisedColumnName.
bool sameColumnNames(const QStringList &a, const QStringList &b);
// The name of a column that has none, by its place counted from 0: "Channel 1" for the first.
QString numberedColumnName(qsizetype index);
