#include "log/crc32c.h"

#include <array>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define TANDEMIX_CRC32C_X86 1
#endif

namespace {

constexpr quint32 reflectedPolynomial = 0x82F63B78u;

constexpr std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ reflectedPolynomial : crc >> 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<quint32, 256> table = makeTable();

quint32 chooseAndRun(quint32 previous, const void *data, qint64 length);

// Constant-initialised, so crc32c() works even from other files' static initialisers: the first
// call picks the implementation. Only ScopedImplementation changes it afterwards.
std::atomic<Crc32c::Function> activeImplementation{&chooseAndRun};

quint32 chooseAndRun(quint32 previous, const void *data, qint64 length)
{
    const Crc32c::Function chosen = Crc32c::hardwareAvailable() ? &Crc32c::hardware : &Crc32c::portable;
    activeImplementation.store(chosen, std::memory_order_relaxed);
    return chosen(previous, data, length);
}

} // namespace

quint32 crc32c(quint32 previous, const void *data, qint64 length)
{
    if (length <= 0)
        return previous;
    return activeImplementation.load(std::memory_order_relaxed)(previous, data, length);
}

namespace Crc32c {

bool hardwareAvailable()
{
#ifdef TANDEMIX_CRC32C_X86
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

quint32 portable(quint32 previous, const void *data, qint64 length)
{
    if (length <= 0)
        return previous;
    auto bytes = static_cast<const uchar *>(data);
    quint32 crc = ~previous;
    for (qint64 i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

#ifdef TANDEMIX_CRC32C_X86
__attribute__((target("sse4.2"))) quint32 hardware(quint32 previous, const void *data, qint64 length)
{
    if (length <= 0)
        return previous;
    auto bytes = static_cast<const uchar *>(data);
    quint32 crc = ~previous;
#ifdef __x86_64__
    quint64 wide = crc;
    for (; length >= 8; length -= 8, bytes += 8) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        wide = _mm_crc32_u64(wide, word);
    }
    crc = static_cast<quint32>(wide);
#else
    for (; length >= 4; length -= 4, bytes += 4) {
        quint32 word;
        std::memcpy(&word, bytes, sizeof word);
        crc = _mm_crc32_u32(crc, word);
    }
#endif
    for (; length > 0; --length, ++bytes)
        crc = _mm_crc32_u8(crc, *bytes);
    return ~crc;
}
#else
quint32 hardware(quint32 previous, const void *data, qint64 length)
{
    return portable(previous, data, length);
}
#endif

ScopedImplementation::ScopedImplementation(Function function)
    : m_previous(activeImplementation.load())
{
    activeImplementation.store(function);
}

ScopedImplementation::~ScopedImplementation()
{
    activeImplementation.store(m_previous);
}

} // namespace Crc32c
