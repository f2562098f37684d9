#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>

enum class BandLayout { Octave = 0, ThirdOctave = 1 };

// Configuration of one audio-file instance; copied to its worker thread.
struct AudioFileConfigData
{
    QString audioFile;
    bool playback = true;
    int volume = 70; // percent, 0 to 100
    bool loop = true;
    BandLayout bandLayout = BandLayout::Octave;

    // From the configuration map of the interface editor; a missing key gives its default. "Off" and
    // "Third-octave" are matched exactly.
    static AudioFileConfigData fromVariantMap(const QVariantMap &configValues);
};

Q_DECLARE_METATYPE(AudioFileConfigData)
