/*
 * Describes one channel strip entirely as constant data and hands it to ShaperStrip, which
 * supplies all the processing. Changing the sound means editing the tables, not the class.
 */
#include "gear/mixing/Vraksel.h"

#include "gear/mixing/MixingLayouts.h"

namespace
{
namespace mixingRows = Mixing::mixingRows;
using Mixing::MixingMenu;
using Mixing::NamedSetting;
using Mixing::ShaperStripData;

// Two state-variable high-passes (type 10) in series, the same on both channels: type, Hz, q, dB, on.
constexpr float subsonicFilters[] = {
    10.0f, 17.494f, 0.6584848f, 0.0f, 1.0f,
    10.0f, 3.249f, 0.4623361f, 0.0f, 1.0f,
};

// Settings are name and value pairs, so switches such as "isTransient" are written as 1.0f too.
constexpr NamedSetting vrakselShaperVoicing[] = {
    { "attack", 10.93f },         { "release", 1000.0f },          { "gain", 0.6096f },
    { "bias", 3.4919f },          { "mixShape", 1.0f },            { "isTransient", 1.0f },
    { "isTransientMultiply", 1.0f }, { "feedbackGain", -2.16f },   { "feedbackBias", -0.69f },
    { "feedbackBiasEnabled", 1.0f },
};

// Constant with static storage, so it and the tables it refers to outlive every processor built
// from it.
constexpr ShaperStripData vraksel {
    .unit = {
        .catalogueName = "Vraksel",
        .displayName = "Vraksel",
        .packName = "VRAKSEL",
        .parameters = mixingRows::gainAndTrim,
        .layouts = &MixingLayouts::texts,
        .outputParameter = "trim",
        .hasMeter = true,
        .menu = MixingMenu::oversampling,
        .largestStageCount = 3,
    },
    .filters = subsonicFilters,
    .voicing = vrakselShaperVoicing,
    .driveScale = 0.68, // 1.02 g dB
};
} // namespace

VrakselProcessor::VrakselProcessor()
    : ShaperStrip (vraksel)
{
}
