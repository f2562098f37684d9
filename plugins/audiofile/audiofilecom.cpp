/*
 * Keeps one AudioFileConnection per instance name, with the instance's configuration and signal
 * list in two more maps under the same name. Connecting parses and stores the configuration, then
 * starts the connection's worker. When the worker reports ready, the stored band layout decides
 * which signal list is generated, and the list is published only if its names differ from those
 * held. Samples, raw frames, errors and states pass straight from the connection to this object's
 * own signals and base class.
 */
#include "audiofilecom.h"

#include "audiofeatures.h"
#include "audiofileconnection.h"

#include "core/instancename.h"
#include "plugins/common/signalnames.h"

AudioFileCom::AudioFileCom(QObject *parent)
    : ComPluginInterface(parent)
{
    // Queued calls and signals between threads copy their arguments through the meta-type system,
    // so these types are registered before a connection can exist.
    qRegisterMetaType<AudioFileConfigData>("AudioFileConfigData");
    qRegisterMetaType<RawFrame>("RawFrame");
    qRegisterMetaType<DataSample>("DataSample");
    setTapsBatches(true);
}

AudioFileCom::~AudioFileCom()
{
    // The member map is emptied first, so a lookup made while the connections are being deleted
    // finds none of them half destroyed.
    const QMap<QString, AudioFileConnection *> connections = m_connections;
    m_connections.clear();
    for (AudioFileConnection *connection : connections)
        delete connection;
}

QString AudioFileCom::pluginType() const
{
    return QStringLiteral("Audio File");
}

bool AudioFileCom::createInstance(const QString &instanceName)
{
    // Refusing a name in use matters here, because the insert below would replace the old pointer
    // and leave its connection running without an entry.
    if (!acceptsNewInstanceName(instanceName, m_connections.contains(instanceName), "AudioFileCom::createInstance()"))
        return false;
    auto *connection = new AudioFileConnection(instanceName, batchTap(), this);
    // Qualified with QObject because this class's own connect(), which starts an instance, hides
    // the inherited one.
    QObject::connect(connection, &AudioFileConnection::dataReceived, this, &AudioFileCom::dataReceived);
    QObject::connect(connection, &AudioFileConnection::framesUnshown, this,
                     [this](const QString &name, quint64 frames, quint64 samples) { countUnshownFrames(name, frames, samples); });
    QObject::connect(connection, &AudioFileConnection::rawDataReceived, this, &AudioFileCom::rawDataReceived);
    QObject::connect(connection, &AudioFileConnection::errorOccurred, this, &AudioFileCom::errorOccurred);
    QObject::connect(connection, &AudioFileConnection::diagnosticOccurred, this, &AudioFileCom::diagnosticOccurred);
    QObject::connect(connection, &AudioFileConnection::ready, this, &AudioFileCom::onReady);
    QObject::connect(connection, &AudioFileConnection::comStateChanged, this, &AudioFileCom::applyLinkState);
    m_connections.insert(instanceName, connection);
    return true;
}

bool AudioFileCom::removeInstance(const QString &instanceName)
{
    // Taking the entry out before deletion keeps other slots from reaching a dying connection; an
    // unknown name gives null and changes nothing.
    AudioFileConnection *connection = m_connections.take(instanceName);
    if (!connection)
        return false;
    delete connection;
    m_configs.remove(instanceName);
    m_signalLists.remove(instanceName);
    // Given here as the closing state, since the deleted connection can no longer report one.
    stopWatchdog(instanceName, Enums::ComState::DisConnected);
    return true;
}

