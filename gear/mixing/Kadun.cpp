/*
 * Implements a graphic equaliser whose bands each keep two copies of a bell filter, and maps the
 * unit's parameters onto them. Inside a group each band filters the group's input for a sum and
 * also extends a cascade, and fixed weights blend the two. Changing a gain redesigns both copies
 * at the rate stored in them, so prepare has to reach every band when the rate changes. A
 * parameter change is applied to all equalisers alike, which keeps the channels matched.
 */
#include "gear/mixing/Kadun.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/BiquadStep.h"
#include "gear/mixing/MixingLayouts.h"

#include <cmath>

using DCBlockerParam = ModellingDSP::BrastokDSP::DCBlockerParam;

namespace Kadun
{
namespace
{
    constexpr int bell = 6;

    void kadunDesign (ModellingDSP::BrastokDSP::MatchedBiquad& r, double sampleRate) noexcept
    {
        ModellingDSP::BrastokDSP::designMatchedBiquad (r, bell, r.frequency, sampleRate, r.q, r.gain);
        // The rate is kept in the record so that setGain can redesign later without being told it.
        r.sampleRate = sampleRate;
    }
} // namespace

void Band::setGain (float dB) noexcept
{
    for (auto* r : { &serial, &parallel })
    {
        r->gain = dB;
        kadunDesign (*r, r->sampleRate);
    }
    // processSample reads the sign of this gain to choose the band's blend, so it must agree with
    // the gain designed into both records.
    gain = dB;
}

void Band::prepare (double sampleRate) noexcept
{
    kadunDesign (serial, sampleRate);
    kadunDesign (parallel, sampleRate);
}

void BandGroup::addBand (double frequency, double qMiddle, double qMaximum, double gainRange) noexcept
{
    // The order of calls fixes the band indices, and a group takes at most 4 bands.
    jassert (count < capacity);
    auto& b = bands[(size_t) count++];
    for (auto* r : { &b.parallel, &b.serial })
    {
        r->type = bell;
        r->frequency = frequency;
        r->gain = 0.0;
        r->proportional = true;
        r->qScale = 1.0;
        r->qMinimum = 0.1;
        r->qCentre = qMiddle;
        r->qMaximum = qMaximum;
        r->gainForFullQ = gainRange;
        kadunDesign (*r, 44100.0);
    }
}

// The parallel record sees the group's input x, so y - x is what the band alone adds; the serial
// record sees the output of the earlier bands of its kind. For x = 1 and two boosts that each
// multiply by 1.5, the cascade gives 2.25, the sum 2.0, and the blend -2.25 + 2 x 2.0 = 1.75. Both
// blends contain x, so one x is taken off at the end; with all bands flat the result is x again.
float BandGroup::processSample (float x) noexcept
{
    float parallelSum = 0.0f, cutSum = 0.0f;
    float boostChain = x, cutChain = x;
    for (int i = 0; i < count; ++i)
    {
        auto& b = bands[(size_t) i];
        const float y = b.parallel.processSample (x);
        // A gain of exactly 0 dB goes to the cut side.
        if (b.gain > 0.0f)
        {
            parallelSum += y - x;
            boostChain = b.serial.processSample (boostChain);
        }
        else
        {
            cutSum += y - x;
            cutChain = b.serial.processSample (cutChain);
        }
    }
    return (boostWeight * boostChain + (1.0f - boostWeight) * (parallelSum + x))
         + (cutWeight * cutChain + (1.0f - cutWeight) * (cutSum + x)) - x;
}

Equaliser::Equaliser()
{
    first.addBand (135.27, 0.43, 0.87, 7.56);
    first.addBand (836.99, 0.43, 0.9, 8.05);
    first.addBand (5258.69, 0.46, 0.94, 8.21);
    second.addBand (52.86, 0.47, 0.9, 7.52);
    second.addBand (338.85, 0.45, 0.88, 7.95);
    second.addBand (2155.66, 0.45, 0.94, 8.21);
    second.addBand (13245.43, 0.48, 0.94, 8.21);
    outputGain.setCurrentAndTarget (1.0f);
    prepare (44100.0f);
}

void Equaliser::prepare (float sampleRate) noexcept
{
    for (auto* group : { &first, &second })
        for (int i = 0; i < group->size(); ++i)
            group->band (i).prepare (sampleRate);

    // 0.02f widened to double lies just under 0.02, so the product falls just short of 882.
    outputGain.reset ((double) sampleRate, (double) 0.02f); // floor: 881 samples at 44.1 kHz
    dcBlocker.setParameter (DCBlockerParam::timeFactor, 9.0f);                        // about 3.9 Hz at every rate; states cleared
    dcBlocker.prepare (sampleRate);
}

void Equaliser::setOutputGain (float dB) noexcept
{
    // 8 dB, the top of the "gain" range, gives a factor of about 2.51.
    outputGain.setTarget (dB <= -100.0f ? 0.0f : std::pow (10.0f, dB / 20.0f));
}
} // namespace Kadun

//==============================================================================
namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using GearTexts::ParameterRow;

constexpr ParameterRow kadunStep (const char* id) { return { id, -8.0f, 8.0f, 0.0f, true, mixingRows::label }; }

constexpr ParameterRow kadunParameters[] = {
    mixingRows::power,      kadunStep ("gain"),      kadunStep ("band50"),   kadunStep ("band130"),   kadunStep ("band2000"),
    kadunStep ("band320"),  kadunStep ("band800"),   kadunStep ("band5000"), kadunStep ("band12500"), mixingRows::dvvolume,
    mixingRows::dvrouting, mixingRows::dvsolo, mixingRows::dvoversampling,
};

constexpr MixingUnitData kadun {
    .catalogueName = "Kadun",
    .displayName = "Kadun",
    .packName = "KADUN",
    .parameters = kadunParameters,
    .layouts = &MixingLayouts::texts,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

// Each band parameter's group (true: the first) and place in it.
struct KadunBandId
{
    const char* id;
    bool firstGroup;
    int index;
};

// The index follows the addBand calls in Equaliser's constructor, and a change of order there must
// be made here too: "band800" is first.band (1), the 836.99 Hz bell. Neighbouring bands sit in
// different groups.
constexpr KadunBandId kadunBandIds[] = {
    { "band50", false, 0 },  { "band320", false, 1 }, { "band2000", false, 2 }, { "band12500", false, 3 },
    { "band130", true, 0 },  { "band800", true, 1 },  { "band5000", true, 2 },
};
} // namespace

KadunProcessor::KadunProcessor()
    : EqualiserUnit (kadun, Mixing::channelShaperVoicing)
{
}

void KadunProcessor::unitParameterChanged (const juce::String& id, float value)
{
    if (id == "gain")
    {
        for (auto& eq : equalisers)
            eq.setOutputGain (value);
        return;
    }

    // Ids without an entry match nothing and have no effect here.
    for (const auto& b : kadunBandIds)
        if (id == b.id)
            for (auto& eq : equalisers)
                (b.firstGroup ? eq.first : eq.second).band (b.index).setGain (value);
}
