// Impulse tables of the Klakni amp, one per channel kind: 0 the red channel, 1 the orange one, 2 the clean
// one. IR A voices the preamp input ahead of the cascade (the clean kind plays only its first 512 floats),
// IR B the output stage and speaker. Every response peaks at 0.966; float 2048 is 1.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    constexpr std::array<Constraint, maxConstraints> klakniConstraints { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966),
                                                                           levelValue (1.0) } };

    constexpr TableRecipe recipes[] = {
        { .id = "KlakniKind0",
          .irALength = 1024,
          .seed = 0x4b6c616b6e693030ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.3, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 700.0, 0.8, 2.5 }, { peak, 2300.0, 1.0, 2.0 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (110.0, 2500.0, 5600.0),
          .constraints = klakniConstraints },

        { .id = "KlakniKind1",
          .irALength = 1024,
          .seed = 0x4b6c616b6e693031ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 850.0, 0.8, 2.0 }, { highShelf, 2700.0, 0.7, 2.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (115.0, 2700.0, 5900.0),
          .constraints = klakniConstraints },

        // Only floats 0 .. 511 of IR A play.
        { .id = "KlakniKind2",
          .irALength = 512,
          .seed = 0x4b6c616b6e693032ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 4.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { peak, 400.0, 0.7, 1.0 }, { highShelf, 3200.0, 0.7, 3.0 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = klakniConstraints },
    };
} // namespace

std::span<const TableRecipe> klakniRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
