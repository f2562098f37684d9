/*
 * Writes S7 requests into a caller's buffer and takes answers apart layer by layer, without
 * sockets or shared state. A request is laid down outermost header first: TPKT and COTP, then the
 * S7 job header, then the parameters. Incoming bytes go the other way: a frame's length is checked
 * and its payload located, and the S7 PDU joined from such payloads is then checked against the
 * reference of its request. The checks return 0 or an S7Error code, and their output parameters
 * may be used only after 0.
 */
#include "s7answer.h"

#include "s7errorcodes.h"

#include <algorithm>
#include <iterator>

namespace S7Answer {

namespace {

constexpr quint8 TpktVersion = 0x03;
constexpr quint8 CotpConnectionRequest = 0xE0;
constexpr quint8 CotpConnectionConfirm = 0xD0;
constexpr quint8 CotpDisconnectRequest = 0x80;
constexpr quint8 CotpError = 0x70;
constexpr quint8 CotpData = 0xF0;
constexpr quint8 CotpEndOfTsdu = 0x80;
constexpr quint8 S7ProtocolId = 0x32;
constexpr quint8 S7Job = 0x01;
constexpr quint8 S7Ack = 0x02;
constexpr quint8 S7AckData = 0x03;
constexpr quint8 FunctionReadVar = 0x04;
constexpr quint8 FunctionSetup = 0xF0;
constexpr quint8 AreaDataBlock = 0x84;
constexpr quint8 TransportByte = 0x02;
constexpr quint8 ItemSuccess = 0xFF;
constexpr int S7AnswerHeaderSize = 12;
constexpr int S7JobHeaderSize = 10;

// Joins single bytes instead of casting the pointer, so neither host byte order nor alignment
// matters: 0x01 0xE0 gives 0x01E0, which is 480.
quint16 readU16(const quint8 *p)
{
    return quint16((quint16(p[0]) << 8) | p[1]);
}

void writeU16(quint8 *p, quint16 value)
{
    p[0] = quint8(value >> 8);
    p[1] = quint8(value);
}

// TPKT header and COTP data header in front of an S7 PDU of pduSize bytes.
int writeDataHeaders(quint8 *out, int pduSize)
{
    // The TPKT length counts its own four bytes and the COTP header too: a 24-byte read job gives
    // 4 + 3 + 24 = 31.
    const int total = TpktHeaderSize + 3 + pduSize;
    out[0] = TpktVersion;
    out[1] = 0;
    writeU16(out + 2, quint16(total));
    out[4] = 2; // length indicator: type and TPDU number follow
    out[5] = CotpData;
    out[6] = CotpEndOfTsdu;
    return TpktHeaderSize + 3;
}

// Takes ten bytes, two fewer than an answer header, since a job has no error word. The data length
// at offset 8 is zero because the jobs built here carry parameters alone.
int writeJobHeader(quint8 *out, quint16 pduReference, int parameterLength)
{
    out[0] = S7ProtocolId;
    out[1] = S7Job;
    writeU16(out + 2, 0);
    writeU16(out + 4, pduReference);
    writeU16(out + 6, quint16(parameterLength));
    writeU16(out + 8, 0);
    return S7JobHeaderSize;
}

// The common part of every answer: protocol id, answer type, reference and header error, then the
// parameter and data lengths against what arrived. Gives the parameter length through plen.
quint32 checkAnswerHeader(const quint8 *pdu, std::size_t size, quint16 pduReference, int *plen, int *dlen)
{
    if (size < std::size_t(S7AnswerHeaderSize) || pdu[0] != S7ProtocolId)
        return S7Error::CliInvalidPlcAnswer;
    if (pdu[1] != S7AckData && pdu[1] != S7Ack)
        return S7Error::CliInvalidPlcAnswer;
    if (readU16(pdu + 4) != pduReference)
        return S7Error::CliInvalidPlcAnswer;
    // The error is read before the answer type is narrowed down: a plain acknowledgement can carry
    // a refusal worth reporting, but without an error it holds no result and is malformed for both
    // callers.
    const quint16 error = readU16(pdu + 10);
    if (error != 0)
        return headerErrorCode(error);
    if (pdu[1] != S7AckData)
        return S7Error::CliInvalidPlcAnswer;
    *plen = readU16(pdu + 6);
    *dlen = readU16(pdu + 8);
    // Surplus bytes after the data are tolerated, a shortfall is not. Once this passes, callers
    // may index within the two lengths without looking at size again.
    if (std::size_t(S7AnswerHeaderSize) + std::size_t(*plen) + std::size_t(*dlen) > size)
        return S7Error::CliInvalidPlcAnswer;
    return 0;
}

} // namespace

// Reads four bytes, so the caller must hold at least those. The length includes the header itself,
// which makes 6 the smallest accepted value.
int tpktLength(const quint8 *header)
{
    if (header[0] != TpktVersion)
        return -1;
    const int length = readU16(header + 2);
    // Room for at least the COTP length indicator and TPDU type.
    if (length < TpktHeaderSize + 2)
        return -1;
    return length;
}

int buildConnectionRequest(quint8 *out, quint16 localTsap, quint16 remoteTsap)
{
    // 0x16 is the whole frame of 22 bytes and 0x11 the 17 that follow the length indicator.
    // Changing an option means adjusting both, and the TSAP offsets 16 and 20 below.
    static constexpr quint8 fixedPart[] = {
        TpktVersion, 0x00, 0x00, 0x16,
        0x11, CotpConnectionRequest, 0x00, 0x00, 0x00, 0x01, 0x00,
        0xC0, 0x01, 0x0A, // TPDU size 1024
        0xC1, 0x02, 0x00, 0x00, // calling TSAP
        0xC2, 0x02, 0x00, 0x00, // called TSAP
    };
    std::copy(std::begin(fixedPart), std::end(fixedPart), out);
    writeU16(out + 16, localTsap);
    writeU16(out + 20, remoteTsap);
    return int(sizeof fixedPart);
}

int buildSetupRequest(quint8 *out, quint16 pduReference, quint16 pduLength)
{
    constexpr int parameterLength = 8;
    // The header writers return 7 and 10, so p ends up on the first parameter byte, at offset 17.
    quint8 *p = out + writeDataHeaders(out, S7JobHeaderSize + parameterLength);
    p += writeJobHeader(p, pduReference, parameterLength);
    p[0] = FunctionSetup;
    p[1] = 0;
    writeU16(p + 2, 1); // parallel jobs with acknowledgement, calling
    writeU16(p + 4, 1); // and called
    writeU16(p + 6, pduLength);
    return TpktHeaderSize + 3 + S7JobHeaderSize + parameterLength;
}

// At 7 + 10 + 14 = 31 bytes this request sets MaxRequestSize. Arguments are narrowed to their
// fields here, so the caller must keep them in range, as S7Client::dbRead does.
int buildReadRequest(quint8 *out, quint16 pduReference, int dbNumber, int start, int size)
{
    constexpr int parameterLength = 14;
    quint8 *p = out + writeDataHeaders(out, S7JobHeaderSize + parameterLength);
    p += writeJobHeader(p, pduReference, parameterLength);
    p[0] = FunctionReadVar;
    p[1] = 1; // one item
    p[2] = 0x12; // variable specification
    p[3] = 0x0A; // length of the address that follows
    p[4] = 0x10; // syntax: S7 any
    p[5] = TransportByte;
    writeU16(p + 6, quint16(size));
    writeU16(p + 8, quint16(dbNumber));
    p[10] = AreaDataBlock;
    // The address counts bits in 24 bits: byte 100 becomes 800, sent as 00 03 20. The last byte
    // that fits is 0x1FFFFF.
    const quint32 bitAddress = quint32(start) * 8;
    p[11] = quint8(bitAddress >> 16);
    p[12] = quint8(bitAddress >> 8);
    p[13] = quint8(bitAddress);
    return TpktHeaderSize + 3 + S7JobHeaderSize + parameterLength;
}

quint32 checkConnectionConfirm(const quint8 *frame, std::size_t size)
{
    if (size < std::size_t(TpktHeaderSize + 2) || tpktLength(frame) != int(size))
        return S7Error::CliInvalidPlcAnswer;
    const std::size_t lengthIndicator = frame[4];
    // The indicator does not count its own byte, hence the extra 1.
    if (lengthIndicator < 1 || TpktHeaderSize + 1 + lengthIndicator > size)
        return S7Error::CliInvalidPlcAnswer;
    // Only the high nibble names the TPDU type here; the low one is ignored.
    switch (frame[5] & 0xF0) {
    case CotpConnectionConfirm:
        // Six bytes cover the type, two references of two bytes each and the class.
        return lengthIndicator >= 6 ? 0 : S7Error::CliInvalidPlcAnswer;
    case CotpDisconnectRequest:
    case CotpError:
        return S7Error::IsoConnectRefused;
    default:
        return S7Error::CliInvalidPlcAnswer;
    }
}

quint32 locateData(const quint8 *frame, std::size_t size, std::size_t *pduOffset, bool *lastFragment)
{
    if (size < std::size_t(TpktHeaderSize + 3) || tpktLength(frame) != int(size))
        return S7Error::CliInvalidPlcAnswer;
    const std::size_t lengthIndicator = frame[4];
    // An indicator of at least 2 guarantees that frame[6], read below, belongs to the header. With
    // the usual 2 the PDU starts at offset 7; a frame of just 7 bytes is a valid empty fragment.
    if (lengthIndicator < 2 || TpktHeaderSize + 1 + lengthIndicator > size || frame[5] != CotpData)
        return S7Error::CliInvalidPlcAnswer;
    *pduOffset = TpktHeaderSize + 1 + lengthIndicator;
    *lastFragment = (frame[6] & CotpEndOfTsdu) != 0;
    return 0;
}

quint32 checkSetupAnswer(const quint8 *pdu, std::size_t size, quint16 pduReference, int *grantedPduLength)
{
    int plen = 0;
    int dlen = 0;
    const quint32 header = checkAnswerHeader(pdu, size, pduReference, &plen, &dlen);
    // A malformed answer keeps its own code, while any error the PLC reports in the header becomes
    // a failed negotiation.
    if (header == S7Error::CliInvalidPlcAnswer)
        return header;
    if (header != 0)
        return S7Error::CliNegotiatingPdu;
    const quint8 *parameter = pdu + S7AnswerHeaderSize;
    if (plen < 8 || parameter[0] != FunctionSetup)
        return S7Error::CliInvalidPlcAnswer;
    const int granted = readU16(parameter + 6);
    if (granted < MinimumPduLength)
        return S7Error::CliNegotiatingPdu;
    *grantedPduLength = granted;
    return 0;
}

quint32 checkReadAnswer(const quint8 *pdu, std::size_t size, quint16 pduReference, int expectedSize,
                        std::size_t *dataOffset)
{
    int plen = 0;
    int dlen = 0;
    const quint32 header = checkAnswerHeader(pdu, size, pduReference, &plen, &dlen);
    if (header != 0)
        return header;
    const quint8 *parameter = pdu + S7AnswerHeaderSize;
    // The length is tested first, so the parameter bytes are read only when they exist. One data
    // byte is enough at this point, because a failed item needs no more than its return code.
    if (plen != 2 || parameter[0] != FunctionReadVar || parameter[1] != 1 || dlen < 1)
        return S7Error::CliInvalidPlcAnswer;
    const quint8 *item = parameter + plen;
    if (item[0] != ItemSuccess)
        return itemErrorCode(item[0]);
    if (dlen < 4)
        return S7Error::CliInvalidPlcAnswer;
    // The unit depends on the transport size: 222 bytes arrive as 1776 under the bit-counted types
    // and as 222 under the others.
    int itemBytes = readU16(item + 2);
    switch (item[1]) {
    case 0x03: // bit
    case 0x04: // byte, word, double word: length in bits
    case 0x05: // integer
        if (itemBytes % 8 != 0)
            return S7Error::CliInvalidPlcAnswer;
        itemBytes /= 8;
        break;
    case 0x07: // real
    case 0x09: // octet string: length in bytes
        break;
    default:
        return S7Error::CliInvalidPlcAnswer;
    }
    // The size must match the request exactly, as the caller copies that many bytes. Data may run
    // on past the item, for instance with a fill byte.
    if (itemBytes != expectedSize || 4 + itemBytes > dlen)
        return S7Error::CliInvalidPlcAnswer;
    *dataOffset = std::size_t(S7AnswerHeaderSize) + std::size_t(plen) + 4;
    return 0;
}

// The class is the high byte and the code the low one. Pairs not listed count as a refusal, so a
// nonzero error is not lost.
quint32 headerErrorCode(quint16 classAndCode)
{
    switch (classAndCode) {
    case 0x8104:
        return S7Error::CliFunctionNotAvailable;
    case 0x8500:
        return S7Error::CliSizeOverPdu;
    case 0xD241:
        return S7Error::CliNeedPassword;
    case 0xD602:
        return S7Error::CliInvalidPassword;
    case 0xDC01:
        return S7Error::CliInvalidValue;
    default:
        return S7Error::CliFunctionRefused;
    }
}

quint32 itemErrorCode(quint8 returnCode)
{
    switch (returnCode) {
    case 0x05:
        return S7Error::CliAddressOutOfRange;
    case 0x0A:
        return S7Error::CliItemNotAvailable;
    case 0x06:
        return S7Error::CliInvalidTransportSize;
    default:
        return S7Error::CliFunctionRefused;
    }
}

} // namespace S7Answer