// The keys, the option texts and the defaults must agree with
// AudioFileConfigData::fromVariantMap(), which looks them up by the same strings.
QList<ConfigFieldDescriptor> AudioFileCom::getConfigFields() const
{
    const QStringList onOff{QStringLiteral("On"), QStringLiteral("Off")};
    return {
        configField(QStringLiteral("audioFile"), QStringLiteral("Audio file"), QStringLiteral("file"), QString(),
                    {{QStringLiteral("nameFilters"),
                      QStringList{QStringLiteral("Audio files (*.mp3 *.wav *.flac *.ogg *.m4a *.aac)"),
                                  QStringLiteral("All files (*)")}},
                     {QStringLiteral("placeholder"), QStringLiteral("Choose an audio file")}}),
        configField(QStringLiteral("playback"), QStringLiteral("Playback"), QStringLiteral("combo"), QStringLiteral("On"),
                    {{QStringLiteral("model"), onOff}}),
        configField(QStringLiteral("volume"), QStringLiteral("Volume"), QStringLiteral("slider"), 70,
                    {{QStringLiteral("min"), 0},
                     {QStringLiteral("max"), 100},
                     {QStringLiteral("step"), 1},
                     {QStringLiteral("visibleWhen"),
                      QVariantMap{{QStringLiteral("field"), QStringLiteral("playback")},
                                  {QStringLiteral("equals"), QStringLiteral("On")}}}}),
        configField(QStringLiteral("loop"), QStringLiteral("Loop"), QStringLiteral("combo"), QStringLiteral("On"),
                    {{QStringLiteral("model"), onOff}}),
        configField(QStringLiteral("bandLayout"), QStringLiteral("Band layout"), QStringLiteral("combo"),
                    QStringLiteral("Octave"),
                    {{QStringLiteral("model"), QStringList{QStringLiteral("Octave"), QStringLiteral("Third-octave")}}}),
    };
}

QList<DataSignal> AudioFileCom::allSignals() const
{
    QList<DataSignal> result;
    // The octave layout gives 9 fixed signals plus 10 bands, 19 in all; the 40 of the third-octave
    // layout are announced by onReady().
    for (const ComSignalConfig &signal : audioSignalList(false))
        result.append(signal.dataSignal);
    return result;
}

bool AudioFileCom::isAvailable() const
{
    return true;
}

Enums::SignalDiscoveryMode AudioFileCom::getSignalDiscoveryMode() const
{
    return Enums::SignalDiscoveryMode::HybridDiscover;
}

int AudioFileCom::noDataTimeoutMs(const QString &) const
{
    // At 44100 Hz a hop of 1024 frames lasts about 23 ms, so this limit spans roughly 129 hops.
    return 3000;
}

void AudioFileCom::setSignalListFilePath(const QString &path, const QString &instanceName)
{
    emit diagnosticOccurred(instanceName,
                            QStringLiteral("Audio File signals come from the audio file; the signal-list file %1 "
                                           "was not read")
                                    .arg(path),
                            Enums::NotificationSeverity::Error);
}

void AudioFileCom::setSignalList(const QString &instanceName, const QList<ComSignalConfig> &comSignals)
{
    // Stored without a signal; onReady() compares against this list, so a restored list with
    // matching names is not announced again.
    m_signalLists.insert(instanceName, comSignals);
}

void AudioFileCom::connect(const QString &instanceName, const QVariantMap &configValues)
{
    AudioFileConnection *connection = m_connections.value(instanceName);
    if (!connection) {
        emit errorOccurred(instanceName, QStringLiteral("Instance not found"));
        return;
    }
    const AudioFileConfigData config = AudioFileConfigData::fromVariantMap(configValues);
    // Must be stored before the start, because onReady() takes the band layout from here; without
    // an entry it falls back to octaves.
    m_configs.insert(instanceName, config);
    connection->start(config);
}

// Returns without waiting for the worker and keeps the configuration and signal list; an unknown
// name is ignored.
void AudioFileCom::disconnect(const QString &instanceName)
{
    if (AudioFileConnection *connection = m_connections.value(instanceName))
        connection->stop();
}

void AudioFileCom::onReady(const QString &instanceName)
{
    const auto config = m_configs.constFind(instanceName);
    const bool thirdOctave = config != m_configs.cend() && config->bandLayout == BandLayout::ThirdOctave;
    const QList<ComSignalConfig> generated = audioSignalList(thirdOctave);
    // Equal names leave the held list untouched, including whatever else its entries carry. After
    // a change from octave to third-octave, 19 names meet 40 and the new list goes out.
    if (sameSignalNames(generated, m_signalLists.value(instanceName)))
        return;
    // Stored before the signal, so a receiver that reads or sets the list finds the new one in
    // place.
    m_signalLists.insert(instanceName, generated);
    emit signalListChanged(instanceName, generated);
}
