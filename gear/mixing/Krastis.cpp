/*
 * Runs a passive-style equaliser of five biquad sections per channel and connects the knobs, the
 * stepped choices and the slider texts to it. A parameter change stores its value in each channel
 * and then calls updateBands, which recomputes the first four sections together because the high
 * bell depends on several knobs at once. No knob reaches the fifth section, which is redesigned
 * only for a new rate. A sample passes two low shelves side by side, then the bell and the two
 * high shelves in series.
 */
#include "gear/mixing/Krastis.h"

#include "dsp/BiquadStep.h"
#include "core/StateReading.h"
#include "gear/mixing/Livrix.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

namespace Mixing
{
using ModellingDSP::BrastokDSP::MatchedBiquad;

namespace
{
    constexpr int peakType = 6, krastisLowShelfType = 7, krastisHighShelfType = 8;

    // Designs at the rate already stored in the record, so updateFilterNetwork must have run
    // first; the channel's constructor sees to that.
    void setSection (MatchedBiquad& r, int type, double frequency, double q, double gain) noexcept
    {
        r.type = type;
        r.frequency = frequency;
        r.q = q;
        r.gain = gain;
        ModellingDSP::BrastokDSP::designMatchedBiquad (r, type, frequency, r.sampleRate, q, gain);
    }

    // An index outside the table gives 0 instead of reading past its end.
    template <size_t n>
    float choice (const std::array<float, n>& table, int index) noexcept
    {
        return index >= 0 && index < (int) n ? table[(size_t) index] : 0.0f;
    }
} // namespace

KrastisEQChannel::KrastisEQChannel()
{
    const struct { int type; double frequency, q, gain; } start[] = {
        { krastisLowShelfType, 1000.0, 0.5, 0.0 }, { krastisLowShelfType, 1000.0, 0.5, 0.0 }, { peakType, 1000.0, 0.7, 0.0 },
        { krastisHighShelfType, 1000.0, 0.5, 0.0 }, { krastisHighShelfType, 10000.0, 0.5, -0.6 }, // the fixed top shelf
    };
    for (size_t i = 0; i < sections.size(); ++i)
    {
        auto& r = sections[i];
        r.type = start[i].type;
        r.frequency = start[i].frequency;
        // The detour through float rounds the value to what a float can hold: -0.6 becomes about
        // -0.60000002.
        r.q = (double) (float) start[i].q;
        r.gain = (double) (float) start[i].gain;
    }
    updateFilterNetwork (44100.0f);
}

// Works from the settings held in each section, so a new rate keeps the present curve without
// reading the knobs. The stored rate serves later calls of setSection.
void KrastisEQChannel::updateFilterNetwork (float sampleRate) noexcept
{
    for (auto& r : sections)
    {
        r.sampleRate = sampleRate;
        ModellingDSP::BrastokDSP::designMatchedBiquad (r, r.type, r.frequency, sampleRate, r.q, r.gain);
    }
}

void KrastisEQChannel::updateBands() noexcept
{
    using namespace shelfCurves;
    // Both low shelves share this factor, so "cps" moves them together; position 3 leaves the
    // looked-up frequencies as they are and position 2 scales them by 0.66.
    const float multiplier = choice (lowMultipliers, cps);
    setSection (sections[0], krastisLowShelfType, lookup (boostFrequencies, lowBoost) * multiplier, lookup (boostQs, lowBoost),
                lookup (boostGains, lowBoost));
    setSection (sections[1], krastisLowShelfType, lookup (cutFrequencies, lowCut) * multiplier, lookup (cutQs, lowCut),
                lookup (cutGains, lowCut));

    // The high boost narrows and rises with the high attenuation, and broadens and falls with "bandwidth".
    const float s = 1.0f - std::pow (bandwidth, 0.415f);
    // At highBoost 0 this is 0.5, not 0: the knob only halves q and gain here, and processSample
    // fades the bell out completely.
    const float k = 0.5f + 0.5f * highBoost;
    const float interaction = (1.0f + 1.24f * highCut) * s + 1.2f * (1.0f - s);
    const double q = (double) (0.81f * s + 0.38f * (1.0f - s)) * (double) k * (double) interaction;
    // With full boost and bandwidth 0, no attenuation gives q 0.81 and 20 dB, and full attenuation
    // gives q 1.81 and 30 dB. At bandwidth 1 the attenuation drops out, leaving q 0.456 and 10.86
    // dB.
    const double gain = (double) (10.86f * (1.0f - s) + (20.0f + 10.0f * highCut) * s) * (double) k;
    setSection (sections[2], peakType, choice (highBoostFrequencies, kcs), q, gain);

    setSection (sections[3], krastisHighShelfType, choice (attenuationFrequencies, as), 0.45f, -18.16f * highCut);
}

float KrastisEQChannel::processSample (float x) noexcept
{
    const float y1 = sections[0].processSample (x), y2 = sections[1].processSample (x);
    // Equals y1 + y2 - x apart from rounding: each shelf's change is measured against the same
    // input and both are added. For x = 1, y1 = 3 and y2 = 0.5 this gives 2.5, where a cascade
    // would give 1.5. Regrouping the terms can alter the last bits.
    const float u = (y1 - x) + x - (x - y2);
    // The bell runs even at highBoost 0, so its state follows the signal and is current when the
    // knob is raised.
    const float v = u + highBoost * (sections[2].processSample (u) - u);
    return sections[4].processSample (sections[3].processSample (v));
}
} // namespace Mixing

