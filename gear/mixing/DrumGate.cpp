/*
 * Gates each channel on transients found in a key shared by both. processHostRate builds that mono
 * key and hands it with each channel's sample to DrumGateChannel::processSample, which turns it
 * into a 0 or 1 target and lets the followers smooth that target into gains. unitParameterChanged
 * converts knob values into the units the channels hold and recomputes the coefficients and filter
 * designs that depend on them. The key must be formed before either channel is overwritten,
 * because the block is processed in place.
 */
#include "gear/mixing/DrumGate.h"

#include "dsp/LinearRampStep.h"
#include "dsp/Compressors.h"
#include "gear/mixing/DetectorBlockSteps.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;
constexpr const char* drumGateLabel = mixingRows::label;

// The ids are matched as text in unitParameterChanged, so a renamed row stops reaching the
// channels. The "detectorlp" range of 0.2 to 4 is a Q, not a frequency.
constexpr ParameterRow drumGateRows[] = {
    mixingRows::power,
    { "transient", 0.0f, 10.0f, 5.0f, false, drumGateLabel },
    { "gaterelease", 0.0f, 1000.0f, 20.0f, false, drumGateLabel, {}, 200.0f },
    { "gatelin", 0.0f, 1.0f, 0.0f, true, drumGateLabel },
    { "gateattack", 0.0f, 1000.0f, 0.0f, false, drumGateLabel, {}, 100.0f },
    { "bleedrelease", 0.0f, 2000.0f, 200.0f, false, drumGateLabel, {}, 200.0f },
    { "bleedhp", 22.0f, 4000.0f, 22.0f, false, drumGateLabel, {}, 1000.0f },
    { "bleedlp", 100.0f, 22000.0f, 22000.0f, false, drumGateLabel, {}, 1000.0f },
    { "bleed", 0.0f, 1.0f, 0.0f, true, drumGateLabel },
    { "bleedmix", -24.0f, 24.0f, 0.0f, false, drumGateLabel },
    { "bleedlin", 0.0f, 1.0f, 0.0f, true, drumGateLabel },
    { "bleedshape", 0.0f, 100.0f, 50.0f, false, drumGateLabel },
    { "detectorhp", 22.0f, 4000.0f, 22.0f, false, drumGateLabel, {}, 1000.0f },
    { "detectorlp", 0.2f, 4.0f, 0.7f, false, drumGateLabel, {}, 0.7f },
    { "gatekey", 0.0f, 1.0f, 0.0f, true, drumGateLabel },
    { "bleedkey", 0.0f, 1.0f, 0.0f, true, drumGateLabel },
    { "threshold", -100.0f, 0.0f, -100.0f, false, drumGateLabel },
    { "mix", 0.0f, 100.0f, 100.0f, false, drumGateLabel },
    { "level", -12.0f, 12.0f, 0.0f, false, drumGateLabel },
    mixingRows::dvvolume,
    mixingRows::dvrouting,
    mixingRows::dvsolo,
};

constexpr MixingUnitData drumGateData {
    .catalogueName = "DrumGate",
    .displayName = "DrumGate",
    .packName = "DRUMGATE",
    .parameters = drumGateRows,
    .layouts = &MixingLayouts::texts,
};

// Stands in for a time of 0 so the divisions in update() stay finite. At 44.1 kHz it gives a
// coefficient of practically 0, so the follower reaches its target in one sample.
constexpr double shortestTimeMs = 0.0001;
} // namespace

//==============================================================================
void DrumGateFollower::update() noexcept
{
    const double attack = attackMs > 0.0 ? attackMs : shortestTimeMs;
    const double release = releaseMs > 0.0 ? releaseMs : shortestTimeMs;
    // A release of 20 ms at 44.1 kHz spans 882 samples: the exponential form falls to about 37 %
    // in that time, while the linear form takes 1 / 882 off per sample and goes from 1 to 0.
    attackCoefficient = std::exp (-1.0 / (attack / 1000.0 * sampleRate));
    releaseCoefficient = std::exp (-1.0 / (release / 1000.0 * sampleRate));
    linearStep = 1.0 / (release / 1000.0 * sampleRate);
}

double DrumGateFollower::process (double target) noexcept
{
    if (target > state)
        state = target + (state - target) * attackCoefficient;
    else if (linear && state > 0.0)
        state = std::max (0.0, state - linearStep); // a step past 0 would flip the polarity
    else
        state = target + (state - target) * releaseCoefficient;
    return state;
}

// Preparing at 44.1 kHz here gives the filters and followers valid coefficients before the real
// rate is known.
DrumGateChannel::DrumGateChannel()
{
    level.setCurrentAndTarget (1.0f);
    prepare (44100.0);
}

// Recomputes what depends on the rate. The envelope values and the followers' states are not
// reset, so a gate that was open stays open across the call.
void DrumGateChannel::prepare (double sampleRate) noexcept
{
    slow.prepare (sampleRate);
    fast.prepare (sampleRate);
    for (auto* follower : { &gate, &bleed })
    {
        follower->sampleRate = sampleRate;
        follower->update();
    }
    for (auto* filter : { &bleedLowPass, &bleedHighPass, &detector })
    {
        filter->sampleRate = sampleRate;
        filter->design();
    }
    // floor (rate x 0.02f widened to double): 881 samples at 44.1 kHz.
    level.reset (sampleRate, (double) 0.02f);
}

