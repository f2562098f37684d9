/*
 * Turns the editor's map of texts into the typed port settings of a serial instance. The text of a
 * key is fetched with a default for a missing one, and the line settings are then converted to the
 * numbers QSerialPort uses; text a converter does not know ends at that converter's default.
 */
#include "serialconfigdata.h"

#include "seriallineparser.h"

#include <limits>

namespace {

constexpr int DefaultBaudRate = 115200;

QString textValue(const QVariantMap &values, const char *key, const QString &fallback)
{
    return values.value(QLatin1String(key), fallback).toString();
}

int baudRateFromText(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // The range is checked in 64 bits before narrowing, so "3000000000" gives 115200 and not a
    // cut-off number.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return DefaultBaudRate;
    return int(value);
}

int dataBitsFromText(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // "7" gives 7, while "8", "9" and text that is no number all end at 8.
    return ok && value >= 5 && value <= 7 ? value : 8;
}

int parityFromText(const QString &text)
{
    // The codes jump from 0 to 2 because QSerialPort::Parity has no value 1.
    if (text == QLatin1String("Even"))
        return 2;
    if (text == QLatin1String("Odd"))
        return 3;
    if (text == QLatin1String("Space"))
        return 4;
    if (text == QLatin1String("Mark"))
        return 5;
    return 0;
}

int stopBitsFromText(const QString &text)
{
    // QSerialPort numbers one and a half stop bits 3, after two stop bits, so the codes do not
    // follow the length.
    if (text == QLatin1String("1.5"))
        return 3;
    if (text == QLatin1String("2"))
        return 2;
    return 1;
}

int flowControlFromText(const QString &text)
{
    if (text == QLatin1String("RTS/CTS"))
        return 1;
    if (text == QLatin1String("XON/XOFF"))
        return 2;
    return 0;
}

} // namespace

SerialConfigData applySerialConfigValues(SerialConfigData config, const QVariantMap &configValues)
{
    config.portName = textValue(configValues, "portName", QString());
    config.baudRate = baudRateFromText(textValue(configValues, "baudRate", QStringLiteral("115200")));
    config.dataBits = dataBitsFromText(textValue(configValues, "dataBits", QStringLiteral("8")));
    config.parity = parityFromText(textValue(configValues, "parity", QStringLiteral("None")));
    config.stopBits = stopBitsFromText(textValue(configValues, "stopBits", QStringLiteral("1")));
    config.flowControl = flowControlFromText(textValue(configValues, "flowControl", QStringLiteral("None")));
    config.delimiterMode = parseDelimiterMode(textValue(configValues, "delimiter", QStringLiteral("Auto")));
    config.customDelimiter = textValue(configValues, "customDelimiter", QString()).toUtf8();
    return config;
}

