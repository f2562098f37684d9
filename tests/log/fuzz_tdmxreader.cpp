// libFuzzer entry for the recording reader: any input must open or fail cleanly, and everything the
// reader hands out must lie inside the input.

#include "log/tdmxreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Log::TdmxReader reader;
    if (!reader.openData(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;

    const auto *end = reinterpret_cast<const uchar *>(data) + size;
    double sink = 0;
    for (const Log::TdmxRecordRef &record : reader.records()) {
        if (record.payload < reinterpret_cast<const uchar *>(data) || record.payload + record.payloadLength > end)
            __builtin_trap();
        const Log::TdmxBlockView view = reader.blockView(record);
        for (quint32 r = 0; r < view.rows; ++r) {
            sink += double(view.rowTime(r));
            for (quint32 c = 0; c < view.columns; ++c)
                sink += view.rowValues(r)[c];
        }
    }
    for (const Log::TdmxDamagedRange &range : reader.damagedRanges()) {
        if (range.start < 0 || range.end > qint64(size) || range.start > range.end)
            __builtin_trap();
    }
    if (reader.dataRows() > 0 && reader.indexEntries().isEmpty())
        __builtin_trap();
    volatile double keep = sink;
    (void)keep;
    return 0;
}
