#pragma once

#include "core/datasignal.h"
#include "core/datatype.h"
#include "core/databatch.h"
#include "core/rawframe.h"

#include <QList>
#include <QObject>
#include <QString>

class QRandomGenerator64;
class QTimer;

// Simulation state of one signal of the realistic generator.
struct SimSignalState
{
    // Current value of the walk; of a boolean signal 0.0 or 1.0.
    double value = 0.0;
    // Follows target slowly; the walk reverts towards it.
    double smoothedTarget = 0.0;
    // Where the signal is heading.
    double target = 0.0;
    // Home position as a fraction of the range, 0.2 to 0.8, drawn once.
    double baseFraction = 0.0;
    // Ticks left until target moves.
    int ticksToTargetChange = 0;
    // Rate of reversion of the walk.
    double theta = 0.0;
    // Noise amplitude of the walk.
    double sigma = 0.0;
    // The signal's range, lower bound first.
    double minValue = 0.0;
    double maxValue = 0.0;
    QString name;
    ValueKind valueKind = ValueKind::Floating;
    // The signal follows a sine wave instead of the walk.
    bool isSine = false;
    double sineOffset = 0.0;
    double sineAmplitude = 0.0;
    double sineFrequency = 0.0;
    double sinePhase = 0.0;
    // Seconds of simulated time elapsed on the wave.
    double sineTime = 0.0;
    // Ticks left until a boolean signal toggles.
    int ticksToToggle = 0;
};

// Generates the samples of one simulated instance on its worker thread. A repeating timer ticks at the
// update rate; each tick emits one DataSample (one value per signal, in list order) and one RawFrame
// with the same values as comma-separated text.
//
// The realistic generator gives booleans that toggle every 1 to 10 s, sine waves for signals whose name
// contains "sine", and a mean-reverting random walk towards a slowly moving target for the others
// (integer signals rounded). The predictable generator gives signal i the value i + 1 on every tick.
//
// The setters are called by the owning connection while the worker is idle (before a queued "start" or
// after a blocking-queued "stop" returned); start and stop run on the worker thread.
class SimWorker : public QObject
{
    Q_OBJECT

public:
    explicit SimWorker(QObject *parent = nullptr);
    ~SimWorker() override;

    // Replaces the signals and rebuilds the states.
    void setSignals(const QList<DataSignal> &dataSignals);
    // 1 to 100 ticks per second; the timer interval becomes 1000 / rate ms. Other values are refused.
    void setUpdateRate(int rate);
    // 0 Low, 1 Medium, 2 High; rebuilds the states when signals are set. Other values are refused.
    void setSignalVariation(int variation);
    // 0.0 to 5.0; takes effect at the next rebuild of the states. Other values are refused.
    void setNoiseLevel(double level);
    // "Predictable" selects the predictable generator, any other text the realistic one.
    void setMode(const QString &mode);

    // Builds one state per signal from the current settings.
    void initializeSignalStates();
    // Advances signal index by one tick and answers its value.
    double generateSmoothedSignal(int index);

    // Read access for the owner and for tests.
    bool isRunning() const { return m_running; }
    int timerInterval() const;
    const QList<SimSignalState> &signalStates() const { return m_states; }

public slots:
    // Starts ticking; refuses with errorOccurred when no signals are set.
    void start();
    // Stops ticking.
    void stop();

signals:
    // One row of values, stamped with the process clock.
    void dataProcessed(const DataSample &sample);
    // The same values as text, stamped with the wall clock.
    void rawDataProcessed(const RawFrame &frame);
    // The worker cannot go on; the connection tears it down.
    void errorOccurred(const QString &message);

private slots:
    void generateDataPoint();

private:
    double variationMultiplier() const;
    double uniform();
    quint32 bounded(quint32 bound);
    double gaussianNoise();
    double drawTarget(const SimSignalState &state, double multiplier);
    int drawTargetCountdown();
    int drawToggleCountdown();

    QTimer *m_timer = nullptr;
    QList<DataSignal> m_dataSignals;
    QList<SimSignalState> m_states;
    QRandomGenerator64 *m_random = nullptr;
    int m_updateRate = 20;
    int m_signalVariation = 0;
    double m_noiseLevel = 1.0;
    bool m_running = false;
    bool m_predictable = false;
};
