#include "dsp/AmpCore.h"

#include "dsp/Saturation.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// tanh(k x) / tanh(k) with tanhK = tanh(k), and x itself at k = 0 (its limit) instead of 0 / 0.
float normalisedTanh (float x, float k, float tanhK) noexcept
{
    return k == 0.0f ? x : tanhFloat (k * x) / tanhK;
}

} // namespace

float ampCoreToGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

//==============================================================================
SmoothedBiquad::SmoothedBiquad (int filterType) : type (filterType)
{
    frequency.setCurrentAndTarget (1000.0f);
    q.setCurrentAndTarget (0.7f);
    gain.setCurrentAndTarget (0.0f);
}

void SmoothedBiquad::update() noexcept
{
    const float f = frequency.next();
    const float qq = q.next();
    const float g = gain.next();

    if (f == lastFrequency && qq == lastQ && g == lastGain && type == lastType && sampleRate == lastSampleRate)
        return;

    lastFrequency = f;
    lastQ = qq;
    lastGain = g;
    lastType = type;
    lastSampleRate = sampleRate;

    const double w0 = 2.0 * juce::MathConstants<double>::pi * (double) f / (double) sampleRate;
    const double cw = std::cos (w0);
    const double sw = std::sin (w0);
    const double alpha = sw / (2.0 * (double) qq);
    const double A = std::pow (10.0, (double) g / 40.0);
    const double sqA2alpha = 2.0 * std::sqrt (A) * alpha;

    double nb0 = 1, nb1 = 0, nb2 = 0, na0 = 1, na1 = 0, na2 = 0;

    switch (type)
    {
        case 0: nb0 = (1 - cw) / 2; nb1 = 1 - cw; nb2 = (1 - cw) / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 1: nb0 = (1 + cw) / 2; nb1 = -(1 + cw); nb2 = (1 + cw) / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 2: nb0 = sw / 2; nb1 = 0; nb2 = -sw / 2; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 3: nb0 = alpha; nb1 = 0; nb2 = -alpha; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 4: nb0 = 1; nb1 = -2 * cw; nb2 = 1; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 5: nb0 = 1 - alpha; nb1 = -2 * cw; nb2 = 1 + alpha; na0 = 1 + alpha; na1 = -2 * cw; na2 = 1 - alpha; break;
        case 6:
            nb0 = 1 + alpha * A; nb1 = -2 * cw; nb2 = 1 - alpha * A;
            na0 = 1 + alpha / A; na1 = -2 * cw; na2 = 1 - alpha / A;
            break;
        case 7:
            nb0 = A * ((A + 1) - (A - 1) * cw + sqA2alpha);
            nb1 = 2 * A * ((A - 1) - (A + 1) * cw);
            nb2 = A * ((A + 1) - (A - 1) * cw - sqA2alpha);
            na0 = (A + 1) + (A - 1) * cw + sqA2alpha;
            na1 = -2 * ((A - 1) + (A + 1) * cw);
            na2 = (A + 1) + (A - 1) * cw - sqA2alpha;
            break;
        case 8:
            nb0 = A * ((A + 1) + (A - 1) * cw + sqA2alpha);
            nb1 = -2 * A * ((A - 1) + (A + 1) * cw);
            nb2 = A * ((A + 1) + (A - 1) * cw - sqA2alpha);
            na0 = (A + 1) - (A - 1) * cw + sqA2alpha;
            na1 = 2 * ((A - 1) - (A + 1) * cw);
            na2 = (A + 1) - (A - 1) * cw - sqA2alpha;
            break;
        default: return; // unknown type: keep the previous design
    }

    b0 = (float) (nb0 / na0);
    b1 = (float) (nb1 / na0);
    b2 = (float) (nb2 / na0);
    a1 = (float) (na1 / na0);
    a2 = (float) (na2 / na0);
}

//==============================================================================
AmpCore::AmpCore (const AmpCoreSettings* s) : settings (s)
{
    jassert (settings != nullptr);

    // Sizes the follower's one-channel state here, so prepare on the audio thread does not allocate.
    envelope.prepare ({ 44100.0, 1, 1 });
    envelope.setAttackTime (0.1f);
    envelope.setReleaseTime (22.5f);

    prepareToneSections (44100.0f);
    setGain (0.5f);
}

void AmpCore::setGain (float p) noexcept
{
    const float t = juce::jlimit (0.1f, 0.9f, settings->initialGainPosition);

    if (p >= t)
    {
        const float dB = settings->inputTrimDB + (p - t) * (settings->maxGain - settings->inputTrimDB) / (1.0f - t);
        gain = ampCoreToGain (dB);
        makeup = ampCoreToGain (settings->inputTrimDB - dB);
    }
    else
    {
        const float dB = (settings->inputTrimDB + 60.0f) * p / t - 60.0f;
        gain = ampCoreToGain (dB);
        makeup = 1.0f;
    }

    gainPosition = p;
}

