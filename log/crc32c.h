#pragma once

#include <QtGlobal>

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), the checksum of the recording files.

/// Continues a CRC-32C from `previous` over `length` bytes at `data`; the CRC of a whole buffer is
/// crc32c(0, data, size). Returns `previous` unchanged when `length` is 0 or negative.
/// Uses the processor's crc32 instruction when it has one, else the portable table.
quint32 crc32c(quint32 previous, const void *data, qint64 length);

namespace Crc32c {

/// Signature shared by both implementations and by crc32c() itself.
using Function = quint32 (*)(quint32 previous, const void *data, qint64 length);

/// True when the processor supports SSE4.2 (read once, at first use).
bool hardwareAvailable();

/// The CRC-32C of a stretch A followed by a stretch B, from the CRC of each and B's length. The
/// checksum is linear, so the same call also takes a stretch apart: combine(crc(A), crc(AB), |B|)
/// is crc(B).
quint32 combine(quint32 crcA, quint32 crcB, qint64 lengthB);

/// Table-driven implementation, one byte at a time; runs on every processor.
quint32 portable(quint32 previous, const void *data, qint64 length);

/// Implementation with the SSE4.2 crc32 instruction; call only when hardwareAvailable().
quint32 hardware(quint32 previous, const void *data, qint64 length);

/// Replaces the implementation behind crc32c() for its lifetime, so that tests can force the
/// portable path and benchmarks can measure the writer without checksums. Not thread-safe:
/// create it only while no recording is being written or read.
class ScopedImplementation
{
public:
    explicit ScopedImplementation(Function function);
    ~ScopedImplementation();
    ScopedImplementation(const ScopedImplementation &) = delete;
    ScopedImplementation &operator=(const ScopedImplementation &) = delete;

private:
    Function m_previous;
};

} // namespace Crc32c
