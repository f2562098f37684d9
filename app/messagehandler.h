#pragma once

#include <QtGlobal>
#include <QString>

// The process-wide log sink of the executable.
//
// Writes one line per warning, critical or fatal message to standard error, shaped
// "[hh:mm:ss.zzz] [TAG  ] message"; debug and info messages are dropped. Colours are used only
// when TANDEMIX_COLOR_OUTPUT is 1 at the first message of the process. A fatal message aborts.
// Qt's font-matching notice "OpenType support missing for ..., script N" is written once per script.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