void AmpCore::setMaster (float p) noexcept
{
    const float t = juce::jlimit (0.1f, 0.9f, settings->powerampInit);

    if (p >= t)
    {
        const float r = (p - t) / (1.0f - t);
        master = 1.0f + (ampCoreToGain (settings->powerampMax) - 1.0f) * r;
        outputGain = 1.0f + (ampCoreToGain (-settings->powerampMax / 2.0f) - 1.0f) * r;
    }
    else
    {
        master = p / t;
        outputGain = 1.0f;
    }

    level = 2.0f * p;
    masterPosition = p;
}

void AmpCore::applyCapSettings() noexcept
{
    capLowCut = false;
    capEnabled = settings->capEnabled;
    capFreq = settings->capFreq;
    capOnePole.setup (capFreq, sampleRate);
    lowCutOnePole.setup (capLowCutFreq, sampleRate);
}

void AmpCore::prepareToneSections (float fs) noexcept
{
    const int N = (int) ((double) fs * 0.002); // 2 ms ramps

    for (auto& s : toneSections)
    {
        s.frequency.reset (N);
        s.q.reset (N);
        s.gain.reset (N);
        s.sampleRate = fs;
        s.update();
    }

    toneSections[0].frequency.setTarget (trebleFreq);
    toneSections[1].frequency.setTarget (bassFreq);
    toneSections[2].frequency.setTarget (midFreq);
    toneSections[3].frequency.setTarget (midFreq);
    toneSections[4].frequency.setTarget (lowFreq);

    toneSections[0].q.setTarget (toneQ);
    toneSections[1].q.setTarget (bassQ);
    toneSections[2].q.setTarget (toneQ);
    toneSections[3].q.setTarget (toneQ);
    toneSections[4].q.setTarget (toneQ);
}

void AmpCore::prepare (float fs) noexcept
{
    gridOnePoles[0].setup (10.0f, fs);
    gridOnePoles[1].setup (5.0f, fs);

    sampleRate = fs;

    presenceOnePole.setup (settings->presFreq, fs);
    depthOnePole.setup (settings->depthFreq, fs);

    preampDcBlocker.setup (fs);
    powerDcBlocker.setup (fs);

    capOnePole.setup (capFreq, fs);
    lowCutOnePole.setup (capLowCutFreq, fs);
    masterOnePole.setup (powerampCap, fs);

    prepareToneSections (fs);

    // The tilt follows `mid` as it is now; later changes of `mid` reach it at the next prepare.
    tilt = juce::jlimit (-1.0f, 1.0f, 2.0f * mid - 1.0f);
    tiltHigh.setup (22.0f, fs);
    tiltLow.setup (22000.0f, fs);

    if (tilt <= 0.0f)
    {
        float u = std::min (std::abs (1.0f - std::abs (tilt)), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.1696615f);
        tiltLow.setup (234.0f + 21766.0f * u, fs);
    }
    else
    {
        float u = std::min (std::abs (tilt), 1.0f);
        if (u > 0.0f)
            u = std::pow (u, 1.0f / 0.3922482f);
        tiltHigh.setup (22.0f + 1042.0f * u, fs);
    }

    envelope.prepare ({ (double) fs, 1, 1 }); // one channel, already sized: no allocation
    envelope.setAttackTime (0.1f);
    envelope.setReleaseTime (22.5f);
}

float AmpCore::triodeStage (float x, int stage) noexcept
{
    double v = (double) x * 1.6 * 1.5;
    const float k = settings->triodeNegativeDrive;

    if (v > 0.0)
        v = v * gridCompressionFactor (v - triodeBias);

    float vf = (float) v;
    const float g = gridOnePoles[(size_t) (stage & 1)].process (2.0f * vf);
    vf = vf + triodeCoupling * std::min (g, 0.0f);

    float y;

    if (vf > triodeBias)
    {
        if (vf > triodeCeiling)
        {
            y = triodeCeiling;
        }
        else
        {
            const double d = triodeCeiling > 1.0f ? (double) triodeCeiling - triodeBias : 1.0;
            const double u = ((double) vf - triodeBias) / d;
            y = (float) (triodeBias + ((double) triodeCeiling - triodeBias) * 1.5 * u * (1.0 - u * u / 3.0));
        }
    }
    else if (vf > 0.0f)
    {
        y = vf;
    }
    else
    {
        if (vf < triodeFloor)
        {
            y = triodeFloor;
        }
        else
        {
            const float d = triodeFloor < -1.0f ? std::abs (triodeFloor) : 1.0f;
            if (k != tanhOfDriveFor)
            {
                tanhOfDriveFor = k;
                tanhOfDrive = std::tanh (k);
            }
            y = std::abs (triodeFloor) * normalisedTanh (vf / d, k, tanhOfDrive);
        }
    }

    lastTriodeOutput = -y;
    return -0.38f * y;
}

