#include "log/crc32c.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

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

// Product of two polynomials modulo the CRC polynomial, in the reflected bit order of the register
// (bit 31 is x^0).
constexpr quint32 multiplyModP(quint32 a, quint32 b)
{
    quint32 product = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (a & 0x80000000u)
            product ^= b;
        a <<= 1;
        b = (b & 1u) ? (b >> 1) ^ reflectedPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo the polynomial: what running the register over `bytes` zero bytes multiplies by.
constexpr quint32 zeroBytesOperator(qint64 bytes)
{
    quint32 result = 0x80000000u; // x^0
    quint32 square = 0x00800000u; // x^8
    for (; bytes > 0; bytes >>= 1) {
        if (bytes & 1)
            result = multiplyModP(result, square);
        square = multiplyModP(square, square);
    }
    return result;
}

// Advances a register state over a fixed number of zero bytes with four table look-ups.
struct ZeroBytesShift
{
    std::array<std::array<quint32, 256>, 4> table{};

    constexpr explicit ZeroBytesShift(qint64 bytes)
    {
        const quint32 factor = zeroBytesOperator(bytes);
        for (int k = 0; k < 4; ++k) {
            for (quint32 b = 0; b < 256; ++b)
                table[k][b] = multiplyModP(b << (8 * k), factor);
        }
    }

    quint32 operator()(quint32 crc) const
    {
        return table[0][crc & 0xFFu] ^ table[1][(crc >> 8) & 0xFFu] ^ table[2][(crc >> 16) & 0xFFu] ^ table[3][crc >> 24];
    }
};

// Advances a register over 2^k zero bytes for every k, built on first use.
const ZeroBytesShift &powerOfTwoShift(int k)
{
    static const std::vector<ZeroBytesShift> shifts = [] {
        std::vector<ZeroBytesShift> all;
        all.reserve(63);
        for (int bit = 0; bit < 63; ++bit)
            all.emplace_back(qint64(1) << bit);
        return all;
    }();
    return shifts[size_t(k)];
}

constexpr qint64 longStride = 8192;
constexpr qint64 shortStride = 256;
constexpr ZeroBytesShift longShift(longStride);
constexpr ZeroBytesShift shortShift(shortStride);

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

quint32 combine(quint32 crcA, quint32 crcB, qint64 lengthB)
{
    // The pre- and post-inversions of the two CRCs cancel out: crc(AB) = crcA * x^(8 |B|) + crcB.
    quint32 shifted = crcA;
    for (int bit = 0; lengthB > 0; ++bit, lengthB >>= 1) {
        if (lengthB & 1)
            shifted = powerOfTwoShift(bit)(shifted);
    }
    return shifted ^ crcB;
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
#ifdef __x86_64__
// The crc32 instruction has a latency of three cycles but accepts one per cycle, so three streams
// over three neighbouring stretches run about three times as fast as one; their register states are
// then joined by advancing the earlier ones over the length of what follows (the register is linear
// in its input, and a stream started from 0 contributes exactly its own state).
__attribute__((target("sse4.2"))) static quint32 threeStreams(quint32 crc, const uchar *&bytes, qint64 &length,
                                                             qint64 stride, const ZeroBytesShift &shift)
{
    for (; length >= 3 * stride; length -= 3 * stride, bytes += 3 * stride) {
        quint64 first = crc;
        quint64 second = 0;
        quint64 third = 0;
        for (qint64 i = 0; i < stride; i += 8) {
            quint64 a, b, c;
            std::memcpy(&a, bytes + i, 8);
            std::memcpy(&b, bytes + stride + i, 8);
            std::memcpy(&c, bytes + 2 * stride + i, 8);
            first = _mm_crc32_u64(first, a);
            second = _mm_crc32_u64(second, b);
            third = _mm_crc32_u64(third, c);
        }
        crc = shift(quint32(first)) ^ quint32(second);
        crc = shift(crc) ^ quint32(third);
    }
    return crc;
}
#endif

__attribute__((target("sse4.2"))) quint32 hardware(quint32 previous, const void *data, qint64 length)
{
    if (length <= 0)
        return previous;
    auto bytes = static_cast<const uchar *>(data);
    quint32 crc = ~previous;
#ifdef __x86_64__
    crc = threeStreams(crc, bytes, length, longStride, longShift);
    crc = threeStreams(crc, bytes, length, shortStride, shortShift);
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
