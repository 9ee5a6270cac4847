/*
 * Combines a reverb tank and a pitch shifter in one of two orders. In shimmer mode the tank's
 * output passes through the shifter and re-enters the tank one sample later by way of
 * feedbackSample; in pitch-first mode the shifted signal is blended with the input ahead of the
 * tank. The stereo path works in chunks of up to 64 samples and offers both tanks to a joint
 * routine, with a fallback when that declines. Tank and shifter carry state between samples, so
 * the order of calls decides the result.
 */
#include "dsp/ShimmerReverb.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
// The skew ln 0.5 / ln (58 / 88), about 1.66, puts the control's middle at 60: 0.5^(1 / 1.66) is
// about 0.66, and 2 + 88 x 0.66 is about 60.
ShimmerReverb::ShimmerReverb()
    : decayRange (2.0f, 90.0f, 0.0f, -std::log (2.0f) / std::log ((60.0f - 2.0f) / (90.0f - 2.0f))),
      shifter (bufferFloatsFor (44100.0f), grainFloatsFor (44100.0f))
{
    // A setting of 60 gives 0.54; the top setting of 100 gives 0.9, still short of 1.
    tank.decay = decaySetting / 100.0f * 0.9f;
    tank.setSize (sizeSetting);
    tank.setTone (toneSetting / 100.0f);
    tank.predelay = 0.0f;
    tank.setHighPassCutoff (22.0f);
    tank.setLowPassCutoff (22000.0f);
    // Set fully wet, since this class blends in the dry input with its own mix.
    tank.mix = 1.0f;
    tank.separation = 1.0f;
    tank.sizeRampEnabled = true;
    tank.sizeRamp.reset (8820);
}

void ShimmerReverb::prepare (float fs)
{
    sampleRate = fs;
    tank.sampleRate = fs;
    // 0.2 s in samples: 8820 at 44.1 kHz, 9600 at 48 kHz.
    tank.sizeRamp.reset ((int) (fs * 0.2f));
    tank.updateBlocks();
    shifter.setup (bufferFloatsFor (fs), grainFloatsFor (fs));
}

float ShimmerReverb::processSample (int channel, float x) noexcept
{
    float left, right = 0.0f;

    if (! mode)
    {
        // feedbackSample still holds the shifted output of the previous sample here;
        // feedbackOutput replaces it afterwards. At amount 0.5 it returns with a gain of 0.25.
        left = tank.processSample (x + feedbackSample * amount * 0.5f, &right);
        return feedbackOutput (channel, x, left, right);
    }
    else
    {
        shifter.processMono (x);
        shifter.glideRatio (targetRatio);
        // A crossfade into the tank: amount 0 sends only the input, 1 only the shifted signal.
        left = tank.processSample ((1.0f - amount) * x + amount * shifter.outputLeft, &right);
    }

    const float out = channel == 0 ? left : right;
    return (1.0f - mix) * x + mix * out;
}

float ShimmerReverb::feedbackOutput (int channel, float x, float left, float right) noexcept
{
    // The shifter takes the plain sum of both sides; the factor 0.5 at the tank's input turns it
    // into their average.
    shifter.processMono (left + right);
    shifter.glideRatio (targetRatio);
    feedbackSample = shifter.outputLeft;
    const float out = channel == 0 ? left : right;
    return (1.0f - mix) * x + mix * out;
}

void ShimmerReverb::processPair (ShimmerReverb& a, float* left, ShimmerReverb& b, float* right, int n) noexcept
{
    constexpr int chunk = 64;
    if (! (a.mode && b.mode))
    {
        // Each next tank input hangs on the last output through the shifter: the tanks run sample by sample,
        // as lanes while they are in step.
        struct Owner
        {
            ShimmerReverb &a, &b;
            float *left, *right;
        } owner { a, b, nullptr, nullptr };

        // Call i needs the feedback left by output call i - 1, and has to read the dry sample
        // before output call i overwrites it in place.
        auto input = [] (void* o, int i, float& inA, float& inB) noexcept
        {
            auto& w = *static_cast<Owner*> (o);
            inA = w.left[i] + w.a.feedbackSample * w.a.amount * 0.5f;
            inB = w.right[i] + w.b.feedbackSample * w.b.amount * 0.5f;
        };
        auto output = [] (void* o, int i, float leftA, float rightA, float leftB, float rightB) noexcept
        {
            auto& w = *static_cast<Owner*> (o);
            w.left[i] = w.a.feedbackOutput (0, w.left[i], leftA, rightA);
            w.right[i] = w.b.feedbackOutput (1, w.right[i], leftB, rightB);
        };

        for (int start = 0; start < n; start += chunk)
        {
            const int end = std::min (n, start + chunk);
            a.tank.prefetchMono (end - start);
            b.tank.prefetchMono (end - start);
            // The callbacks count from 0 in each chunk, so their pointers move along with start.
            owner.left = left + start;
            owner.right = right + start;
            // The fallback below starts again at the chunk's first sample, so a false return has
            // to mean that no state or buffer has advanced.
            if (ReverbTank::processStereoPairInStep (a.tank, b.tank, end - start, &owner, input, output))
                continue;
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
        // xa and xb are only read in this pass: they must keep the dry input for the mix at the
        // end of the chunk.
        for (int i = 0; i < m; ++i)
        {
            a.shifter.processMono (xa[i]);
            a.shifter.glideRatio (a.targetRatio);
            inA[i] = (1.0f - a.amount) * xa[i] + a.amount * a.shifter.outputLeft;
            b.shifter.processMono (xb[i]);
            b.shifter.glideRatio (b.targetRatio);
            inB[i] = (1.0f - b.amount) * xb[i] + b.amount * b.shifter.outputLeft;
        }

        // The tanks as lanes while they are in step, else as a pair of chunked networks.
        struct Tanks
        {
            const float *inA, *inB;
            float *leftA, *rightB;
        } tanks { inA, inB, leftA, rightB };
        auto input = [] (void* o, int i, float& a, float& b) noexcept
        {
            const auto& t = *static_cast<Tanks*> (o);
            a = t.inA[i];
            b = t.inB[i];
        };
        auto output = [] (void* o, int i, float l, float, float, float r) noexcept
        {
            const auto& t = *static_cast<Tanks*> (o);
            // Channel 0 needs only its tank's left side and channel 1 only its right; rightA and
            // leftB serve the fallback alone.
            t.leftA[i] = l;
            t.rightB[i] = r;
        };
        if (! ReverbTank::processStereoPairInStep (a.tank, b.tank, m, &tanks, input, output))
            ReverbTank::processLeftInputPair (a.tank, inA, leftA, rightA, b.tank, inB, leftB, rightB, m);

        for (int i = 0; i < m; ++i)
        {
            xa[i] = (1.0f - a.mix) * xa[i] + a.mix * leftA[i];
            xb[i] = (1.0f - b.mix) * xb[i] + b.mix * rightB[i];
        }
    }
}
} // namespace ModellingDSP::BrastokDSP
