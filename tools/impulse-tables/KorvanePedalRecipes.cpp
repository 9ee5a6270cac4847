// Impulse tables of the ten second-generation pedals Gusvo to Domtash. Each meets its model's figures: the
// peak float and value of IR A (the 512 floats in use, 1024 in Kavsel and Brivgar) and of IR B, their
// energies (dB, 10 log10 of the sum of squares) and sums, each to the digits given, and a level value of 0.
// Floats past a 512-float IR A stay 0. IR A voices the pedal's input and clipping filter ahead of an input
// gain of 100, IR B its output filter.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    constexpr auto A = Region::irA;
    constexpr auto B = Region::irB;

    // A pedal's input filter: a tap and a short band-limited ripple.
    constexpr Voicing pedalInput { .length = 512, .direct = 1.0, .noise = 0.3, .decayMs = 1.0, .fadeMs = 3.0,
                                   .bands = { { { highPass, 150.0, 0.707 }, { peak, 800.0, 1.0, 4.0 }, { lowPass, 6000.0, 0.707 } } } };
    // A pedal's output filter, warm and a little longer.
    constexpr Voicing pedalOutput { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 1.5, .fadeMs = 8.0,
                                    .bands = { { { highPass, 60.0, 0.8 }, { peak, 1200.0, 0.8, 3.0 }, { lowPass, 4500.0, 0.707 } } } };

    constexpr TableRecipe recipes[] = {
        { .id = "Gusvo",
          .irALength = 512,
          .seed = 0x477573766f414141ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 1, 0.151), energyOf (A, -13.2, 0.1), sumOf (A, -0.0077, 0.0001),
                             peakAt (B, irBOffset, 0.0847), energyOf (B, -20.4, 0.1), sumOf (B, 0.0711, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Netvi",
          .irALength = 512,
          .seed = 0x4e65747669414141ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 1, 0.0382), energyOf (A, -24.9, 0.1), sumOf (A, -0.00156, 0.00001),
                             peakAt (B, irBOffset, 0.238), energyOf (B, -12.4, 0.1), sumOf (B, 0.156, 0.001),
                             levelValue (0.0) } } },

        // The one pedal with a hot input: a strong first float over all 1024 floats of IR A.
        { .id = "Kavsel",
          .irALength = 1024,
          .seed = 0x4b617673656c4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { lowPass, 7000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.5, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 90.0, 0.8 }, { peak, 1200.0, 0.8, 3.0 }, { lowPass, 5000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 0, 0.866), energyOf (A, -0.4, 0.1), sumOf (A, 0.072, 0.001),
                             peakAt (B, irBOffset, 0.0313), energyOf (B, -23.8, 0.1), sumOf (B, -0.00155, 0.00001),
                             levelValue (0.0) } } },

        // Unity output gain: an output filter with a large sum (much low end passes).
        { .id = "Bovro",
          .irALength = 512,
          .seed = 0x426f76726f414141ull,
          .irA = pedalInput,
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { lowPass, 2500.0, 0.707 }, { peak, 120.0, 1.0, 4.0 } } } },
          .constraints = { { peakAt (A, 1, 0.01), energyOf (A, -36.2, 0.1), sumOf (A, 0.00381, 0.00001),
                             peakAt (B, irBOffset + 1, 0.148), energyOf (B, -9.6, 0.1), sumOf (B, 1.05, 0.01),
                             levelValue (0.0) } } },

        { .id = "Folros",
          .irALength = 512,
          .seed = 0x466f6c726f734141ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 1, 0.0514), energyOf (A, -22.2, 0.1), sumOf (A, 0.00162, 0.00001),
                             peakAt (B, irBOffset + 1, 0.0445), energyOf (B, -20.4, 0.1), sumOf (B, 0.0763, 0.0001),
                             levelValue (0.0) } } },

        // A diffuse input over 1024 floats whose largest float comes late (float 6).
        { .id = "Brivgar",
          .irALength = 1024,
          .seed = 0x4272697667617241ull,
          .irA = { .length = 1024, .direct = 0.2, .noise = 1.0, .decayMs = 3.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 200.0, 0.707 }, { peak, 1500.0, 1.0, 3.0 }, { lowPass, 7000.0, 0.707 } } } },
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 6, 0.0538), energyOf (A, -13.3, 0.1), sumOf (A, -0.00761, 0.00001),
                             peakAt (B, irBOffset + 1, 0.0359), energyOf (B, -24.9, 0.1), sumOf (B, 0.0245, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Vrorpol",
          .irALength = 512,
          .seed = 0x56726f72706f6c41ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 0, 0.0114), energyOf (A, -38.1, 0.1), sumOf (A, 0.00141, 0.00001),
                             peakAt (B, irBOffset + 1, 0.197), energyOf (B, -11.0, 0.1), sumOf (B, 0.294, 0.001),
                             levelValue (0.0) } } },

        // A dense input whose largest float is a negative swing: its energy lies far above its peak's.
        { .id = "Vitvor",
          .irALength = 512,
          .seed = 0x566974766f724141ull,
          .irA = { .length = 400, .direct = 0.1, .noise = 1.0, .decayMs = 20.0, .fadeMs = 3.0 },
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 1, -0.0812), energyOf (A, -4.4, 0.1), sumOf (A, 0.00993, 0.00001),
                             peakAt (B, irBOffset + 1, 0.0835), energyOf (B, -16.4, 0.1), sumOf (B, 0.12, 0.01),
                             levelValue (0.0) } } },

        { .id = "Skadar",
          .irALength = 512,
          .seed = 0x536b616461724141ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 0, 0.243), energyOf (A, -8.1, 0.1), sumOf (A, 0.0799, 0.0001),
                             peakAt (B, irBOffset + 1, 0.0426), energyOf (B, -24.1, 0.1), sumOf (B, 0.0933, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Domtash",
          .irALength = 512,
          .seed = 0x446f6d7461736841ull,
          .irA = pedalInput,
          .irB = pedalOutput,
          .constraints = { { peakAt (A, 0, 0.0151), energyOf (A, -35.4, 0.1), sumOf (A, 0.000128, 0.000001),
                             peakAt (B, irBOffset + 1, 0.113), energyOf (B, -13.2, 0.1), sumOf (B, 0.583, 0.001),
                             levelValue (0.0) } } },
    };
} // namespace

std::span<const TableRecipe> korvanePedalRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
