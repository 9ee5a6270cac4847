#pragma once

// The ten second-generation pedals Gusvo, Netvi, Kavsel, Bovro, Folros, Brivgar, Vrorpol, Vitvor, Skadar and
// Domtash: one constexpr descriptor each, over the generated impulse tables; their data read as those of
// KorvaneAmpsFlalsorToGusren.h.
//
// All ten follow one template: one tube stage with the adaptive arctangent clipper, one passive tone-stack
// voicing, the power amp in bypass (it scales by the master's drive, with no makeup, so the master is a plain
// level from 0.04 to 2 with the boost on top; presence and depth do nothing), the input stage at its
// built-in settings (a gain that follows the gain knob; the hosting unit never sends a "gain" below 0.8), an
// input gain of 100 and a treble range that starts below 0 (the treble path enters inverted). They differ in
// their tables, IR-A lengths, gain ranges, treble ends, tube bias-shift depth and knee, and output gain.

#include "gear/impulse_pair/KorvaneModel.h"
#include "resources/ImpulseTables.h"

#include <array>

namespace Korvane
{
namespace Data
{
    constexpr std::array<BlockConstant, 15> pedalConstants (float biasShiftDepth, float positiveKnee) noexcept
    {
        return { {
            tubeConstant (TubeParam::shiftDepth, biasShiftDepth),
            tubeConstant (TubeParam::bias, positiveKnee),
            tubeConstant (TubeParam::inputGainA, 1.0f),
            tubeConstant (TubeParam::inputGainB, 1.0f),
            tubeConstant (TubeParam::shaperMode, 3.0f),
            toneStackConstant (ToneStackParam::lowPathWeight, 0.55f),
            toneStackConstant (ToneStackParam::trebleWeight, 0.23f),
            toneStackConstant (ToneStackParam::midWeight, 0.4f),
            toneStackConstant (ToneStackParam::trebleFrequency, 347.372f),
            toneStackConstant (ToneStackParam::bassFrequency, 16.522f),
            toneStackConstant (ToneStackParam::midFrequency, 14.955f),
            toneStackConstant (ToneStackParam::lowFrequency, 85.412f),
            toneStackConstant (ToneStackParam::toneQ, 0.5f),
            toneStackConstant (ToneStackParam::bassQ, 0.5f),
            powerAmpConstant (PowerAmpParam::bypass, 1.0f),
        } };
    }

    inline constexpr auto pedalShift02Constants = pedalConstants (0.2f, 0.3f);
    inline constexpr auto pedalShift03Constants = pedalConstants (0.3f, 0.3f);
    inline constexpr auto kavselConstants = pedalConstants (0.5f, 0.003f);
    inline constexpr auto brivgarConstants = pedalConstants (0.03f, 0.3f);

    // Treble ranges: both put -0.1534375 at half travel.
    inline constexpr RangeSpec treble143 = knobRange (-0.93f, 1.43f, 0.6235919f);
    inline constexpr RangeSpec treble163 = knobRange (-0.93f, 1.63f, 0.5810677f);

    struct PedalData
    {
        const char* name;
        const float* table;
        int irALength;
        RangeSpec gainRange;
        RangeSpec trebleRange;
        std::span<const BlockConstant> constants;
        float outputGain = 3.0f;
    };

    constexpr ModelDescriptor pedal (const PedalData& p) noexcept
    {
        return {
            .name = p.name,
            .shape = Shape::full,
            .impulseTable = p.table,
            .irALength = p.irALength,
            .stageCount = 1,
            .inputGain = -100.0f,
            .outputGain = p.outputGain,
            .preampOutputGain = 1.0f,
            .masterBoostThreshold = 0.5f,
            .masterBoostDb = 7.8f,
            .masterToneAmount = 0.0f,
            .gainRange = p.gainRange,
            .masterRange = knobRange (0.04f, 2.0f, 0.97111195f),
            .presenceRange = knobRange (0.0f, 1.0f),
            .depthRange = knobRange (0.0f, 1.0f),
            .bassRange = knobRange (0.0f, 1.0f),
            .midRange = knobRange (0.0f, 1.0f),
            .trebleRange = p.trebleRange,
            .constants = p.constants,
        };
    }

    namespace tables = vandrel::impulse_tables;

    inline constexpr ModelDescriptor gusvo =
        pedal ({ "Gusvo", tables::Gusvo, 512, knobRange (0.0f, 23.0f, 0.28380373f), treble143, pedalShift02Constants });
    inline constexpr ModelDescriptor netvi =
        pedal ({ "Netvi", tables::Netvi, 512, knobRange (0.0f, 143.0f, 0.2185836f), treble163, pedalShift03Constants });
    inline constexpr ModelDescriptor kavsel =
        pedal ({ "Kavsel", tables::Kavsel, 1024, knobRange (0.0f, 223.0f, 0.36277813f), treble163, kavselConstants });
    inline constexpr ModelDescriptor bovro =
        pedal ({ "Bovro", tables::Bovro, 512, knobRange (0.0f, 143.0f, 0.28906482f), treble163, pedalShift03Constants, 1.0f });
    inline constexpr ModelDescriptor folros =
        pedal ({ "Folros", tables::Folros, 512, knobRange (0.0f, 23.0f, 0.5158363f), treble163, pedalShift03Constants });
    inline constexpr ModelDescriptor brivgar =
        pedal ({ "Brivgar", tables::Brivgar, 1024, knobRange (0.0f, 143.0f, 0.4727066f), treble163, brivgarConstants });
    inline constexpr ModelDescriptor vrorpol =
        pedal ({ "Vrorpol", tables::Vrorpol, 512, knobRange (0.0f, 123.0f, 0.24182865f), treble143, pedalShift02Constants });
    inline constexpr ModelDescriptor vitvor =
        pedal ({ "Vitvor", tables::Vitvor, 512, knobRange (0.0f, 223.0f, 0.2692923f), treble143, pedalShift02Constants });
    inline constexpr ModelDescriptor skadar =
        pedal ({ "Skadar", tables::Skadar, 512, knobRange (0.0f, 143.0f, 0.28906482f), treble163, pedalShift03Constants });
    inline constexpr ModelDescriptor domtash =
        pedal ({ "Domtash", tables::Domtash, 512, knobRange (0.0f, 223.0f, 0.2692923f), treble143, pedalShift02Constants });
} // namespace Data

namespace Pedals
{
    using Gusvo = Model<Data::gusvo>;
    using Netvi = Model<Data::netvi>;
    using Kavsel = Model<Data::kavsel>;
    using Bovro = Model<Data::bovro>;
    using Folros = Model<Data::folros>;
    using Brivgar = Model<Data::brivgar>;
    using Vrorpol = Model<Data::vrorpol>;
    using Vitvor = Model<Data::vitvor>;
    using Skadar = Model<Data::skadar>;
    using Domtash = Model<Data::domtash>;
} // namespace Pedals
} // namespace Korvane
