#pragma once

#include <QtGlobal>

// Result codes of S7Client calls: 0 is success; otherwise a 32-bit code in three parts, any of which
// may be present: a TCP part in the low 16 bits, an ISO-on-TCP part in bits 16 to 19 and a client
// (S7 protocol) part in bits 20 to 31.
namespace S7Error {

// TCP part.
constexpr quint32 TcpConnectionFailed = 0x00000001; // connect failed for another reason
constexpr quint32 TcpConnectionRefused = 0x00000002;
constexpr quint32 TcpTimeout = 0x00000003; // no connection or no answer within the time-out
constexpr quint32 TcpConnectionReset = 0x00000004; // the peer closed or reset the link
constexpr quint32 TcpInvalidAddress = 0x00000005; // not a dotted IPv4 address
constexpr quint32 TcpNotConnected = 0x00000006; // a call on a link that is not open
constexpr quint32 TcpSendFailed = 0x00000007;
constexpr quint32 TcpReceiveFailed = 0x00000008;
constexpr quint32 TcpInterrupted = 0x00000009; // a wait was cut short on purpose (S7Interrupt)
constexpr quint32 TcpPartMask = 0x0000FFFF;

// ISO-on-TCP part.
constexpr quint32 IsoConnectRefused = 0x00010000; // the connection request was refused or closed
constexpr quint32 IsoPartMask = 0x000F0000;

// Client part.
constexpr quint32 CliNegotiatingPdu = 0x00100000; // the setup communication was refused
constexpr quint32 CliInvalidParams = 0x00200000;
constexpr quint32 CliSizeOverPdu = 0x00700000;
constexpr quint32 CliInvalidPlcAnswer = 0x00800000; // an answer that does not fit the request
constexpr quint32 CliAddressOutOfRange = 0x00900000;
constexpr quint32 CliInvalidTransportSize = 0x00A00000;
constexpr quint32 CliItemNotAvailable = 0x00C00000;
constexpr quint32 CliInvalidValue = 0x00D00000;
constexpr quint32 CliFunctionNotAvailable = 0x01400000;
constexpr quint32 CliNeedPassword = 0x01D00000;
constexpr quint32 CliInvalidPassword = 0x01E00000;
constexpr quint32 CliFunctionRefused = 0x02300000;
constexpr quint32 CliPartMask = 0xFFF00000;

} // namespace S7Error
