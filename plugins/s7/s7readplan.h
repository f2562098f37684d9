#pragma once

#include "core/comsignalconfig.h"

#include <QList>
#include <QtGlobal>

// One read of one data block: bytes start to start + length - 1 of data block dbNumber.
struct S7ReadBlock
{
    int dbNumber = 0;
    int start = 0;
    int length = 0;

    friend bool operator==(const S7ReadBlock &a, const S7ReadBlock &b)
    {
        return a.dbNumber == b.dbNumber && a.start == b.start && a.length == b.length;
    }
};

// Where one signal's value lies: at offset in the buffer of block blockIndex (-1: not read).
struct S7ValueMapping
{
    int blockIndex = -1;
    int offset = 0;
    int dataType = 7;
    int bitNumber = 0;

    friend bool operator==(const S7ValueMapping &a, const S7ValueMapping &b)
    {
        return a.blockIndex == b.blockIndex && a.offset == b.offset && a.dataType == b.dataType
            && a.bitNumber == b.bitNumber;
    }
};

// The blocks to read per poll (one per data block, ascending by number) and one mapping per signal,
// in signal-list order.
struct S7ReadPlan
{
    QList<S7ReadBlock> blocks;
    QList<S7ValueMapping> mappings;
};

// Data blocks 1 to 65535 with bytes 0 to 65535 can be addressed.
constexpr int S7MaxDbNumber = 65535;
constexpr int S7MaxByteAddress = 65535;

// The signal has both a data-block number and a byte offset.
bool hasS7Address(const ComSignalConfig &signal);
// The signal has an S7 address, and its data block and every byte of its value lie in range.
bool isS7Addressable(const ComSignalConfig &signal);

// One block per data block covering all its addressable signals, however far apart.
S7ReadPlan buildReadPlan(const QList<ComSignalConfig> &comSignals);
// The big-endian value at bytes as a double; a quiet NaN for an unknown type number.
double decodeValue(const quint8 *bytes, unsigned dataType, unsigned bitNumber);
// The sum of the blocks' lengths.
qint64 totalBytes(const S7ReadPlan &plan);
