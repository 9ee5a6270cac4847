/*
 * Holds the constant data of one tube preamp, two host-rate filters and a list of named tube
 * settings, and hands it to TubePreamp, which this class extends with no code of its own.
 */
#include "gear/mixing/Kliklis.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::NamedSetting;
using Mixing::TubePreampData;

// Type, Hz, q, dB, on: high-pass, all-pass.
constexpr float kliklisVoicingFilters[] = {
    1.0f, 7.5f, 0.5f, 0.0f, 1.0f,
    5.0f, 60.0f, 0.8f, 0.0f, 1.0f,
};

// B2 and B3 are set to 0 dB, so the tone shaping comes from B1 and HS. The clip limits are uneven,
// 5.0 against -5.07.
constexpr NamedSetting kliklisTubeVoicing[] = {
    { "B1Freq", 22.0f },   { "B1Q", 1.5f },  { "B1Gain", 7.88f },
    { "B2Freq", 600.0f },  { "B2Q", 0.7f },  { "B2Gain", 0.0f },
    { "B3Freq", 3999.99976f }, { "B3Q", 0.7f }, { "B3Gain", 0.0f },
    { "HSFreq", 4977.75f }, { "HSQ", 0.7f }, { "HSGain", -8.75f },
    { "bias", 0.02f },     { "grid", 1.7f }, { "tubegain", 1.0f }, { "clippos", 5.0f }, { "clipneg", -5.07f },
    { "dcOff1", 3.0f },    { "dcOff2", 3.0f }, { "dcBlock", 3.0f },
};

// Constant at namespace scope, so the data and the arrays named in it outlast any processor built
// from it.
constexpr TubePreampData kliklis {
    .unit = {
        .catalogueName = "Kliklis",
        .displayName = "Kliklis",
        .packName = "Kliklis",
        .parameters = mixingRows::gainAndTrim,
        .layouts = &MixingLayouts::texts,
        .outputParameter = "trim",
        .hasMeter = true,
        .menu = MixingMenu::oversampling,
        .largestStageCount = 3,
    },
    .filters = kliklisVoicingFilters,
    .voicing = kliklisTubeVoicing,
};
} // namespace

KliklisProcessor::KliklisProcessor()
    : TubePreamp (kliklis)
{
}
