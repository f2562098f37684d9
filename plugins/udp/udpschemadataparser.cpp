/*
 * Turns the signal list into field specifications once per configuration, then uses them to read
 * each datagram into a list of doubles. The list has one entry per configured signal, in the same
 * order; a signal that cannot be read yields 0.0 instead of being left out, so positions keep
 * matching. setConfig also works out the shortest datagram to accept and collects a text for each
 * signal it cannot place.
 */
#include "udpschemadataparser.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace {

// Works at any alignment, which matters as byte offsets are free. Bytes 01 02 read as 258 in
// big-endian and 513 in little-endian.
template<typename T>
T readField(const char *data, bool bigEndian)
{
    return bigEndian ? qFromBigEndian<T>(data) : qFromLittleEndian<T>(data);
}

} // namespace

UdpSchemaDataParser::UdpSchemaDataParser(QObject *parent)
    : QObject(parent)
{
}

void UdpSchemaDataParser::setConfig(const UdpConfigData &config)
{
    m_fieldSpecs.clear();
    m_undecodableSignals.clear();
    m_bigEndian = config.endianness == QLatin1String("Big");

    qint64 derivedLength = 0;
    m_fieldSpecs.reserve(config.comSignals.size());
    for (const ComSignalConfig &signal : config.comSignals) {
        const DataType type = signal.dataSignal.dataType();
        const QString name = signal.dataSignal.name();
        if (!signal.udp || !signal.udp->byteOffset) {
            m_undecodableSignals.append(QStringLiteral("signal \"%1\" has no byteOffset — it will always read 0.0").arg(name));
            // A placeholder without the valid mark keeps the later signals at their own index.
            m_fieldSpecs.append(UdpFieldSpec{});
            continue;
        }
        const int offset = *signal.udp->byteOffset;
        // In 64 bits: an offset near INT_MAX must not wrap round into the datagram.
        const qint64 end = qint64(offset) + dataTypeSize(type);
        // Rejected signals leave derivedLength alone; counting them would demand a length no
        // datagram can reach.
        if (end > maxDatagramSize) {
            m_undecodableSignals.append(
                QStringLiteral("signal \"%1\" has byteOffset %2, beyond any datagram — it will always read 0.0")
                    .arg(name)
                    .arg(offset));
            m_fieldSpecs.append(UdpFieldSpec{});
            continue;
        }
        UdpFieldSpec spec;
        spec.valid = true;
        spec.byteOffset = offset;
        // Minus one stands for no bit given; decode then takes bit 0.
        spec.bitNumber = type == DataType::Bool && signal.udp->bitNumber ? *signal.udp->bitNumber : -1;
        spec.dataType = type;
        // The furthest field end wins: an Int16 at offset 8 and a Float32 at offset 4 end at 10
        // and 8, which gives 10.
        derivedLength = qMax(derivedLength, end);
        m_fieldSpecs.append(spec);
    }
    // A configured size wins even when it is shorter than the fields need.
    m_minimumDatagramSize = config.packetSize >= 1 ? config.packetSize : int(derivedLength);
    for (const QString &text : std::as_const(m_undecodableSignals))
        qWarning().noquote() << "UdpSchemaDataParser::setConfig -" << text;
}

QList<double> UdpSchemaDataParser::decode(const QByteArray &datagram) const
{
    QList<double> values;
    values.reserve(m_fieldSpecs.size());
    const qint64 length = datagram.size();
    const char *data = datagram.constData();
    for (const UdpFieldSpec &spec : m_fieldSpecs) {
        // Still needed after the length check: with a packet size of 8, an 8-byte datagram is
        // accepted although an Int16 at offset 8 would end at 10. That signal reads 0.0 and the
        // others decode normally.
        if (!spec.valid || spec.byteOffset < 0 || qint64(spec.byteOffset) + dataTypeSize(spec.dataType) > length) {
            values.append(0.0);
            continue;
        }
        const char *field = data + spec.byteOffset;
        double value = 0.0;
        switch (spec.dataType) {
        case DataType::Bool: {
            const int bit = spec.bitNumber >= 0 && spec.bitNumber <= 7 ? spec.bitNumber : 0;
            // Bit 0 is the least significant: 0x0A with bit 3 gives 1, with bit 2 gives 0.
            value = (static_cast<quint8>(*field) >> bit) & 1 ? 1.0 : 0.0;
            break;
        }
        case DataType::Int8: value = static_cast<qint8>(*field); break;
        case DataType::UInt8: value = static_cast<quint8>(*field); break;
        case DataType::Int16: value = readField<qint16>(field, m_bigEndian); break;
        case DataType::UInt16: value = readField<quint16>(field, m_bigEndian); break;
        case DataType::Int32: value = readField<qint32>(field, m_bigEndian); break;
        case DataType::UInt32: value = readField<quint32>(field, m_bigEndian); break;
        case DataType::Float32: {
            // The byte order is settled on the integer and the bits are then copied, so no float
            // ever holds a swapped pattern. Bits 0x3FC00000 become 1.5.
            const quint32 bits = readField<quint32>(field, m_bigEndian);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            value = f;
            break;
        }
        case DataType::Float64: {
            const quint64 bits = readField<quint64>(field, m_bigEndian);
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        }
        values.append(value);
    }
    return values;
}
