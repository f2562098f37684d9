/*
 * Converts the editor's untyped map into a typed configuration in which volume is within range and
 * unrecognised option text falls back to a fixed choice.
 */
#include "audiofileconfigdata.h"

#include <algorithm>

AudioFileConfigData AudioFileConfigData::fromVariantMap(const QVariantMap &configValues)
{
    AudioFileConfigData config;
    config.audioFile = configValues.value(QStringLiteral("audioFile")).toString().trimmed();
    // Anything but the exact "Off" counts as on, even "off" or an empty text.
    config.playback = configValues.value(QStringLiteral("playback"), QStringLiteral("On")).toString()
                      != QLatin1String("Off");
    // 150 becomes 100 and -5 becomes 0; text that is no number converts to 0, not 70.
    config.volume = std::clamp(configValues.value(QStringLiteral("volume"), 70).toInt(), 0, 100);
    config.loop = configValues.value(QStringLiteral("loop"), QStringLiteral("On")).toString() != QLatin1String("Off");
    config.bandLayout = configValues.value(QStringLiteral("bandLayout"), QStringLiteral("Octave")).toString()
                                == QLatin1String("Third-octave")
                            ? BandLayout::ThirdOctave
                            : BandLayout::Octave;
    return config;
}
