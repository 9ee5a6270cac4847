// Impulse tables of the second-generation amps Benrik to Plursul (Benrik has none). Each meets its model's
// figures: the peak float and value of IR A (the floats in use) and of IR B, their energies (dB, 10 log10 of
// the sum of squares) and sums, each to the digits given, and a level value of 0. IR A shapes the preamp
// input ahead of the tube cascade, IR B the output stage and speaker; the fit after the peak sets the decay
// that carries each response's energy and sum. Striktun, Treskus and Givlis name the tables of Huvma, Bikgar
// and Klesril.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    constexpr auto A = Region::irA;
    constexpr auto B = Region::irB;

    constexpr TableRecipe recipes[] = {
        { .id = "Hunkan",
          .irALength = 1024,
          .seed = 0x48756e6b616e4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 800.0, 1.0, 3.0 },
                                { lowPass, 8000.0, 0.707 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 1.9, 0.1), sumOf (A, 0.571, 0.001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.0, 0.1), sumOf (B, 0.923, 0.001),
                             levelValue (0.0) } } },

        // A long, low tail after the output stage carries most of its sum.
        { .id = "Dovgan",
          .irALength = 1024,
          .seed = 0x446f7667616e4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.35, .decayMs = 2.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 1000.0, 1.5, 6.0 },
                                { lowPass, 7000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 3.0, .fadeMs = 8.0,
                   .bands = { { { lowShelf, 200.0, 0.7, 6.0 }, { peak, 110.0, 1.2, 3.0 },
                                { lowPass, 5000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 4.7, 0.1), sumOf (A, 0.0475, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.9, 0.1), sumOf (B, 11.1, 0.1),
                             levelValue (0.0) } } },

        // Shared with Striktun. A strongly ringing input resonance, its largest float at 18.
        { .id = "Huvma",
          .alias = "Striktun",
          .irALength = 1024,
          .seed = 0x4875766d61414141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 150.0, 0.707 }, { peak, 900.0, 6.0, 20.0 },
                                { lowPass, 6000.0, 0.707 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 18, 0.966), energyOf (A, 11.9, 0.1), sumOf (A, 0.0212, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.8, 0.1), sumOf (B, 2.8, 0.1),
                             levelValue (0.0) } } },

        // Shared with Treskus, which also takes 512 floats of IR A; the rest of the region holds data.
        { .id = "Bikgar",
          .alias = "Treskus",
          .irALength = 512,
          .seed = 0x42696b6761724141ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.3, .decayMs = 1.5, .fadeMs = 3.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 900.0, 1.0, 3.0 },
                                { lowPass, 8000.0, 0.707 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 0.1, 0.1), sumOf (A, 0.525, 0.001),
                             pastIrANotZero (0.002), peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1),
                             sumOf (B, 1.32, 0.01), levelValue (0.0) } } },

        // Shared with Givlis.
        { .id = "Klesril",
          .alias = "Givlis",
          .irALength = 1024,
          .seed = 0x4b6c657372696c41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { peak, 1200.0, 1.2, 4.0 },
                                { lowPass, 8000.0, 0.707 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 2.6, 0.1), sumOf (A, 0.0309, 0.0001),
                             peakAt (B, irBOffset, 0.966), energyOf (B, 0.4, 0.1), sumOf (B, 1.34, 0.01),
                             levelValue (0.0) } } },

        // A ringing input resonance whose largest float, at 15, is negative.
        { .id = "Gremgan",
          .irALength = 1024,
          .seed = 0x4772656d67616e41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 150.0, 0.707 }, { peak, 1200.0, 5.0, 20.0 },
                                { lowPass, 6000.0, 0.707 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 15, -0.966), energyOf (A, 11.6, 0.1), sumOf (A, 0.032, 0.001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.7, 0.1), sumOf (B, -0.012, 0.001),
                             levelValue (0.0) } } },

        // A dark input (much low end passes); floats past the 512 in use hold data.
        { .id = "Plursul",
          .irALength = 512,
          .seed = 0x506c757273756c41ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.2, .decayMs = 1.5, .fadeMs = 3.0,
                   .bands = { { { lowPass, 3000.0, 0.707 }, { lowShelf, 300.0, 0.7, 6.0 } } } },
          .irB = korvaneSpeaker,
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 0.9, 0.1), sumOf (A, 4.32, 0.01),
                             pastIrANotZero (0.002), peakAt (B, irBOffset, 0.966), energyOf (B, 0.2, 0.1),
                             sumOf (B, 0.118, 0.001), levelValue (0.0) } } },
    };
} // namespace

std::span<const TableRecipe> korvaneBenrikToPlursulRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
