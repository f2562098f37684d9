/*
 * Turns a repeating timer into a stream of simulated rows: start() arms the timer and each timeout
 * runs generateDataPoint(), which either writes fixed values or advances one SimSignalState per
 * signal. The states are derived from the signals together with rate, variation and noise, so they
 * are rebuilt when signals or variation change and again on a realistic start(). Countdowns are
 * held in ticks and the walk is scaled by 1 / m_updateRate, which keeps its pace in seconds
 * independent of the rate.
 */
#include "simworker.h"

#include "core/monotonicclock.h"

#include <QDateTime>
#include <QDebug>
#include <QRandomGenerator64>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int MinimumRate = 1;
constexpr int MaximumRate = 100;
constexpr double TwoPi = 6.283185307179586;
// sqrt(-2 ln 1e-10): the radius used when the first uniform draw is too close to 0 for the logarithm.
constexpr double SmallestDrawRadiusSquared = 46.051701859880914;

} // namespace

// The timer is a child of the worker, so it follows when the worker is moved to another thread.
// The random generator is Qt's shared global one and is not owned here.
SimWorker::SimWorker(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
    , m_random(QRandomGenerator64::global())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000 / m_updateRate);
    connect(m_timer, &QTimer::timeout, this, &SimWorker::generateDataPoint);
}

SimWorker::~SimWorker()
{
    if (m_running) {
        m_timer->stop();
        m_running = false;
    }
}

void SimWorker::setSignals(const QList<DataSignal> &dataSignals)
{
    m_dataSignals = dataSignals;
    initializeSignalStates();
}

// A refused rate leaves the previous one in force, also on a worker that is reused for another
// connect. The interval is an integer division, so 30 ticks per second give 33 ms. The countdowns
// in existing states still count ticks of the old rate until the next rebuild.
void SimWorker::setUpdateRate(int rate)
{
    if (rate < MinimumRate || rate > MaximumRate) {
        qWarning() << "SimWorker::setUpdateRate() - invalid rate:" << rate << "(must be 1-100)";
        return;
    }
    m_updateRate = rate;
    m_timer->setInterval(1000 / rate);
}

void SimWorker::setSignalVariation(int variation)
{
    if (variation < 0 || variation > 2) {
        qWarning() << "SimWorker::setSignalVariation() - invalid variation:" << variation << "(must be 0-2)";
        return;
    }
    m_signalVariation = variation;
    if (!m_dataSignals.isEmpty())
        initializeSignalStates();
}

void SimWorker::setNoiseLevel(double level)
{
    // Written so that NaN fails the test as well.
    if (!(level >= 0.0 && level <= 5.0)) {
        qWarning() << "SimWorker::setNoiseLevel() - invalid level:" << level << "(must be 0.0-5.0)";
        return;
    }
    m_noiseLevel = level;
}

void SimWorker::setMode(const QString &mode)
{
    // The comparison is exact and case-sensitive: "predictable" selects the realistic generator.
    m_predictable = mode == QLatin1String("Predictable");
}

int SimWorker::timerInterval() const
{
    return m_timer->interval();
}

void SimWorker::start()
{
    if (m_running) {
        qWarning() << "SimWorker::start() - already running";
        return;
    }
    if (m_dataSignals.isEmpty()) {
        emit errorOccurred(QStringLiteral("Cannot start: no signals configured"));
        return;
    }
    // This rebuild makes a noise level or rate set after the last rebuild count. It also means
    // that a restart draws new values instead of resuming the old walk. The predictable generator
    // does not read the states.
    if (!m_predictable)
        initializeSignalStates();
    m_timer->start();
    m_running = true;
}

void SimWorker::stop()
{
    if (!m_running)
        return;
    m_timer->stop();
    m_running = false;
}

double SimWorker::variationMultiplier() const
{
    switch (m_signalVariation) {
    case 0:
        return 0.5;
    case 2:
        return 2.0;
    default:
        return 1.0;
    }
}

