// Impulse tables of the fixed-chain amps Klukra (one per channel) and Flotrel. IR A voices the preamp input
// ahead of the cascade, IR B the output stage and speaker. The clean channel's IR A and Flotrel's IR A are
// unit impulses (Flotrel never plays its IR A); every other response peaks at 0.966; float 2048 is 0.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    constexpr TableRecipe recipes[] = {
        { .id = "KlukraCrunch",
          .irALength = 1024,
          .seed = 0x4b6c756b72614352ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.3, .fadeMs = 6.0,
                   .bands = { { { highPass, 115.0, 0.707 }, { peak, 700.0, 0.8, 2.5 }, { peak, 2300.0, 1.0, 2.0 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (110.0, 2500.0, 5700.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "KlukraClean",
          .irALength = 1024,
          .seed = 0x4b6c756b72614355ull,
          .irA = {},
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { unitImpulseIn (Region::irA), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "Flotrel",
          .irALength = 1024,
          .seed = 0x466c6f7472656c42ull,
          .irA = {},
          .irB = fixedChainSpeaker (115.0, 2700.0, 6000.0),
          .constraints = { { unitImpulseIn (Region::irA), peakOf (Region::irB, 0.966), levelValue (0.0) } } },
    };
} // namespace

std::span<const TableRecipe> klukraFlotrelRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
