// Impulse tables of the second-generation amps Flalsor to Gusren. Each meets its model's figures: the peak
// float and value of IR A (the floats in use) and of IR B, their energies (dB, 10 log10 of the sum of
// squares) and sums, each to the digits given, and a level value of 0. IR A shapes the preamp input ahead of
// the tube cascade, IR B the output stage and speaker; the fit after the peak sets the decay that carries
// each response's energy and sum.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    // Names the first region in the constraints below. How many of its floats are in use depends
    // on the recipe: 512 in Flalsor and Gusren, 1024 in the others, and in each entry irALength
    // and the length inside irA agree, so change the two together. The figures describe that
    // stretch. In Flalsor the peak 0.0231 squares to about 0.00053, while -28.3 dB is a sum of
    // squares of about 0.00148, so nearly two thirds of the energy lies outside the largest float.
    constexpr auto A = Region::irA;
    // Names the second region, whose peak positions are written as irBOffset plus the index within
    // the response: plus 0 in Flalsor and Lensan, plus 1 in the other recipes that state a peak
    // for it. The last argument of energyOf is a tolerance in dB, which matters most for a flat
    // response. Lensan's 0.1 with tolerance 0.1 spans 0 to 0.2 dB, a sum of squares from 1.0 to
    // about 1.047; its peak alone gives about 0.933, so little is left for the tail.
    constexpr auto B = Region::irB;

    // Designated initializers must follow the member order of TableRecipe, so alias, where
    // present, goes between id and irALength; members left out take their defaults. Each voicing
    // written out here starts from a direct value of 1.0, so a low level comes from the
    // constraints: Navdax asks for a peak of 0.287 at float 1. Privran leaves irB empty and states
    // no figures for it, because irBRepeatsIrA ties it to IR A; a change to its IR A figures
    // therefore changes both responses. Likewise, an edit to Gusren also reaches Kitvel.
    constexpr TableRecipe recipes[] = {
        // A quiet, bright coupling response in front of a hot input gain; a resonant speaker after.
        { .id = "Flalsor",
          .irALength = 512,
          .seed = 0x466c616c736f7241ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.3, .decayMs = 1.5, .fadeMs = 3.0,
                   .bands = { { { highPass, 180.0, 0.707 }, { peak, 1200.0, 0.9, 3.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 3.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 80.0, 0.8 }, { peak, 110.0, 2.0, 6.0 }, { peak, 2500.0, 1.0, 3.0 },
                                { lowPass, 6000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 1, 0.0231), energyOf (A, -28.3, 0.1), sumOf (A, 0.00104, 0.00001),
                             peakAt (B, irBOffset, 0.966), energyOf (B, 3.5, 0.1), sumOf (B, -0.0446, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Vrosno",
          .irALength = 1024,
          .seed = 0x56726f736e6f4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.35, .decayMs = 2.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 700.0, 1.5, 5.0 }, { lowPass, 7000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 60.0, 0.8 }, { peak, 120.0, 1.2, 3.0 }, { lowPass, 5500.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.966), energyOf (A, 4.7, 0.1), sumOf (A, 0.233, 0.001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.9, 0.1), sumOf (B, 3.57, 0.01),
                             levelValue (0.0) } } },

        { .id = "Navdax",
          .irALength = 1024,
          .seed = 0x4e61766461784141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 900.0, 1.2, 4.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 60.0, 0.8 }, { peak, 100.0, 1.2, 3.0 }, { lowPass, 5000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 1, 0.287), energyOf (A, -6.3, 0.1), sumOf (A, 0.0685, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 4.35, 0.01),
                             levelValue (0.0) } } },

        { .id = "Brelrest",
          .irALength = 1024,
          .seed = 0x4272656c72657374ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.35, .decayMs = 2.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 150.0, 0.707 }, { peak, 1500.0, 1.5, 5.0 }, { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 115.0, 1.2, 3.0 }, { lowPass, 6000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.0666), energyOf (A, -17.3, 0.1), sumOf (A, 0.015, 0.001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.8, 0.1), sumOf (B, 1.21, 0.01),
                             levelValue (0.0) } } },

        // One response twice: IR B repeats IR A float for float.
        { .id = "Privran",
          .irALength = 1024,
          .seed = 0x5072697672616e41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { peak, 2400.0, 1.0, 2.0 },
                                { lowPass, 6500.0, 0.707 } } } },
          .irB = {},
          .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 2.1, 0.1), sumOf (A, 0.648, 0.001), irBRepeatsIrA(),
                             levelValue (0.0) } } },

        { .id = "Gravlor",
          .irALength = 1024,
          .seed = 0x477261766c6f7241ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 800.0, 1.0, 3.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 120.0, 1.2, 3.0 }, { peak, 2800.0, 1.0, 3.0 },
                                { lowPass, 5500.0, 0.707 } } } },
          .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 2.6, 0.1), sumOf (A, 0.00478, 0.00001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.6, 0.1), sumOf (B, 0.479, 0.001),
                             levelValue (0.0) } } },

        // A dark input (a large sum: much low end passes) and a nearly flat output stage.
        { .id = "Lensan",
          .irALength = 1024,
          .seed = 0x4c656e73616e4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { lowPass, 4000.0, 0.707 }, { lowShelf, 300.0, 0.7, 4.0 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.1, .decayMs = 1.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 60.0, 0.8 }, { lowPass, 9000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 2.1, 0.1), sumOf (A, 3.93, 0.01),
                             peakAt (B, irBOffset, 0.966), energyOf (B, 0.1, 0.1), sumOf (B, 0.938, 0.001),
                             levelValue (0.0) } } },

        { .id = "Tritkor",
          .irALength = 1024,
          .seed = 0x547269746b6f7241ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { peak, 1000.0, 1.0, 3.0 }, { lowPass, 8500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { lowPass, 3000.0, 0.707 }, { peak, 110.0, 1.0, 6.0 } } } },
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 2.2, 0.1), sumOf (A, 0.184, 0.001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.7, 0.1), sumOf (B, 6.24, 0.01),
                             levelValue (0.0) } } },

        // Shared with Kitvel, which also takes 512 floats of IR A.
        { .id = "Gusren",
          .alias = "Kitvel",
          .irALength = 512,
          .seed = 0x47757372656e4141ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.35, .decayMs = 3.0, .fadeMs = 4.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 650.0, 1.5, 5.0 }, { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 105.0, 1.2, 3.0 }, { peak, 2600.0, 1.0, 2.0 },
                                { lowPass, 6000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 5.0, 0.1), sumOf (A, 1.1, 0.1),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 0.413, 0.001),
                             levelValue (0.0) } } },
    };
} // namespace

// Gives other translation units read access to the array, which they cannot name themselves. The
// span has nine entries for ten amp names, since Kitvel is only the alias of Gusren; a search that
// compares id alone would not find it. The order is that of the array, from Flalsor to Gusren. The
// used length of IR A is not the same throughout, so take it from irALength of the entry at hand:
// 512 in the first and last entries, 1024 in those between.
std::span<const TableRecipe> korvaneFlalsorToGusrenRecipes()
{
    // Returning the array by name builds a pointer and a count, here nine, so the caller can loop
    // over the result without a separate size or an end marker. The entries stay where they are:
    // pointers or references to them remain valid after the span itself is gone, because the array
    // is never destroyed or moved while the program runs. Keep it at namespace scope, or static,
    // if it is ever moved, since the span does not extend the life of what it refers to.
    return recipes;
}
} // namespace vandrel::impulse
