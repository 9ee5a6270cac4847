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

void ShimmerReverb::processPair (ShimmerReverb& a, float* left, ShimmerReverb& b, float* right, int n) noexcept
{
    constexpr int chunk = 64;
    if (! (a.mode && b.mode))
    {
        for (int start = 0; start < n; start += chunk)
        {
            const int end = std::min (n, start + chunk);
            a.tank.prefetchMono (end - start);
            b.tank.prefetchMono (end - start);
            for (int i = start; i < end; ++i)
            {
                left[i] = a.processSample (0, left[i]);
                right[i] = b.processSample (1, right[i]);
            }
        }
        return;
    }

    // Pitch first: nothing runs back from a tank to its shifter.
    float inA[chunk], inB[chunk], leftA[chunk], rightA[chunk], leftB[chunk], rightB[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min (chunk, n - start);
        float* xa = left + start;
        float* xb = right + start;
        for (int i = 0; i < m; ++i)
        {
            a.shifter.processMono (xa[i]);
            a.shifter.glideRatio (a.targetRatio);
            inA[i] = (1.0f - a.amount) * xa[i] + a.amount * a.shifter.outputLeft;
            b.shifter.processMono (xb[i]);
            b.shifter.glideRatio (b.targetRatio);
            inB[i] = (1.0f - b.amount) * xb[i] + b.amount * b.shifter.outputLeft;
        }

        ReverbTank::processLeftInputPair (a.tank, inA, leftA, rightA, b.tank, inB, leftB, rightB, m);

        for (int i = 0; i < m; ++i)
        {
            xa[i] = (1.0f - a.mix) * xa[i] + a.mix * leftA[i];
            xb[i] = (1.0f - b.mix) * xb[i] + b.mix * rightB[i];
        }
    }
}
} // namespace ModellingDSP::BrastokDSP
