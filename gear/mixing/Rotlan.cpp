#include "gear/mixing/Rotlan.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::NamedSetting;
using Mixing::ShaperStripData;

// Type, Hz, q, dB, on: high shelf, peaking bell, all-pass, low shelf.
constexpr float rotlanVoicingFilters[] = {
    8.0f, 4001.039f, 0.47503208f, 0.29f, 1.0f,
    6.0f, 70.265f, 1.4347898f, 0.32f, 1.0f,
    5.0f, 5.0f, 0.7f, 0.0f, 1.0f,
    7.0f, 10.0f, 0.6494097f, 1.0f, 1.0f,
};

// Transient mode off: the blend follows the level, fed back into the bias.
constexpr NamedSetting rotlanShaperVoicing[] = {
    { "attack", 0.44f },          { "release", 644.46f },          { "gain", 0.1274f },
    { "bias", 1.5317f },          { "mixShape", 1.0f },            { "isTransient", 0.0f },
    { "isTransientMultiply", 1.31f }, { "feedbackGain", 0.6f },    { "feedbackBias", -0.62f },
    { "feedbackBiasEnabled", 1.0f },
};

constexpr ShaperStripData rotlan {
    .unit = {
        .catalogueName = "Rotlan",
        .displayName = "Rotlan",
        .packName = "ROTLAN",
        .parameters = mixingRows::gainAndTrim,
        .layouts = &MixingLayouts::texts,
        .outputParameter = "trim",
        .hasMeter = true,
        .menu = MixingMenu::oversampling,
        .largestStageCount = 3,
    },
    .filters = rotlanVoicingFilters,
    .voicing = rotlanShaperVoicing,
    .driveScale = 1.0, // 1.5 g dB: 0..48 dB
};
} // namespace

RotlanProcessor::RotlanProcessor()
    : ShaperStrip (rotlan)
{
}
