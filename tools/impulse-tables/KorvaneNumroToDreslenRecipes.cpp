// Impulse tables of the second-generation amps Numro to Dreslen. Each meets its model's figures: the peak
// float and value of IR A (all 1024 floats in use) and of IR B, their energies (dB, 10 log10 of the sum of
// squares) and sums, each to the digits given, and a level value of 0. The five bass amps put an input gain
// of 100 in front of a faint IR A that is little more than its first float; their IR B is a short, nearly
// flat output stage led by float 0.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    constexpr auto A = Region::irA;
    constexpr auto B = Region::irB;

    // The bass amps' input: one float and a short, dark ripple after it.
    constexpr Voicing bassInput { .length = 1024, .direct = 1.0, .noise = 0.1, .decayMs = 0.5, .fadeMs = 6.0,
                                  .bands = { { { lowPass, 6000.0, 0.707 } } } };
    // The bass amps' output stage and speaker.
    constexpr Voicing bassOutput { .length = 1024, .direct = 1.0, .noise = 0.08, .decayMs = 1.0, .fadeMs = 8.0,
                                   .bands = { { { highPass, 40.0, 0.7 }, { peak, 90.0, 1.0, 3.0 }, { lowPass, 5000.0, 0.707 } } } };

    constexpr TableRecipe recipes[] = {
        { .id = "Numro",
          .irALength = 1024,
          .seed = 0x4e756d726f414141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.35, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { peak, 900.0, 1.2, 4.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 110.0, 0.8 }, { peak, 2500.0, 1.0, 3.0 }, { lowPass, 6000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 3, 0.0631), energyOf (A, -16.2, 0.1), sumOf (A, 0.00231, 0.00001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.5, 0.1), sumOf (B, -0.42, 0.01),
                             levelValue (0.0) } } },

        { .id = "Rikvik",
          .irALength = 1024,
          .seed = 0x52696b76696b4141ull,
          .irA = bassInput,
          .irB = bassOutput,
          .constraints = { { peakAt (A, 0, 0.00574), energyOf (A, -43.0, 0.1), sumOf (A, -0.000268, 0.000001),
                             peakAt (B, irBOffset, 0.231), energyOf (B, -12.3, 0.1), sumOf (B, -0.00107, 0.00001),
                             levelValue (0.0) } } },

        { .id = "Lumbel",
          .irALength = 1024,
          .seed = 0x4c756d62656c4141ull,
          .irA = bassInput,
          .irB = bassOutput,
          .constraints = { { peakAt (A, 1, 0.00549), energyOf (A, -41.4, 0.1), sumOf (A, 0.00275, 0.00001),
                             peakAt (B, irBOffset, 0.388), energyOf (B, -7.3, 0.1), sumOf (B, 0.191, 0.001),
                             levelValue (0.0) } } },

        { .id = "Himli",
          .irALength = 1024,
          .seed = 0x48696d6c69414141ull,
          .irA = bassInput,
          .irB = bassOutput,
          .constraints = { { peakAt (A, 0, 0.0017), energyOf (A, -53.3, 0.1), sumOf (A, 0.000362, 0.000001),
                             peakAt (B, irBOffset, 0.271), energyOf (B, -10.9, 0.1), sumOf (B, 0.000947, 0.000001),
                             levelValue (0.0) } } },

        { .id = "Krotren",
          .irALength = 1024,
          .seed = 0x4b726f7472656e41ull,
          .irA = bassInput,
          .irB = bassOutput,
          .constraints = { { peakAt (A, 0, 0.00445), energyOf (A, -45.5, 0.1), sumOf (A, 0.000568, 0.000001),
                             peakAt (B, irBOffset, 0.256), energyOf (B, -11.6, 0.1), sumOf (B, 0.0417, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Dreslen",
          .irALength = 1024,
          .seed = 0x447265736c656e41ull,
          .irA = bassInput,
          .irB = bassOutput,
          .constraints = { { peakAt (A, 0, 0.00148), energyOf (A, -56.4, 0.1), sumOf (A, 0.00108, 0.00001),
                             peakAt (B, irBOffset, 0.338), energyOf (B, -8.7, 0.1), sumOf (B, 0.242, 0.001),
                             levelValue (0.0) } } },
    };
} // namespace

std::span<const TableRecipe> korvaneNumroToDreslenRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
