#pragma once

#include <QString>
#include <QtGlobal>

// What a failed S7 call means for the user and for the worker: whether the failure will not go away
// by reconnecting, and a sentence in PLC terms that ends with the client's own text for the code.

// A pure client code that no reconnect can cure (address out of range, item not available, access refused, …).
bool isPermanentError(quint32 code);
// The client's text for the code, trimmed.
QString errorText(quint32 code);
// The sentence for a failed read of length bytes from byte start of data block dbNumber.
QString readErrorMessage(quint32 code, const QString &errorText, int dbNumber, int start, int length);
// The sentence for a failed connect to address:port with rack and slot.
QString connectErrorMessage(quint32 code, const QString &errorText, const QString &address, int port, int rack,
                            int slot);
// message, then " (detail)" when there is a detail.
QString withDetail(const QString &message, const QString &detail);
