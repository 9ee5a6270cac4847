#pragma once

#include "dsp/OnePoleSection.h"
#include "dsp/SingleSampleProcess.h"

namespace ModellingDSP::BrastokDSP
{
// SisvaSingle's parameters (its setParameter and getParameter take only these names).
enum class SisvaSingleParam : int
{
    drive = 0, upGain = 1, downGain = 2, cleanGain = 3
};

// Octave fuzz voice: clean input, plus an octave up (the part above a 600 Hz one-pole split, rectified
// through cos (10 |h|), DC-blocked and arctangent-driven) and an octave down (a flip-flop that turns over
// on every second sign change of the driven, 60 Hz low-passed input, gating its positive half, smoothed
// at 5 kHz). Parameters, raw 0..10 knob values: 0 drive (input drive 1 + 3 v, octave-up drive 1 + 6 v),
// 1 octave-up weight v / 10, 2 octave-down weight 2 v / 10, 3 clean weight v / 10.
// prepare keeps the filters', the flip-flop's and its counter's state; it clears only the DC blocker.
class SisvaSingle : public NamedParameters<SisvaSingleParam>
{
public:
    SisvaSingle();

    void prepare (float sampleRate) override;
    float processSample (float x) override;
    void setNumberedParameter (int index, float value) override;
    // 0 driveIn, 1 upGain, 2 downGain, 3 cleanGain.
    float getNumberedParameter (int index) const override;

    float getDriveUp() const noexcept { return driveUp; }
    float getFlip() const noexcept { return flip; }
    float getCounter() const noexcept { return counter; }

private:
    float driveIn = 1.0f, driveUp = 1.0f;
    float upGain = 0.5f, downGain = 0.5f, cleanGain = 0.5f;
    float sampleRate = 44100.0f;
    float counter = 0.0f, flip = 1.0f, lastSign = 0.0f;
    OnePoleSection lowIn, lowDown, lowTone;
    DCBlocker dcBlocker;
};
} // namespace ModellingDSP::BrastokDSP
