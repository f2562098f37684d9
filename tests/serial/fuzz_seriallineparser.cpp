// libFuzzer entry for the serial line parser: any byte stream, cut into any chunks, in any delimiter
// mode, must give whole samples only (one value per expected column) and keep the buffer bounded.

#include "plugins/serial/seriallineparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const auto mode = static_cast<DelimiterMode>(data[0] % 6);
    const int expected = int(data[1] % 10) - 1;
    const size_t customLength = data[2] % 4;
    if (size < 3 + customLength)
        return 0;
    const QByteArray custom(reinterpret_cast<const char *>(data + 3), qsizetype(customLength));
    size_t position = 3 + customLength;

    SerialLineParser parser;
    parser.configure(expected, mode, custom);
    while (position < size) {
        // The first byte of every chunk gives its length, so the fuzzer also explores the cut points.
        const size_t length = std::min<size_t>(size - position - 1, data[position] + 1u);
        const QByteArray chunk(reinterpret_cast<const char *>(data + position + 1), qsizetype(length));
        position += length + 1;
        const SerialLineParser::ReadResult read = parser.feed(chunk);
        for (const SerialLineParser::LineResult &line : read.lines) {
            if (line.kind == SerialLineParser::LineKind::Sample && line.values.size() != parser.expectedColumns())
                __builtin_trap();
            if (line.kind != SerialLineParser::LineKind::Sample && !line.values.isEmpty())
                __builtin_trap();
            if (line.line.isEmpty())
                __builtin_trap();
        }
        if (parser.bufferedBytes() > SerialLineParser::maxBufferBytes)
            __builtin_trap();
        if (parser.delimiterResolved() && !parser.splitsOnWhitespace() && parser.delimiter().isEmpty())
            __builtin_trap();
    }
    return 0;
}
