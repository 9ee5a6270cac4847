#include "dsp/ShimmerReverb.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
ShimmerReverb::ShimmerReverb()
    : decayRange (2.0f, 90.0f, 0.0f, -std::log (2.0f) / std::log ((60.0f - 2.0f) / (90.0f - 2.0f))),
      shifter (bufferFloatsFor (44100.0f), grainFloatsFor (44100.0f))
{
    tank.decay = decaySetting / 100.0f * 0.9f;
    tank.setSize (sizeSetting);
    tank.setTone (toneSetting / 100.0f);
    tank.predelay = 0.0f;
    tank.setHighPassCutoff (22.0f);
    tank.setLowPassCutoff (22000.0f);
    tank.mix = 1.0f;
    tank.separation = 1.0f;
    tank.sizeRampEnabled = true;
    tank.sizeRamp.reset (8820);
}

void ShimmerReverb::prepare (float fs)
{
    sampleRate = fs;
    tank.sampleRate = fs;
    tank.sizeRamp.reset ((int) (fs * 0.2f));
    tank.updateBlocks();
    shifter.setup (bufferFloatsFor (fs), grainFloatsFor (fs));
}

float ShimmerReverb::processSample (int channel, float x) noexcept
{
    float left, right = 0.0f;

    if (! mode)
    {
        left = tank.processSample (x + feedbackSample * amount * 0.5f, &right);
        shifter.processMono (left + right);
        shifter.glideRatio (targetRatio);
        feedbackSample = shifter.outputLeft;
    }
    else
    {
        shifter.processMono (x);
        shifter.glideRatio (targetRatio);
        left = tank.processSample ((1.0f - amount) * x + amount * shifter.outputLeft, &right);
    }

    const float out = channel == 0 ? left : right;
    return (1.0f - mix) * x + mix * out;
}
} // namespace ModellingDSP::BrastokDSP
