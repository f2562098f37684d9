/*
 * Builds WAV files in memory and writes them to disk for the tests. wavFile turns a function of
 * frame and channel into interleaved little-endian samples and puts the 44 bytes of wavHeader in
 * front; writeFile stores the result. sineSample is a ready-made source for such a function.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// Writes RIFF/WAVE files for the tests: PCM of 8, 16 or 32 bits, or 32-bit float.
struct WavSpec
{
    int sampleRate = 48000;
    int channels = 2;
    int bitsPerSample = 16;
    bool isFloat = false;
};

inline QByteArray wavHeader(const WavSpec &spec, quint32 dataBytes, quint32 declaredRate)
{
    QByteArray header(44, '\0');
    char *h = header.data();
    const int blockAlign = spec.channels * spec.bitsPerSample / 8;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 header bytes plus the data. One second of
    // the default format has 48000 * 2 * 16 / 8 = 192000 data bytes, so 192036 is written here.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    // Format code 1 is integer PCM, 3 is IEEE float.
    qToLittleEndian<quint16>(spec.isFloat ? 3 : 1, h + 20);
    qToLittleEndian<quint16>(quint16(spec.channels), h + 22);
    qToLittleEndian<quint32>(declaredRate, h + 24);
    qToLittleEndian<quint32>(quint32(qint64(declaredRate) * blockAlign), h + 28);
    qToLittleEndian<quint16>(quint16(blockAlign), h + 32);
    qToLittleEndian<quint16>(quint16(spec.bitsPerSample), h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    return header;
}

// frames of audio whose sample (frame, channel) is sample(frame, channel) in -1 .. 1.
inline QByteArray wavFile(const WavSpec &spec, qint64 frames, const std::function<double(qint64, int)> &sample,
                          quint32 declaredRate = 0)
{
    QByteArray data;
    data.reserve(int(frames * spec.channels * spec.bitsPerSample / 8));
    for (qint64 i = 0; i < frames; ++i) {
        for (int c = 0; c < spec.channels; ++c) {
            const double v = std::clamp(sample(i, c), -1.0, 1.0);
            char bytes[4];
            if (spec.isFloat) {
                qToLittleEndian<float>(float(v), bytes);
                data.append(bytes, 4);
            } else if (spec.bitsPerSample == 8) {
                // 8-bit WAV samples are unsigned around 128: -1 becomes 1, 0 becomes 128 and 1
                // becomes 255.
                data.append(char(quint8(std::lround(v * 127.0 + 128.0))));
            } else if (spec.bitsPerSample == 16) {
                qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0)), bytes);
                data.append(bytes, 2);
            } else {
                qToLittleEndian<qint32>(qint32(std::lround(v * 2147483647.0)), bytes);
                data.append(bytes, 4);
            }
        }
    }
    // A declaredRate other than 0 goes into the header in place of the spec's rate; the samples
    // stay the same.
    return wavHeader(spec, quint32(data.size()), declaredRate ? declaredRate : quint32(spec.sampleRate)) + data;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline double sineSample(qint64 frame, double hz, int sampleRate, double amplitude = 0.5)
{
    return amplitude * std::sin(2.0 * M_PI * hz * double(frame) / sampleRate);
}
