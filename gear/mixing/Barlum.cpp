/*
 * Describes the four-band equaliser to the shared EqualiserUnit frame and turns its knob values
 * into band settings. The parameter rows, the unit data and the shaper voicing are constant tables
 * that the constructor hands to the frame. Each change of a band knob arrives in
 * unitParameterChanged, which looks the id up in a table and writes the same setting to every
 * equaliser, with frequencies going through frequencyFactor first. The constructor must set the
 * bands' scales and limits before it sends any start value.
 */
#include "gear/mixing/Barlum.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::MixingUnitData;
using Mixing::NamedSetting;
using GearTexts::ParameterRow;
using ModellingDSP::BrastokDSP::BarlumBand;

constexpr const char* barlumLabel = mixingRows::label;

// The knob runs from -1 to 1 and is not in decibels; its default of 0 is the flat position.
constexpr ParameterRow db (const char* id) { return { id, -1.0f, 1.0f, 0.0f, false, barlumLabel }; }
constexpr ParameterRow bandwidth (const char* id) { return { id, 0.0f, 100.0f, 50.0f, false, barlumLabel }; }
constexpr ParameterRow frequency (const char* id, float minimum, float maximum, float centre)
{
    // The centre fills two fields, the default (as in toggle below) and the last one, so changing
    // it moves both.
    return { id, minimum, maximum, centre, false, barlumLabel, {}, centre };
}
constexpr ParameterRow toggle (const char* id, float defaultValue) { return { id, 0.0f, 1.0f, defaultValue, true, barlumLabel }; }

// Each band id here needs its row in barlumBandIds, or its changes do nothing. The frequency
// limits are also built into frequencyFactor (978 there is 1000 - 22), so the two must change
// together.
constexpr ParameterRow barlumParameters[] = {
    mixingRows::power,
    db ("db1"), bandwidth ("bandwidth1"), frequency ("frequency1", 22.0f, 1000.0f, 150.0f), toggle ("shelf1", 1.0f),
    db ("db2"), bandwidth ("bandwidth2"), frequency ("frequency2", 82.0f, 3900.0f, 560.0f), toggle ("shelf2", 0.0f),
    db ("db3"), bandwidth ("bandwidth3"), frequency ("frequency3", 220.0f, 10000.0f, 1500.0f), toggle ("shelf3", 0.0f),
    db ("db4"), bandwidth ("bandwidth4"), frequency ("frequency4", 560.0f, 27000.0f, 3900.0f), toggle ("shelf4", 1.0f),
    toggle ("in1", 1.0f), toggle ("in2", 1.0f), toggle ("in3", 1.0f), toggle ("in4", 1.0f),
    mixingRows::dvvolume, mixingRows::dvrouting, mixingRows::dvsolo, mixingRows::dvoversampling,
};

constexpr MixingUnitData barlum {
    .catalogueName = "BarlumEQ",
    .displayName = "Barlum EQ",
    .packName = "BARLUM EQ",
    .parameters = barlumParameters,
    .layouts = &MixingLayouts::texts,
    .menu = MixingMenu::oversampling,
    .largestStageCount = 3,
};

constexpr NamedSetting barlumShaperVoicing[] = {
    { "attack", 1000.0f },      { "release", 1000.0f },     { "gain", 0.0359f },
    { "bias", 0.1973f },        { "mixShape", 6.0f },       { "isTransient", 0.0f },
    { "isTransientMultiply", 1.0f }, { "feedbackGain", 0.81f }, { "feedbackBiasEnabled", 1.0f },
    { "feedbackBias", 0.38f },
};

// What a band id sets; the band number is its last character.
enum class BandControl { db, bandwidth, frequency, shelf, in };

struct BarlumBandId
{
    const char* id;
    BandControl control;
    int band; // 0..3
};

