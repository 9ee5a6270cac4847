#pragma once

// The second-generation amps Numro, Rikvik, Lumbel, Himli, Krotren and Dreslen: one constexpr descriptor
// each, over the generated impulse tables; their data read as those of KorvaneAmpsFlalsorToGusren.h.
//
// Rikvik to Dreslen are bass amps on one template: one tube stage with the adaptive arctangent clipper, a
// three-band tone stack, the power amp in bypass (it scales by the master's drive, with no makeup, so the
// master is a plain level from 0.04 to 2 with the boost on top; presence and depth do nothing), the input
// stage at its built-in settings (a gain that follows the gain knob) and an input gain of 100.

#include "gear/impulse_pair/KorvaneModel.h"
#include "resources/ImpulseTables.h"

#include <array>

namespace Korvane
{
namespace Data
{
    inline constexpr BlockConstant numroConstants[] = {
        tubeConstant (TubeParam::shiftDepth, 0.16f),
        tubeConstant (TubeParam::bias, 1.11f),
        tubeConstant (TubeParam::ceiling, 3.98f),
        tubeConstant (TubeParam::drive, 0.75f),
        tubeConstant (TubeParam::gridFrequency, 3.0f),
        tubeConstant (TubeParam::outputDcTimeFactor, 3.0f),
        tubeConstant (TubeParam::inputGainA, 1.5f),
        tubeConstant (TubeParam::inputGainB, 1.0f),
        tubeConstant (TubeParam::inputGainB, 5.14f, 1),
        inputCapConstant (InputCapParam::capFrequency, 100.04f),
        inputCapConstant (InputCapParam::q, 0.6f),
        inputCapConstant (InputCapParam::capOn, 0.0f),
        inputCapConstant (InputCapParam::mode, 3.0f),
        inputCapConstant (InputCapParam::lowerGain, 35.0f),
        inputCapConstant (InputCapParam::upperGain, 6.0f),
        inputCapConstant (InputCapParam::brightWeight, 1.0f),
        toneStackConstant (ToneStackParam::lowPathWeight, 0.3f),
        toneStackConstant (ToneStackParam::trebleWeight, 0.7f),
        toneStackConstant (ToneStackParam::midWeight, 0.4f),
        toneStackConstant (ToneStackParam::trebleFrequency, 1383.44f),
        toneStackConstant (ToneStackParam::bassFrequency, 29.71f),
        toneStackConstant (ToneStackParam::midFrequency, 206.327f),
        toneStackConstant (ToneStackParam::lowFrequency, 254.462f),
        toneStackConstant (ToneStackParam::toneQ, 0.5f),
        toneStackConstant (ToneStackParam::bassQ, 0.5f),
        powerAmpConstant (PowerAmpParam::positiveExtra, 0.0f),
        powerAmpConstant (PowerAmpParam::presenceDepthMode, 2.0f),
        powerAmpConstant (PowerAmpParam::presenceQ, 0.35f),
        powerAmpConstant (PowerAmpParam::presenceFrequency, 8750.0f),
        powerAmpConstant (PowerAmpParam::depthQ, 0.35f),
        powerAmpConstant (PowerAmpParam::depthFrequency, 204.0f),
    };

    // The bass template's settings; the models differ only in the tube's bias-shift depth.
    constexpr std::array<BlockConstant, 10> bassAmpConstants (float biasShiftDepth) noexcept
    {
        return { {
            tubeConstant (TubeParam::shiftDepth, biasShiftDepth),
            tubeConstant (TubeParam::bias, 0.3f),
            tubeConstant (TubeParam::inputGainA, 1.0f),
            tubeConstant (TubeParam::inputGainB, 1.0f),
            tubeConstant (TubeParam::shaperMode, 3.0f),
            toneStackConstant (ToneStackParam::trebleFrequency, 1647.372f),
            toneStackConstant (ToneStackParam::lowFrequency, 385.412f),
            toneStackConstant (ToneStackParam::toneQ, 0.5f),
            toneStackConstant (ToneStackParam::threeBand, 1.0f),
            powerAmpConstant (PowerAmpParam::bypass, 1.0f),
        } };
    }

