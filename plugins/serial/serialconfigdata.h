#pragma once

#include "core/comsignalconfig.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// How a line of a serial device is split into fields.
enum class DelimiterMode : int {
    Auto = 0,
    Comma = 1,
    Semicolon = 2,
    Tab = 3,
    Whitespace = 4,
    Custom = 5,
};

// Everything one serial instance needs to open and read its port. Copied by value from the plug-in
// object to the manager, the connection and the worker.
struct SerialConfigData
{
    QString instanceName;
    QString portName;
    int baudRate = 115200;
    int dataBits = 8;    // QSerialPort::DataBits
    int parity = 0;      // QSerialPort::Parity
    int stopBits = 1;    // QSerialPort::StopBits
    int flowControl = 0; // QSerialPort::FlowControl
    DelimiterMode delimiterMode = DelimiterMode::Auto;
    // As typed by the user, in UTF-8; escapes are resolved by the line parser.
    QByteArray customDelimiter;
    // One signal per column, in column order.
    QList<ComSignalConfig> comSignals;
};

// The record with its port and delimiter settings taken from the interface editor's map; every
// missing or unusable key takes its own default, never the previous value. Name and signals stay.
SerialConfigData applySerialConfigValues(SerialConfigData config, const QVariantMap &configValues);

Q_DECLARE_METATYPE(SerialConfigData)