// The ids count bands from 1 and the last column from 0. That column indexes the band arrays
// without a check, so it must stay within 0..3.
constexpr BarlumBandId barlumBandIds[] = {
    { "db1", BandControl::db, 0 },          { "db2", BandControl::db, 1 },          { "db3", BandControl::db, 2 },
    { "db4", BandControl::db, 3 },          { "bandwidth1", BandControl::bandwidth, 0 }, { "bandwidth2", BandControl::bandwidth, 1 },
    { "bandwidth3", BandControl::bandwidth, 2 }, { "bandwidth4", BandControl::bandwidth, 3 }, { "frequency1", BandControl::frequency, 0 },
    { "frequency2", BandControl::frequency, 1 }, { "frequency3", BandControl::frequency, 2 }, { "frequency4", BandControl::frequency, 3 },
    { "shelf1", BandControl::shelf, 0 },    { "shelf2", BandControl::shelf, 1 },    { "shelf3", BandControl::shelf, 2 },
    { "shelf4", BandControl::shelf, 3 },    { "in1", BandControl::in, 0 },          { "in2", BandControl::in, 1 },
    { "in3", BandControl::in, 2 },          { "in4", BandControl::in, 3 },
};

// The constructor's calls, after the bands' scales and limits are set.
constexpr NamedSetting startValues[] = {
    { "frequency2", 560.0f },  { "frequency3", 1500.0f }, { "frequency4", 3900.0f }, { "bandwidth1", 50.0f },
    { "bandwidth2", 50.0f },   { "bandwidth3", 50.0f },   { "bandwidth4", 50.0f },   { "shelf2", 0.0f },
    { "shelf3", 0.0f },
};
} // namespace

// The start values go through the same path as later knob changes, so both shapes of a band are
// set by one piece of code.
BarlumProcessor::BarlumProcessor()
    : EqualiserUnit (barlum, barlumShaperVoicing)
{
    // The high bands' shelves sit lower than their bells; band 4 may reach 22 kHz.
    for (auto& eq : equalisers)
    {
        // These must come before the start values: the "frequency" case reads scale and limit only
        // when a value arrives. The scale applies to the shelf alone, so at 3900 Hz band 4 asks
        // for a factor of about 17.28 for its bell and 12.44 for its shelf.
        eq.bands[2].frequencyScale = 0.72f;
        eq.bands[3].frequencyScale = 0.72f;
        eq.bands[3].maximumFrequency = 22000.0f;
    }

    // Band 1 stays at its stored frequencies (factor 1) until "frequency1" moves.
    for (const auto& start : startValues)
        parameterChanged (start.name, start.value);
}

float BarlumProcessor::frequencyFactor (int band, float v) noexcept
{
    switch (band)
    {
        case 0: return (v - 22.0f) * 6.76f / 978.0f + 0.12f;
        case 1: return (v - 82.0f) * 25.86f / 3818.0f + 0.55f;
        case 2: return (v - 220.0f) * 62.92f / 9780.0f + 1.43f;
        // Takes band 3, and any other index as well.
        default: return (v - 560.0f) * 104.98f / 26440.0f + 4.02f;
    }
}

void BarlumProcessor::unitParameterChanged (const juce::String& id, float value)
{
    for (const auto& b : barlumBandIds)
    {
        if (id != b.id)
            continue;

        for (auto& eq : equalisers)
        {
            BarlumBand& band = eq.bands[(size_t) b.band];
            switch (b.control)
            {
                case BandControl::db:
                    // Shelf and bell both receive every gain, bandwidth and frequency, whichever
                    // is in use, so switching "shelf" only has to flip a flag.
                    band.shelfShape.setGain (value);
                    band.bellShape.setGain (value);
                    break;
                case BandControl::bandwidth:
                    // 0..100 becomes 0..1, so the default of 50 puts both shapes at 0.5.
                    band.shelfShape.position = band.bellShape.position = value / 100.0f;
                    break;
                case BandControl::frequency:
                {
                    const float k = frequencyFactor (b.band, value);
                    band.shelfShape.setFrequencyFactor (k * band.frequencyScale, band.maximumFrequency);
                    band.bellShape.setFrequencyFactor (k, band.maximumFrequency);
                    break;
                }
                // On means exactly 1; any other value switches the shelf off.
                case BandControl::shelf: band.shelf = value == 1.0f; break;
                case BandControl::in: eq.in[(size_t) b.band] = value == 1.0f; break;
            }
        }
        // An id has one row only, so the search ends once all equalisers are set.
        return;
    }
}