    inline constexpr auto bassAmpDefaultConstants = bassAmpConstants (0.2f);
    inline constexpr auto himliConstants = bassAmpConstants (0.3f);

    // The bass template with its table and output gain.
    constexpr ModelDescriptor bassAmp (const char* name, const float* table, float outputGain,
                                       std::span<const BlockConstant> constants) noexcept
    {
        return {
            .name = name,
            .shape = Shape::full,
            .impulseTable = table,
            .irALength = 1024,
            .stageCount = 1,
            .inputGain = -100.0f,
            .outputGain = outputGain,
            .preampOutputGain = 1.0f,
            .masterBoostThreshold = 0.5f,
            .masterBoostDb = 7.8f,
            .masterToneAmount = 0.0f,
            .gainRange = knobRange (0.0f, 223.0f, 0.2692923f),
            .masterRange = knobRange (0.04f, 2.0f, 0.97111195f),
            .presenceRange = knobRange (0.0f, 1.0f),
            .depthRange = knobRange (0.0f, 1.0f),
            .bassRange = knobRange (0.0f, 2.0f, 0.5f),
            .midRange = knobRange (0.0f, 1.0f),
            .trebleRange = knobRange (0.0f, 2.0f, 0.5f),
            .constants = constants,
        };
    }

    // Eight stages with the input stage's settings stored but the stage off.
    inline constexpr ModelDescriptor numro {
        .name = "Numro",
        .shape = Shape::full,
        .impulseTable = vandrel::impulse_tables::Numro,
        .irALength = 1024,
        .stageCount = 8,
        .inputGain = -1.6f,
        .outputGain = 0.012f,
        .preampOutputGain = 0.5f,
        .masterBoostThreshold = 0.5f,
        .masterBoostDb = 2.0f,
        .masterToneAmount = 0.2f,
        .gainRange = knobRange (0.0f, 73.0f, 0.27740315f),
        .masterRange = knobRange (0.0f, 0.07f, 0.2724906f),
        .presenceRange = knobRange (-8.0f, 15.0f, 0.65635663f),
        .depthRange = knobRange (-11.0f, 10.0f, 1.0719426f),
        .bassRange = knobRange (0.0f, 1.0f),
        .midRange = knobRange (0.2f, 0.85f, 0.27023813f),
        .trebleRange = knobRange (0.0f, 1.0f),
        .constants = numroConstants,
    };

    inline constexpr ModelDescriptor rikvik = bassAmp ("Rikvik", vandrel::impulse_tables::Rikvik, 4.0f, bassAmpDefaultConstants);
    inline constexpr ModelDescriptor lumbel = bassAmp ("Lumbel", vandrel::impulse_tables::Lumbel, 1.5f, bassAmpDefaultConstants);
    inline constexpr ModelDescriptor himli = bassAmp ("Himli", vandrel::impulse_tables::Himli, 3.0f, himliConstants);
    inline constexpr ModelDescriptor krotren = bassAmp ("Krotren", vandrel::impulse_tables::Krotren, 4.0f, bassAmpDefaultConstants);
    inline constexpr ModelDescriptor dreslen = bassAmp ("Dreslen", vandrel::impulse_tables::Dreslen, 4.0f, bassAmpDefaultConstants);
} // namespace Data

namespace Amps
{
    using Numro = Model<Data::numro>;
    using Rikvik = Model<Data::rikvik>;
    using Lumbel = Model<Data::lumbel>;
    using Himli = Model<Data::himli>;
    using Krotren = Model<Data::krotren>;
    using Dreslen = Model<Data::dreslen>;
} // namespace Amps
} // namespace Korvane
