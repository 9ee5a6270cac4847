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
        tubeConstant (0, 0.16f),
        tubeConstant (1, 1.11f),
        tubeConstant (2, 3.98f),
        tubeConstant (4, 0.75f),
        tubeConstant (5, 3.0f),
        tubeConstant (9, 3.0f),
        tubeConstant (10, 1.5f),
        tubeConstant (11, 1.0f),
        tubeConstant (11, 5.14f, 1),
        inputCapConstant (0, 100.04f),
        inputCapConstant (1, 0.6f),
        inputCapConstant (2, 0.0f),
        inputCapConstant (3, 3.0f),
        inputCapConstant (5, 35.0f),
        inputCapConstant (6, 6.0f),
        inputCapConstant (7, 1.0f),
        toneStackConstant (0, 0.3f),
        toneStackConstant (1, 0.7f),
        toneStackConstant (2, 0.4f),
        toneStackConstant (3, 1383.44f),
        toneStackConstant (4, 29.71f),
        toneStackConstant (5, 206.327f),
        toneStackConstant (6, 254.462f),
        toneStackConstant (7, 0.5f),
        toneStackConstant (8, 0.5f),
        powerAmpConstant (3, 0.0f),
        powerAmpConstant (6, 2.0f),
        powerAmpConstant (7, 0.35f),
        powerAmpConstant (8, 8750.0f),
        powerAmpConstant (10, 0.35f),
        powerAmpConstant (11, 204.0f),
    };

    // The bass template's settings; the models differ only in the tube's bias-shift depth.
    constexpr std::array<BlockConstant, 10> bassAmpConstants (float biasShiftDepth) noexcept
    {
        return { {
            tubeConstant (0, biasShiftDepth),
            tubeConstant (1, 0.3f),
            tubeConstant (10, 1.0f),
            tubeConstant (11, 1.0f),
            tubeConstant (17, 3.0f),
            toneStackConstant (3, 1647.372f),
            toneStackConstant (6, 385.412f),
            toneStackConstant (7, 0.5f),
            toneStackConstant (17, 1.0f),
            powerAmpConstant (36, 1.0f),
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