// Keeps the top 53 of 64 random bits, as many as a double holds exactly, and scales them by 2^-53.
// The result lies in [0, 1): 0 can occur, 1 cannot.
double SimWorker::uniform()
{
    return double(m_random->generate64() >> 11) * 0x1.0p-53;
}

quint32 SimWorker::bounded(quint32 bound)
{
    // A 32-bit draw scaled into [0, bound).
    return quint32((quint64(m_random->QRandomGenerator::generate()) * bound) >> 32);
}

// Box-Muller transform: two uniform draws give one normally distributed value with mean 0 and
// deviation 1. The lower limit on u1 avoids log(0) and keeps the radius at about 6.79 or less.
double SimWorker::gaussianNoise()
{
    const double u1 = uniform();
    const double u2 = uniform();
    const double radius = u1 > 1e-10 ? std::sqrt(-2.0 * std::log(u1)) : std::sqrt(SmallestDrawRadiusSquared);
    return radius * std::cos(TwoPi * u2);
}

// Picks a point around the home position, up to 0.25 * multiplier of the range away, and keeps it
// 5 % clear of both bounds. With home 0.5 and multiplier 2 the raw fraction spans 0 to 1 and is
// cut to 0.05 to 0.95; for a range of -170 to 170 the highest target is 153.
double SimWorker::drawTarget(const SimSignalState &state, double multiplier)
{
    double fraction = state.baseFraction + (2.0 * uniform() - 1.0) * 0.25 * multiplier;
    fraction = fraction > 0.95 ? 0.95 : std::max(fraction, 0.05);
    return state.minValue + (state.maxValue - state.minValue) * fraction;
}

// Between 8 and just under 25 seconds, in ticks: 160 to 499 at 20 ticks per second.
int SimWorker::drawTargetCountdown()
{
    return 8 * m_updateRate + int(bounded(quint32(17 * m_updateRate)));
}

// At 20 ticks per second this gives 20 to 199 ticks.
int SimWorker::drawToggleCountdown()
{
    return m_updateRate + int(bounded(quint32(9 * m_updateRate)));
}

void SimWorker::initializeSignalStates()
{
    m_states.clear();
    if (m_dataSignals.isEmpty()) {
        qWarning() << "SimWorker::initializeSignalStates() - no signals to initialize";
        return;
    }
    const double multiplier = variationMultiplier();
    m_states.reserve(m_dataSignals.size());
    for (qsizetype i = 0; i < m_dataSignals.size(); ++i) {
        const DataSignal &signal = m_dataSignals.at(i);
        SimSignalState state;
        state.name = signal.name();
        state.minValue = signal.minValue();
        state.maxValue = signal.maxValue();
        // Signal lists from files may carry a minimum above the maximum; the walk and every clamp
        // need ordered bounds.
        if (state.minValue > state.maxValue) {
            qWarning() << "SimWorker::initializeSignalStates() - minimum above maximum for signal:" << state.name
                       << "- simulating between" << state.maxValue << "and" << state.minValue;
            std::swap(state.minValue, state.maxValue);
        }
        state.valueKind = defaultValueKindForDataType(signal.dataType());

        if (state.valueKind == ValueKind::Boolean) {
            state.value = bounded(2) ? 1.0 : 0.0;
            state.ticksToToggle = drawToggleCountdown();
            m_states.append(state);
            continue;
        }

        const double range = state.maxValue - state.minValue;
        state.isSine = state.name.contains(QLatin1String("sine"), Qt::CaseInsensitive);
        if (state.isSine) {
            // The wave swings around the middle of the range and its amplitude grows with the list
            // position: 2 for the first signal, 6 for the third. A frequency of 0.2 means one
            // period in 5 seconds.
            state.sineOffset = (state.minValue + state.maxValue) * 0.5;
            state.sineAmplitude = 2.0 * double(i + 1);
            state.sineFrequency = 0.2;
        }
        state.baseFraction = 0.2 + 0.6 * uniform();
        state.value = state.minValue + range * state.baseFraction;
        state.smoothedTarget = state.value;
        state.target = drawTarget(state, multiplier);
        state.ticksToTargetChange = drawTargetCountdown();
        // Higher variation weakens the pull and strengthens the noise. For a range of 340 at
        // Medium and noise level 1, theta lies between 0.56 and 1.04 and sigma between 13.6 and
        // 20.4. Noise level 0 makes sigma 0, leaving only the drift towards the target.
        state.theta = (0.7 + 0.6 * uniform()) * (0.8 / multiplier);
        state.sigma = (0.8 + 0.4 * uniform()) * (range * 0.05 * multiplier * m_noiseLevel);
        m_states.append(state);
    }
}