float AmpCore::processSample (float x) noexcept
{
    // 1. Input stage
    float v;

    if (! capEnabled)
    {
        v = gain * x;
    }
    else
    {
        const float L1 = capOnePole.process (x);
        const float H = x - L1;
        const float L2 = lowCutOnePole.process (x);
        const float gh = makeup <= 1.0f ? makeup * gain : 2.0f * std::min (gainPosition, 0.5f);
        v = gain * L1 + gh * H;
        if (capLowCut)
            v -= gain * L2;
    }

    // 2. Preamp
    float y;

    if (! useTriodes)
    {
        v = v * 1000.0f * 1.25f;
        const float n = std::min (v, 0.0f);
        const float env = envelope.processSample (0, n);
        v = v + envelopeBias * env;

        y = asymmetricTanhClip (v, clipKneePositive, clipKneeNegative, clipSlopePositive, clipSlopeNegative);
    }
    else
    {
        v = v * 0.82f;
        if (! skipFirstTriode)
            v = triodeStage (v * 1.2f, 0);
        y = triodeStage (v * 1000.0f, 1);
    }

    // 3. DC blocker, 4. limiter (tanh(1) = 0.7615942 keeps unity small-signal gain at drive 1)
    y = preampDcBlocker.process (y);

    if (limiterEnabled)
    {
        const float k = limiterDrive;
        y = (k == 0.0f ? y : tanhFloat (k * y) / k) / 0.7615942f;
    }

    // 5. Tone stage
    if (! settings->tonestackEnabled)
    {
        const float lo = y - toneSections[2].processSample (y);
        const float hi = toneSections[0].processSample (y);
        const float mi = y - lo - hi;
        y = 2.0f * (bass * lo + mid * mi + treble * hi);
    }
    else
    {
        bass = std::max (bass, 0.06f);
        mid = std::max (mid, 0.14f);

        if (toneThreeBand)
        {
            const float lo = toneSections[4].processSample (y);
            const float hi = toneSections[0].processSample (y);
            y = treble * hi + bass * lo + mid * (y - lo - hi);
        }
        else if (toneKind == 1)
        {
            const float A = tiltHigh.process (y);
            const float B = tiltLow.process (y);

            if (tilt > 0.0f)
                y = tilt * (y - A) + (1.0f - tilt) * y;
            else if (tilt < 0.0f)
                y = std::abs (tilt) * B + (1.0f - std::abs (tilt)) * y;
        }
        else
        {
            float tr = treble;
            if (mid > 0.5f)
                tr = trebleSkewCentre + 2.0f * (treble - trebleSkewCentre) * (1.0f - 0.7f * mid);

            const float s0 = toneSections[0].processSample (y);
            const float s2 = toneSections[2].processSample (y);
            const float l = toneSections[4].processSample (y);
            const float s3 = toneSections[3].processSample (l);
            const float s1 = toneSections[1].processSample (l);

            float sum = s0 * tr * trebleWeight + s2 * mid * midWeight + s3 * lowPathWeight - s1 * bass;

            if (mid > 0.5f)
                sum = (float) ((double) sum * (1.0 - 0.21 * (2.0 * mid - 1.0)));
            if (treble > 0.5f)
                sum = (float) ((double) sum * (1.0 - 0.21 * (2.0 * treble - 1.0)));

            y = 2.0f * (sum + directWeight * y);
        }
    }

    // 6. Output
    if (! settings->hasPoweramp)
        return level * y;

    float low = 0.0f, high = 0.0f, m = y;
    const bool presenceAndDepth = settings->hasPresenceAndDepth;

    if (presenceAndDepth)
    {
        const float P = presenceOnePole.process (y);
        const float D = depthOnePole.process (y);
        high = y - P;
        low = D;
        m = y - (low + high);
    }

    const float M = masterOnePole.process (m);
    const float boosted = M + master * (m - M);

    float u;
    if (master >= 1.0f)
        u = presenceAndDepth ? depthGain * low + boosted + presenceGain * high : boosted;
    else
        u = presenceAndDepth ? master * (depthGain * low + m + presenceGain * high) : master * m;

    const float pv = 0.1f * u;
    float s = pv > 0.0f ? tanhFloat (20.0f * settings->powerampBias * pv) + 0.3f * pv
                        : 0.3f * pv + tanhFloat (2.0f * pv);

    s = powerDcBlocker.process (s);
    return outputGain * 0.5f * tanhFloat (1.1f * s) / 0.11f;
}

void AmpCore::process (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = processSample (samples[i]);
}

//==============================================================================
void AmpCoreStereo::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    left.bass = right.bass = bass;
    left.mid = right.mid = mid;
    left.treble = right.treble = treble;

    const size_t numChannels = block.getNumChannels();
    if (numChannels == 0)
        return;

    float* l = block.getChannelPointer (0);
    float* r = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        l[i] = left.processSample (l[i]);
        if (r != nullptr)
            r[i] = right.processSample (r[i]);
    }
}
} // namespace ModellingDSP::BrastokDSP
