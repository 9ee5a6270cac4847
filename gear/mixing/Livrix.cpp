/*
 * Shapes a channel's lows and highs with biquad shelves whose settings come from interpolated knob
 * curves. A changed knob arrives in unitParameterChanged, which stores it in each equaliser and
 * has update redesign the four shelves in place; processSample then runs each sample through the
 * all-pass, the low pair and the high pair in that order. A redesign reuses the sample rate that
 * prepare left in the filter, so a new rate has to go through prepare. The "gain" knob bypasses
 * the equalisers and goes to the shapers.
 */
#include "gear/mixing/Livrix.h"

#include "dsp/BiquadStep.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace Mixing
{
using ModellingDSP::BrastokDSP::MatchedBiquad;

float shelfCurves::lookup (std::span<const float> table, float p) noexcept
{
    const int n = (int) table.size();
    if (n == 0)
        return 0.0f;
    // With eleven entries p = 0.25 gives t = 2.5, so entries 2 and 3 weigh half each and
    // boostFrequencies yields 3630.52. A negative p could index before the table, which is why
    // update passes magnitudes.
    const float t = p * (float) (n - 1);
    const int i = (int) t;
    if (i >= n - 1)
        return table[(size_t) n - 1];
    const float f = t - (float) i;
    return std::fma (f, table[(size_t) i + 1], table[(size_t) i] * (1.0f - f));
}

namespace
{
    constexpr int allPassType = 5, bellType = 6, livrixLowShelfType = 7, livrixHighShelfType = 8;

    void setUp (MatchedBiquad& r, int type, double frequency, double q) noexcept
    {
        r.type = type;
        r.frequency = frequency;
        r.q = q;
        r.gain = 0.0;
    }

    void livrixDesign (MatchedBiquad& r, double sampleRate) noexcept
    {
        ModellingDSP::BrastokDSP::designMatchedBiquad (r, r.type, r.frequency, sampleRate, r.q, r.gain);
        r.sampleRate = sampleRate;
    }

    void redesign (MatchedBiquad& r, int type, float frequency, float q, float gain) noexcept
    {
        r.type = type;
        r.frequency = juce::jlimit (22.0f, 22000.0f, frequency);
        r.q = q;
        r.gain = gain;
        livrixDesign (r, r.sampleRate);
    }
} // namespace

LivrixEqualiser::LivrixEqualiser()
{
    setUp (lowBoost, livrixLowShelfType, 1000.0, 0.5);
    setUp (lowCut, livrixLowShelfType, 1000.0, 0.5);
    setUp (allPass, allPassType, 80.0, 0.7);
    setUp (highBoost, bellType, 1000.0, 0.7); // a bell until the first update makes it a high shelf
    setUp (highCut, livrixHighShelfType, 1000.0, 0.5);
    // Leaves a sample rate in every filter, so an update that comes before the host's prepare has
    // one to design with.
    prepare (44100.0f);
}

float LivrixEqualiser::processSample (float x) noexcept
{
    const float a = allPass.processSample (x);
    // Reduces to boost (a) + cut (a) - a, so two flat shelves give back a.
    const float b = a + (lowBoost.processSample (a) - a) - (a - lowCut.processSample (a));
    // At "high" = 0 the section returns b unchanged, yet both filters still run on every sample.
    const float h = std::abs (highAmount);
    return b + (h * (highBoost.processSample (b) - b) - h * (b - highCut.processSample (b)));
}

void LivrixEqualiser::update() noexcept
{
    using namespace shelfCurves;
    const float s = frequencyScale, c = lowCurve, C = highCurve, H = highAmount;

    float p = std::abs (lowBoostAmount);
    // At "low" = 5 with the curve at 0, p = 0.5 reads 558.87, times 0.66 about 368.9 Hz, with a
    // gain of 7.79; at -5 the gain is a fifth of that. A curve of 10 scales this frequency by 0.4
    // and the cut's by 1.36, so the two shelves move apart.
    redesign (lowBoost, livrixLowShelfType, lookup (boostFrequencies, p) * s * (1.0f + (c * -0.2f) * 0.3f), lookup (boostQs, p),
              lookup (boostGains, p) * (lowBoostAmount > 0.0f ? 1.0f : 0.2f));

    p = std::abs (lowCutAmount);
    redesign (lowCut, livrixLowShelfType, lookup (cutFrequencies, p) * s * (1.0f + (c * 0.12f) * 0.3f), lookup (cutQs, p),
              lookup (cutGains, p) * (lowCutAmount > 0.0f ? 1.0f : 0.8f));

    // Positive H gives 0.7 to 1, while 0 down to -1 gives -0.8 to -0.6. The sign picks the gain
    // factors below, and the curves are read only between 0.6 and 1.
    const float g = H > 0.0f ? 0.7f + 0.3f * H : -0.8f - 0.2f * H;
    highShape = g;
    p = std::abs (g);
    const float level = g > 0.0f ? 0.6f : 1.0f;
    redesign (highBoost, livrixHighShelfType, (22000.0f - lookup (boostFrequencies, p) * s) * 0.03f, lookup (boostQs, p),
              lookup (boostGains, p) * level * (g > 0.0f ? 1.0f : 0.2f));

    const float k = C <= 0.0f ? 5.0f : (g < 0.0f ? 1.1f : 1.5f);
    // At H = 1 a curve of 10 gives m = 38.5 and a shelf at about 330.5 Hz, 0 gives 651 Hz, and -10
    // gives m = -124 and 1721 Hz.
    const float m = 1.0f + C * 2.5f * k;
    redesign (highCut, livrixHighShelfType, (22000.0f - s * lookup (cutFrequencies, p) * m) * 0.03f, lookup (cutQs, p),
              lookup (cutGains, p) * level * (g > 0.0f ? 1.0f : 0.8f));
}

// Designs from the types and values the filters already hold, so the knob settings survive a rate
// change.
void LivrixEqualiser::prepare (float sampleRate) noexcept
{
    for (auto* r : { &lowBoost, &lowCut, &highBoost, &highCut })
        livrixDesign (*r, sampleRate);
    setUp (allPass, allPassType, 80.0, (double) 0.7f);
    livrixDesign (allPass, sampleRate);
}
} // namespace Mixing