double SimWorker::generateSmoothedSignal(int index)
{
    if (index < 0 || index >= m_states.size()) {
        qWarning() << "SimWorker::generateSmoothedSignal() - invalid signal index:" << index;
        return 0.0;
    }
    SimSignalState &state = m_states[index];
    const double dt = 1.0 / m_updateRate;

    if (state.valueKind == ValueKind::Boolean) {
        if (--state.ticksToToggle <= 0) {
            state.value = state.value > 0.5 ? 0.0 : 1.0;
            state.ticksToToggle = drawToggleCountdown();
        }
        return state.value;
    }

    if (state.isSine) {
        state.sineTime += dt;
        const double wave = state.sineOffset
            + state.sineAmplitude * std::sin(TwoPi * state.sineFrequency * state.sineTime + state.sinePhase);
        return std::clamp(wave, state.minValue, state.maxValue);
    }

    // Closes about 15 % of the gap per second, so a newly drawn target bends the walk gradually
    // instead of making it jump.
    state.smoothedTarget += 0.15 * (state.target - state.smoothedTarget) * dt;
    if (--state.ticksToTargetChange <= 0) {
        state.target = drawTarget(state, variationMultiplier());
        state.ticksToTargetChange = drawTargetCountdown();
    }
    const double noise = gaussianNoise();
    // One step of a mean-reverting walk: the pull grows with dt, the noise with sqrt(dt), so the
    // spread over a second does not depend on the tick rate. The clamped result is stored and is
    // the start of the next step.
    state.value = std::clamp(state.value + state.theta * (state.smoothedTarget - state.value) * dt
                                 + state.sigma * noise * std::sqrt(dt),
                             state.minValue, state.maxValue);
    // Rounds halves away from zero, 2.5 to 3 and -2.5 to -3. Only the returned value is rounded;
    // the state keeps its fraction, otherwise small steps would be lost on each tick.
    if (state.valueKind == ValueKind::Integer)
        return std::trunc(state.value + std::copysign(0.5, state.value));
    return state.value;
}

void SimWorker::generateDataPoint()
{
    if (!m_running)
        return;

    DataSample sample;
    sample.values.reserve(m_dataSignals.size());
    if (m_predictable) {
        for (qsizetype i = 0; i < m_dataSignals.size(); ++i)
            sample.values.append(double(i) + 1.0);
    } else {
        if (m_states.isEmpty()) {
            emit errorOccurred(QStringLiteral("No signal states initialized"));
            return;
        }
        for (qsizetype i = 0; i < m_states.size(); ++i)
            sample.values.append(generateSmoothedSignal(int(i)));
    }
    sample.timestamp = MonotonicClock::instance().nowUs();

    // The text keeps six significant digits, so 12345.678 becomes "12345.7" while the sample holds
    // the full double. Ten bytes per value is only a reservation; longer text still fits.
    RawFrame frame;
    frame.bytes.reserve(sample.values.size() * 10);
    for (qsizetype i = 0; i < sample.values.size(); ++i) {
        if (i > 0)
            frame.bytes.append(',');
        frame.bytes.append(QByteArray::number(sample.values.at(i), 'g', 6));
    }
    frame.timestampMs = QDateTime::currentMSecsSinceEpoch();

    emit dataProcessed(sample);
    emit rawDataProcessed(frame);
}
