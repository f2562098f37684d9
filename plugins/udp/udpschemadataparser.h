#pragma once

#include "udpconfigdata.h"

#include "core/datatype.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

// Where one signal's value lies in a datagram.
struct UdpFieldSpec
{
    bool valid = false;
    int byteOffset = -1;
    int bitNumber = -1; // Bool signals only
    DataType dataType = DataType::Float32;
};

// Turns one datagram into one value per configured signal: each signal's field is read at its fixed
// byte offset, in the instance's byte order, and widened to double without scaling. A field that is
// not inside the datagram reads 0.0, so the values always line up with the signal list.
// A signal without a byte offset, or with one that no datagram can reach, is undecodable: it reads
// 0.0, is left out of the derived minimum length and is named in undecodableSignals().
class UdpSchemaDataParser : public QObject
{
    Q_OBJECT

public:
    // Largest UDP payload over IPv4 (65535 less the 20-byte IP and 8-byte UDP headers); a field
    // ending beyond it can lie in no datagram.
    static constexpr qint64 maxDatagramSize = 65507;

    explicit UdpSchemaDataParser(QObject *parent = nullptr);

    // Replaces the whole configuration (endianness, signals, packet size).
    void setConfig(const UdpConfigData &config);
    // One value per signal, in signal-list order.
    QList<double> decode(const QByteArray &datagram) const;
    // Shortest datagram the connection hands to decode.
    int minimumDatagramSize() const { return m_minimumDatagramSize; }
    // One text per undecodable signal, in list order.
    QStringList undecodableSignals() const { return m_undecodableSignals; }

private:
    QList<UdpFieldSpec> m_fieldSpecs;
    QStringList m_undecodableSignals;
    bool m_bigEndian = false;
    int m_minimumDatagramSize = 0;
};
