// Impulse tables of the fixed-chain amps Drokzel (drive and clean channels) and Klanma (the main table of the
// red and orange channels, the green channel's own). IR A voices the preamp input ahead of the cascade, IR B
// the output stage and speaker; every response peaks at 0.966 and float 2048 is 1.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    constexpr Constraint peaksAndLevel[] = { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (1.0) };

    constexpr TableRecipe recipes[] = {
        { .id = "DrokzelDrive",
          .irALength = 1024,
          .seed = 0x44726f6b7a44525aull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.3, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 800.0, 0.8, 3.0 }, { peak, 2300.0, 1.0, 2.0 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (110.0, 2500.0, 5600.0),
          .constraints = { { peaksAndLevel[0], peaksAndLevel[1], peaksAndLevel[2] } } },

        { .id = "DrokzelClean",
          .irALength = 1024,
          .seed = 0x44726f6b7a434c4eull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 6.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { peak, 400.0, 0.7, 1.0 }, { highShelf, 3200.0, 0.7, 3.0 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { peaksAndLevel[0], peaksAndLevel[1], peaksAndLevel[2] } } },

        { .id = "KlanmaMain",
          .irALength = 1024,
          .seed = 0x4b6c616e6d614d4eull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 700.0, 0.8, 2.5 }, { peak, 2600.0, 1.0, 2.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (115.0, 2700.0, 5800.0),
          .constraints = { { peaksAndLevel[0], peaksAndLevel[1], peaksAndLevel[2] } } },

        { .id = "KlanmaGreen",
          .irALength = 1024,
          .seed = 0x4b6c616e6d614752ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 6.0,
                   .bands = { { { highPass, 75.0, 0.707 }, { peak, 450.0, 0.7, 1.5 }, { highShelf, 3000.0, 0.7, 2.5 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { peaksAndLevel[0], peaksAndLevel[1], peaksAndLevel[2] } } },
    };
} // namespace

std::span<const TableRecipe> drokzelKlanmaRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