//==============================================================================
namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;
using ModellingDSP::BrastokDSP::DynamicsShaper;

constexpr ParameterRow livrixKnobRow (const char* id, float minimum, float maximum) { return { id, minimum, maximum, 0.0f, false, mixingRows::label }; }

constexpr ParameterRow livrixParameters[] = {
    mixingRows::power,    livrixKnobRow ("low", -10.0f, 10.0f), livrixKnobRow ("lowcurve", -10.0f, 10.0f), livrixKnobRow ("high", -10.0f, 10.0f),
    livrixKnobRow ("highcurve", -10.0f, 10.0f), livrixKnobRow ("gain", 0.0f, 10.0f), livrixKnobRow ("level", -16.0f, 16.0f), mixingRows::dvvolume,
    mixingRows::dvrouting, mixingRows::dvsolo, mixingRows::dvoversampling,
};

// The catalogue name is the key looked up in the mixing layouts, and "level" is the id of a row
// above; change either one together with its partner.
constexpr MixingUnitData livrix {
    .catalogueName = "ChannelLivrix",
    .displayName = "Channel Livrix",
    .packName = "CHANNEL Livrix",
    .parameters = livrixParameters,
    .layouts = &MixingLayouts::texts,
    .outputParameter = "level",
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

} // namespace

LivrixProcessor::LivrixProcessor()
    : EqualiserUnit (livrix, Mixing::channelShaperVoicing)
{
}

void LivrixProcessor::unitParameterChanged (const juce::String& id, float value)
{
    // A value of 5 gives 1.5 + 0.3122 = 1.8122. The shapers are set once, outside the loop over
    // the equalisers.
    if (id == "gain")
    {
        // The drive by its index: no setting name is built on the audio thread.
        shapers.setParameter (DynamicsShaper::Setting::gain, (float) ((double) (value * 3.0f / 10.0f) + 0.3122));
        return;
    }

    for (auto& eq : equalisers)
    {
        if (id == "low")
        {
            // Divided down to -1 .. 1 because the magnitude is the position in the curves; the two
            // curve knobs stay at -10 .. 10, the scale update's factors expect.
            eq.lowBoostAmount = eq.lowCutAmount = value / 10.0f;
            eq.update();
        }
        else if (id == "lowcurve")
        {
            eq.lowCurve = value;
            eq.update();
        }
        else if (id == "high")
        {
            eq.highAmount = value / 10.0f;
            eq.update();
        }
        else if (id == "highcurve")
        {
            eq.highCurve = value;
            eq.update();
        }
    }
}
