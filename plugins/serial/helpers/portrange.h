#pragma once

#include <QString>

// The sentence that refuses a network port outside 1 to 65535, naming the configuration field by its
// label, e.g. "Port 70000 is out of range: use a port from 1 to 65535"; empty for a port in range.
// A port is checked before it is used, because a 16-bit port field would silently wrap a larger value.
QString portRangeError(const QString &fieldLabel, qint64 port);
