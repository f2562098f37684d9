#pragma once

#include <QtGlobal>

#include <cstddef>

// Building the requests and checking the answers of the S7 protocol as S7Client speaks it: TPKT
// (RFC 1006) frames that carry COTP (ISO 8073) TPDUs, which carry S7 PDUs. Pure functions over byte
// ranges; an answer is trusted only as far as every length in it agrees with the bytes received.
namespace S7Answer {

constexpr int TpktHeaderSize = 4;
constexpr int MaxTpktSize = 0xFFFF;
// S7 header of an answer (12) + read-var parameter (2) + item header (4): what a read answer adds to
// its data, so one read asks for at most PDU length - 18 bytes.
constexpr int ReadAnswerOverhead = 18;
// The smallest PDU length that still carries one byte of data in a read answer.
constexpr int MinimumPduLength = ReadAnswerOverhead + 1;

// The frame length a TPKT header announces, or -1 when the header is no valid TPKT header (wrong
// version or a length that cannot hold a COTP header).
int tpktLength(const quint8 *header);

// The COTP connection request for the local and remote TSAP.
int buildConnectionRequest(quint8 *out, quint16 localTsap, quint16 remoteTsap);
// The S7 setup-communication job asking for the PDU length.
int buildSetupRequest(quint8 *out, quint16 pduReference, quint16 pduLength);
// The S7 read-var job of size bytes of data block dbNumber from byte start.
int buildReadRequest(quint8 *out, quint16 pduReference, int dbNumber, int start, int size);
// Largest request any of the builders writes.
constexpr int MaxRequestSize = 31;

// Checks a whole TPKT frame holding a COTP connection confirm: 0, S7Error::IsoConnectRefused for a
// disconnect request or another TPDU type, S7Error::CliInvalidPlcAnswer for a malformed frame.
quint32 checkConnectionConfirm(const quint8 *frame, std::size_t size);

// Where the S7 PDU of a COTP data frame lies, or 0 for a frame that is no complete data TPDU.
// lastFragment tells whether the TPDU carries the end-of-TSDU mark.
quint32 locateData(const quint8 *frame, std::size_t size, std::size_t *pduOffset, bool *lastFragment);

// Checks an S7 setup-communication answer (the S7 PDU alone) and gives the granted PDU length:
// 0, S7Error::CliNegotiatingPdu when refused or too small to carry data, S7Error::CliInvalidPlcAnswer
// when malformed.
quint32 checkSetupAnswer(const quint8 *pdu, std::size_t size, quint16 pduReference, int *grantedPduLength);

// Checks an S7 read-var answer (the S7 PDU alone) to a request for expectedSize bytes and gives where
// the data lies: 0, a protocol or item error code, S7Error::CliInvalidPlcAnswer when malformed.
quint32 checkReadAnswer(const quint8 *pdu, std::size_t size, quint16 pduReference, int expectedSize,
                        std::size_t *dataOffset);

// The client code for an error class and code in an S7 answer header.
quint32 headerErrorCode(quint16 classAndCode);
// The client code for a return code of a read item other than success (0xFF).
quint32 itemErrorCode(quint8 returnCode);

} // namespace S7Answer
