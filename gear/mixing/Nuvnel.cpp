/*
 * Defines one tube preamp as constant data and hands it to TubePreamp, which brings the
 * processing; the values here are the filter bands, the tube settings and the frame's switches.
 */
#include "gear/mixing/Nuvnel.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::NamedSetting;
using Mixing::TubePreampData;

// Type, Hz, q, dB, on: high-pass, peaking bell, high shelf.
constexpr float nuvnelVoicingFilters[] = {
    1.0f, 10.172f, 0.5f, 0.0f, 1.0f,
    6.0f, 1547.876f, 0.1f, 0.23547865f, 1.0f,
    8.0f, 17876.266f, 0.5f, -0.85924125f, 1.0f,
};

// The 600 Hz and 4 kHz entries carry 0 dB, so the tone shaping comes from the gains at 4.41 Hz and
// 10 kHz.
constexpr NamedSetting nuvnelTubeVoicing[] = {
    { "B1Freq", 4.41f },   { "B1Q", 0.5f },  { "B1Gain", 2.47f },
    { "B2Freq", 600.0f },  { "B2Q", 0.7f },  { "B2Gain", 0.0f },
    { "B3Freq", 3999.99976f }, { "B3Q", 0.7f }, { "B3Gain", 0.0f },
    { "HSFreq", 10000.001f }, { "HSQ", 0.7f }, { "HSGain", -3.0f },
    { "bias", 0.02f },     { "grid", 1.5f }, { "tubegain", 1.0f }, { "clippos", 8.0f }, { "clipneg", -1.5f },
    { "dcOff1", 5.0f },    { "dcOff2", 5.0f }, { "dcBlock", 3.0f },
};

// MixingUnit keeps a reference to its data, so this has to outlive every unit; static storage
// ensures that.
constexpr TubePreampData nuvnel {
    .unit = {
        .catalogueName = "Nuvnel",
        .displayName = "Nuvnel",
        .packName = "NUVNEL",
        .parameters = mixingRows::gainAndTrim,
        .layouts = &MixingLayouts::texts,
        .outputParameter = "trim",
        .hasMeter = true,
        .menu = MixingMenu::oversampling,
        .largestStageCount = 3,
    },
    .filters = nuvnelVoicingFilters,
    .voicing = nuvnelTubeVoicing,
};
} // namespace

NuvnelProcessor::NuvnelProcessor()
    : TubePreamp (nuvnel)
{
}