double DrumGateChannel::processSample (double x, double k) noexcept
{
    // Runs ahead of the listening branches so that the band filter keeps its history while a key
    // is being played.
    const double y = detector.processSample (k);
    const double magnitude = std::abs (y);

    // Listening compares the band's raw magnitude with the threshold and skips the transient test.
    // The envelopes and followers stand still meanwhile. This branch wins if both listen switches
    // are on.
    if (gateKeyListen)
        return magnitude >= threshold ? y : 0.0;
    // The bleed key is this channel's own input through the bleed filters, not the shared key.
    if (bleedKeyListen)
        return bleedLowPass.processSample (bleedHighPass.processSample (x));

    const double s = slow.process (magnitude);
    const double f = fast.process (magnitude);
    // The roots make the ratio act on the square of the envelopes: 2.1 needs a fast envelope about
    // 4.4 times the slow one. With fast 0.09 and slow 0.01 the quotient is 0.3 / 0.1001, about 3,
    // and the gate opens; with slow 0.04 it is about 1.5 and it stays shut. The 0.0001 prevents a
    // division by zero in silence.
    const double target = std::sqrt (f) / (std::sqrt (s) + 0.0001) > transientRatio && magnitude > threshold ? 1.0 : 0.0;

    const double g = gate.process (target);
    if (! bleedOn)
        return g * x;

    // Follows the same target with its own release and scales the whole output, so the bleed also
    // dies away after the hit.
    const double h = bleed.process (target);
    const double b = bleedLowPass.processSample (bleedHighPass.processSample (x));
    // p is the bleed's share: 0 with the gate fully open, 1 when closed. With g = 0.75,
    // "bleedshape" 0 (exponent 2) gives 0.0625, 50 (exponent 1) gives 0.25 and 100 (exponent 2/3)
    // about 0.4. g must stay within 0..1, since a negative base would make pow return NaN.
    const double p = bleedShape == 1.0 ? 1.0 - g : std::pow (1.0 - g, bleedShape);
    return h * ((1.0 - p) * x + p * b * bleedGain);
}

//==============================================================================
DrumGateProcessor::DrumGateProcessor()
    : ChannelPairUnit (drumGateData)
{
}

void DrumGateProcessor::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), channels.size());
    if (numChannels == 0)
        return;

    float* left = block.getChannelPointer (0);
    float* right = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const float x0 = left[i];
        // Both channels hear the same key, so left 0.8 and right 0.2 give 0.5 to each. Material in
        // opposite phase cancels and cannot open the gate.
        const float k = right != nullptr ? (x0 + right[i]) * 0.5f : x0;

        auto run = [k] (DrumGateChannel& c, float x)
        {
            const float y = (float) c.processSample (x, k);
            // A key being listened to plays as it is, without mix or level.
            if (c.gateKeyListen || c.bleedKeyListen)
                return y;
            return x * (1.0f - c.mix) + c.level.next() * y * c.mix;
        };

        left[i] = run (channels[0], x0);
        if (right != nullptr)
            right[i] = run (channels[1], right[i]);
    }
}

void DrumGateProcessor::unitParameterChanged (const juce::String& id, float value)
{
    const bool on = value == 1.0f;
    const double v = value;

    for (auto& c : channels)
    {
        // The knob's 0, 5 and 10 become ratios of 0.1, 2.1 and 4.1.
        if (id == "transient")
            c.transientRatio = v / 10.0 * 4.0 + 0.1;
        else if (id == "gaterelease")
        {
            c.gate.releaseMs = v > 0.0 ? v : shortestTimeMs;
            c.gate.update();
        }
        else if (id == "gatelin")
            c.gate.linear = on;
        else if (id == "gateattack")
        {
            // A tenth of the knob value is the attack in ms, so 100 means about 10 ms. Gate and
            // bleed share it; only their releases differ.
            c.gate.attackMs = c.bleed.attackMs = v / 10.0 + shortestTimeMs;
            c.gate.update();
            c.bleed.update();
        }
        else if (id == "bleedrelease")
        {
            c.bleed.releaseMs = v > 0.0 ? v : shortestTimeMs;
            c.bleed.update();
        }
        else if (id == "bleedhp" || id == "bleedlp" || id == "detectorhp" || id == "detectorlp")
        {
            // Both detector ids act on the same band-pass: "detectorhp" sets its frequency and
            // "detectorlp" its q.
            auto& filter = id == "bleedhp" ? c.bleedHighPass : id == "bleedlp" ? c.bleedLowPass : c.detector;
            (id == "detectorlp" ? filter.q : filter.frequency) = v;
            filter.design();
        }
        else if (id == "bleed")
            c.bleedOn = on;
        else if (id == "bleedmix")
            c.bleedGain = ModellingDSP::BrastokDSP::dbToGain (v);
        else if (id == "bleedlin")
            c.bleed.linear = on;
        else if (id == "bleedshape")
            c.bleedShape = 1.0 / (v / 100.0 + 0.5);
        else if (id == "gatekey")
            c.gateKeyListen = on;
        else if (id == "bleedkey")
            c.bleedKeyListen = on;
        else if (id == "threshold")
            c.threshold = ModellingDSP::BrastokDSP::dbToGain (value); // in float, as the knob's law
        else if (id == "mix")
            c.mix = value / 100.0f;
        else if (id == "level")
            c.level.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));
    }
}