//==============================================================================
namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;
using GearTexts::ParameterRow;

constexpr ParameterRow krastisKnob (const char* id) { return { id, 0.0f, 10.0f, 0.0f, false, mixingRows::label }; }
// The value is a position in a table, so the maximum is the table's size less one: 3 for the four
// "cps" entries.
constexpr ParameterRow krastisStep (const char* id, float maximum, float defaultValue)
{
    return { id, 0.0f, maximum, defaultValue, true, mixingRows::label };
}

constexpr ParameterRow krastisParameters[] = {
    mixingRows::power,         krastisKnob ("lowboost"),  krastisKnob ("lowcut"),  krastisKnob ("bandwidth"),  krastisKnob ("highboost"),
    krastisKnob ("highcut"),   krastisStep ("cps", 3.0f, 2.0f), krastisStep ("kcs", 6.0f, 0.0f), krastisStep ("as", 2.0f, 1.0f),
    mixingRows::dvvolume, mixingRows::dvrouting, mixingRows::dvsolo, mixingRows::dvoversampling,
};

constexpr MixingUnitData krastis {
    .catalogueName = "Krastis",
    .displayName = "Krastis",
    .packName = "KRASTIS",
    .parameters = krastisParameters,
    .layouts = &MixingLayouts::texts,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

constexpr NamedSetting saturation[] = {
    { "attack", 20.0f }, { "release", 200.0f }, { "gain", 0.3122f },          { "bias", 0.08f },
    { "mixShape", 1.0f }, { "isTransient", 0.0f }, { "isTransientMultiply", 1.0f }, { "feedbackGain", 0.0f },
};

// The names the stepped knobs show, by position, and their suffix.
struct ChoiceTexts
{
    const char* id;
    std::initializer_list<const char*> names;
    const char* suffix;
};

// The names must keep the order of the frequency tables in KrastisEQChannel: position 0 of "kcs"
// shows "3" and selects 2918.78 Hz, position 6 shows "16" and selects 15207 Hz.
const ChoiceTexts choiceTexts[] = {
    { "cps", { "20", "30", "60", "100" }, " CPS" },
    { "kcs", { "3", "4", "5", "8", "10", "12", "16" }, " KCS" },
    { "as", { "5", "10", "20" }, " KCS" },
};
} // namespace

KrastisProcessor::KrastisProcessor()
    : EqualiserUnit (krastis, saturation)
{
}

void KrastisProcessor::unitParameterChanged (const juce::String& id, float value)
{
    for (auto& eq : equalisers)
    {
        if (id == "lowboost")
            eq.lowBoost = value / 10.0f;
        else if (id == "lowcut")
            eq.lowCut = value / 10.0f;
        else if (id == "bandwidth")
            eq.bandwidth = value / 10.0f;
        else if (id == "highboost")
            eq.highBoost = value / 10.0f;
        else if (id == "highcut")
            eq.highCut = value / 10.0f;
        else if (id == "cps")
            eq.cps = (int) value;
        else if (id == "kcs")
            eq.kcs = (int) value;
        else if (id == "as")
            eq.as = (int) value;
        else
            return;
        eq.updateBands();
    }
}

void KrastisProcessor::specialConvertSlider (juce::Slider* slider)
{
    if (slider == nullptr)
        return;

    for (const auto& texts : choiceTexts)
    {
        if (slider->getComponentID() != texts.id)
            continue;

        const juce::StringArray names (texts.names.begin(), (int) texts.names.size());
        const juce::String suffix (texts.suffix);
        // The texts are captured by value because the slider calls these functions after this
        // method has returned. A position outside the names shows the suffix alone.
        slider->textFromValueFunction = [names, suffix] (double value)
        {
            const int index = (int) value;
            return (juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String()) + suffix;
        };
        slider->valueFromTextFunction = [names] (const juce::String& text)
        {
            // The number read from the text is looked up among the names: 60 is found at position
            // 2 of "cps". A number that is not listed gives -1, which becomes position 0.
            const int found = names.indexOf (juce::String (vandrel::state::readInteger (text)));
            return (double) std::max (found, 0);
        };
        return;
    }
}
