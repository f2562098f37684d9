/*
 * Sorts the result codes of S7Client by what the failure means and words them for the user.
 * Everything rests on which bit ranges of a code are set: readErrorMessage asks isPermanentError
 * before it names a particular cause, while connectErrorMessage tests the ranges itself. Both
 * finish in withDetail, which adds the caller's error text. Nothing here keeps state.
 */
#include "s7messages.h"

#include "s7client.h"
#include "s7errorcodes.h"

namespace {

constexpr quint32 TransportParts = S7Error::TcpPartMask | S7Error::IsoPartMask;

QString accessHint()
{
    return QStringLiteral("On S7-1200 and S7-1500, allow \"PUT/GET communication from remote partner\" in the "
                          "CPU's protection settings and turn off \"Optimized block access\" for the DB.");
}

} // namespace

bool isPermanentError(quint32 code)
{
    // A TCP or ISO bit means the link itself failed, so the code counts as curable even when a
    // client part is set too. Past this test only client bits remain, which lets the switch
    // compare whole values.
    if (code & TransportParts)
        return false;
    switch (code) {
    case S7Error::CliSizeOverPdu:
    case S7Error::CliAddressOutOfRange:
    case S7Error::CliInvalidTransportSize:
    case S7Error::CliItemNotAvailable:
    case S7Error::CliInvalidValue:
    case S7Error::CliFunctionNotAvailable:
    case S7Error::CliNeedPassword:
    case S7Error::CliInvalidPassword:
    case S7Error::CliFunctionRefused:
        return true;
    // Reached by 0 and by client codes such as CliInvalidPlcAnswer and CliNegotiatingPdu.
    default:
        return false;
    }
}

QString errorText(quint32 code)
{
    return S7Client::errorText(code).trimmed();
}

QString withDetail(const QString &message, const QString &detail)
{
    if (detail.isEmpty())
        return message;
    // Both texts go in at one pass, so a "%1" inside message or detail is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(message, detail);
}

QString readErrorMessage(quint32 code, const QString &errorText, int dbNumber, int start, int length)
{
    QString sentence;
    if (!isPermanentError(code)) {
        sentence = QStringLiteral("Reading DB%1 failed.").arg(dbNumber);
    } else if (code == S7Error::CliItemNotAvailable) {
        sentence = QStringLiteral("DB%1 is not available on the PLC. Check that it exists and is downloaded, and "
                                  "that \"Optimized block access\" is turned off for it.")
                       .arg(dbNumber);
    } else if (code == S7Error::CliAddressOutOfRange) {
        // 64-bit so that the sum cannot overflow. It is one past the last byte: start 10 and
        // length 4 give bytes 10-13 and a needed length of 14.
        const qint64 end = qint64(start) + length;
        sentence = QStringLiteral("DB%1 bytes %2-%3 are outside the data block. Check that DB%1 is at least %4 bytes "
                                  "long and that \"Optimized block access\" is turned off for it.")
                       .arg(dbNumber)
                       .arg(start)
                       .arg(end - 1)
                       .arg(end);
    } else {
        sentence = QStringLiteral("The PLC refused to let Tandemix read DB%1. %2").arg(dbNumber).arg(accessHint());
    }
    return withDetail(sentence, errorText);
}

QString connectErrorMessage(quint32 code, const QString &errorText, const QString &address, int port, int rack,
                            int slot)
{
    const QString endpoint = port == 102 ? address : QStringLiteral("%1:%2").arg(address).arg(port);
    QString sentence;
    // With no ISO or client bit set, only TCP was involved. The client part is tested next, which
    // leaves the rack and slot sentence to codes whose highest part is ISO, such as
    // IsoConnectRefused.
    if ((code & 0xFFFF0000u) == 0) {
        sentence = QStringLiteral("Could not reach the PLC at %1. Check the IP address, that this PC has a network "
                                  "route to it, and that the PLC is running.")
                       .arg(endpoint);
    } else if (code & S7Error::CliPartMask) {
        sentence = QStringLiteral("The PLC at %1 answered but refused the session. %2").arg(endpoint, accessHint());
    } else {
        sentence = QStringLiteral("The PLC at %1 did not accept a connection on rack %2, slot %3. Use rack 0, slot 1 "
                                  "for S7-1200, S7-1500, and rack 0, slot 2 for S7-300. Also check that PUT/GET "
                                  "access is allowed in the CPU's protection settings.")
                       .arg(endpoint)
                       .arg(rack)
                       .arg(slot);
    }
    return withDetail(sentence, errorText);
}
