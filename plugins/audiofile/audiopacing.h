#pragma once

#include <QAudioBuffer>
#include <QList>
#include <QtGlobal>

#include <functional>

// Where the pacer stands: the pass through the file (when looping) and the next frame of that pass.
struct PacerPosition
{
    qint64 passIndex = 0;
    int nextFrame = 0;
};

// At most this many frames are emitted in one tick; frames due beyond them are passed over.
constexpr int MaxFramesPerTick = 24;

// Emits (through emitFrame) every analysis frame whose start, audio frame
// k x 1024 + passIndex x totalFrames, has been played, at most MaxFramesPerTick of them, and moves
// the position past every due frame. A pass ends one hop before its last audio frame; with loop the
// next pass follows, without it the result is true (end of file). However long the stall, the walk
// costs at most a pass: frames passed over are skipped in one step.
bool paceFrames(PacerPosition &position, qint64 played, int frameCount, qint64 totalFrames, bool loop,
                const std::function<void(int)> &emitFrame);

// Display ballistics of one level: rises at once, falls by fallRate dB per second of audio to floor.
struct LevelBallistics
{
    double floor = -60.0;
    double fallRate = 200.0 / 3.0;
    double state = -60.0;
};

// The displayed value of x one hop of hopSeconds after the last.
double applyBallistics(LevelBallistics &ballistics, double x, double hopSeconds);

// Whether count more frames after framesSoFar make the file longer than 20 minutes at sampleRate.
bool exceedsLengthLimit(qint64 framesSoFar, qint64 count, int sampleRate);

constexpr int MaxAudioMinutes = 20;

// Appends the buffer to pcm as interleaved stereo floats: float stereo as it is, other formats
// converted per sample (mono doubled, channels after the second dropped). Samples that are no
// finite number are stored as 0. Capacity grows geometrically. False for a buffer it cannot read.
bool appendAudioBuffer(QList<float> &pcm, const QAudioBuffer &buffer);
