#include "dsp/SisvaSingle.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/SimpleBlockSteps.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
    float sign (float x) noexcept { return (float) ((x > 0.0f) - (x < 0.0f)); }

    // atan (drive x) / atan (drive): unity slope-normalised soft clip.
    float shape (float drive, float x) noexcept { return std::atan (drive * x) / std::atan (drive); }
} // namespace

SisvaSingle::SisvaSingle()
{
    // Until the first prepare every low-pass has the 81 Hz corner of a fresh one-pole at 44100 Hz.
    for (auto* f : { &lowIn, &lowDown, &lowTone })
        f->setup (81.0f, 44100.0f);
}

void SisvaSingle::prepare (float newSampleRate)
{
    sampleRate = newSampleRate;
    lowIn.setup (60.0f, newSampleRate);
    lowDown.setup (5000.0f, newSampleRate);
    lowTone.setup (600.0f, newSampleRate);
    dcBlocker.prepare (newSampleRate); // time setting 3: 600 samples at 44.1 kHz; memories cleared
}

void SisvaSingle::setNumberedParameter (int index, float value)
{
    switch (static_cast<SisvaSingleParam> (index))
    {
        case SisvaSingleParam::drive:
            driveIn = 1.0f + 3.0f * value;
            driveUp = 1.0f + 6.0f * value;
            break;
        case SisvaSingleParam::upGain: upGain = value / 10.0f; break;
        case SisvaSingleParam::downGain: downGain = 2.0f * value / 10.0f; break;
        case SisvaSingleParam::cleanGain: cleanGain = value / 10.0f; break;
        default: break;
    }
}

float SisvaSingle::getNumberedParameter (int index) const
{
    switch (static_cast<SisvaSingleParam> (index))
    {
        case SisvaSingleParam::drive: return driveIn;
        case SisvaSingleParam::upGain: return upGain;
        case SisvaSingleParam::downGain: return downGain;
        case SisvaSingleParam::cleanGain: return cleanGain;
        default: return 0.0f;
    }
}

float SisvaSingle::processSample (float x)
{
    // Octave down: the flip-flop turns over on every second sign change of the low-passed, driven input.
    const float y1 = lowIn.process (shape (driveIn, x));
    const float s = sign (y1);
    if (s != lastSign)
    {
        counter += 1.0f;
        if (counter > 1.0f)
        {
            flip = -flip;
            counter = 0.0f;
        }
    }
    lastSign = s;
    const float y2 = lowDown.process (-2.0f * std::atan (flip) * std::max (y1, 0.0f));

    // Octave up: the part above the 600 Hz split, rectified through a cosine.
    float h = x - lowTone.process (x);
    if (h < 0.0f)
        h *= 0.2f;
    float u = dcBlocker.processSample (std::cos (10.0f * std::abs (h)));
    if (u < 0.0f)
        u *= 0.2f;
    float v = shape (driveUp, u);
    if (v < 0.0f)
        v *= 0.08f;

    return upGain * v + downGain * y2 + cleanGain * x;
}
} // namespace ModellingDSP::BrastokDSP
