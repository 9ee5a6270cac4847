// Impulse tables of the second-generation amps Brulvak to Flemla. Each meets its model's figures: the peak
// float and value of IR A (all 1024 floats in use) and of IR B, their energies (dB, 10 log10 of the sum of
// squares) and sums, each to the digits given, and a level value of 0. IR A shapes the preamp input ahead of
// the eight-stage cascade (five in Klitkan), IR B the output stage and speaker. Velsa takes Brulvak's IR A.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    // Short name for the first region, used in the constraint lists below. It has to stand ahead
    // of brulvak, whose constraints already use it. Being a constant inside the unnamed namespace,
    // it belongs to this translation unit alone, so other recipe sources can define the same
    // one-letter name without a clash at link time. A float position given with it is a plain
    // index: peakAt (A, 2, 0.966) in Brulvak asks for the largest float at index 2, the third of
    // the response.
    constexpr auto A = Region::irA;
    // Short name for the second region. Here peakAt takes a position counted from the start of the
    // whole table, so irBOffset has to be added: irBOffset in Strovlen is the first float of IR B,
    // irBOffset + 1 in Brulvak the second, irBOffset + 3 in Velsa the fourth. Without the offset
    // the constraint would name a float outside this response. The value keeps its sign, so -0.966
    // in Velsa and Grulnel asks for a negative swing, not just a size. energyOf and sumOf take the
    // region alone and need no offset.
    constexpr auto B = Region::irB;

    // A full, mid-forward input with almost no net DC (its sum nearly 0), and a speaker with a deep low end.
    constexpr TableRecipe brulvak {
        .id = "Brulvak",
        .irALength = 1024,
        .seed = 0x4272756c76616b41ull,
        .irA = { .length = 1024, .direct = 1.0, .noise = 0.5, .decayMs = 3.5, .fadeMs = 6.0,
                 .bands = { { { highPass, 100.0, 0.707 }, { peak, 750.0, 1.4, 5.0 }, { lowPass, 7500.0, 0.707 } } } },
        .irB = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 2.5, .fadeMs = 8.0,
                 .bands = { { { lowPass, 3500.0, 0.707 }, { peak, 100.0, 1.0, 6.0 } } } },
        .constraints = { { peakAt (A, 2, 0.966), energyOf (A, 7.1, 0.1), sumOf (A, 0.000757, 0.000001),
                           peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.8, 0.1), sumOf (B, 5.57, 0.01),
                           levelValue (0.0) } } };

    // Brulvak is defined before the array because Velsa's irAOf constraint has to name it; the
    // first element here is a copy. Velsa leaves its own irA empty since that constraint supplies
    // the response. The figures of one response hang together: Tildil's peak 0.0858 squares to
    // about 0.0074, while -15.0 dB is a sum of squares of about 0.0316, so the other floats carry
    // about 0.024. An energy below the square of the peak could never be met. Scaling a response
    // by k scales its sum by k and moves its energy by 20 log10 k.
    constexpr TableRecipe recipes[] = {
        brulvak,

        { .id = "Strovlen",
          .irALength = 1024,
          .seed = 0x5374726f766c656eull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.5, .decayMs = 3.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { peak, 1100.0, 1.2, 4.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.08, .decayMs = 1.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { lowPass, 8000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.966), energyOf (A, 7.0, 0.1), sumOf (A, 0.179, 0.001),
                             peakAt (B, irBOffset, 0.966), energyOf (B, 0.4, 0.1), sumOf (B, 1.11, 0.01),
                             levelValue (0.0) } } },

        // Brulvak's voicing at a low input level.
        { .id = "Tildil",
          .irALength = 1024,
          .seed = 0x54696c64696c4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.4, .decayMs = 2.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 750.0, 1.4, 5.0 }, { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 60.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { lowPass, 5000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 3, 0.0858), energyOf (A, -15.0, 0.1), sumOf (A, 0.00597, 0.00001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.9, 0.1), sumOf (B, 3.1, 0.1),
                             levelValue (0.0) } } },

        { .id = "Pumli",
          .irALength = 1024,
          .seed = 0x50756d6c69414141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.45, .decayMs = 3.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 900.0, 1.2, 4.0 }, { lowPass, 7000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { lowPass, 3000.0, 0.707 }, { peak, 110.0, 1.0, 6.0 } } } },
          .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 5.0, 0.1), sumOf (A, 0.0105, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.9, 0.1), sumOf (B, 6.68, 0.01),
                             levelValue (0.0) } } },

        { .id = "Sleli",
          .irALength = 1024,
          .seed = 0x536c656c69414141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.45, .decayMs = 3.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { peak, 1300.0, 1.3, 4.5 }, { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.15, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { lowPass, 3200.0, 0.707 }, { peak, 120.0, 1.0, 6.0 } } } },
          .constraints = { { peakAt (A, 3, 0.966), energyOf (A, 5.7, 0.1), sumOf (A, 0.00561, 0.00001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 6.42, 0.01),
                             levelValue (0.0) } } },

        // An output stage whose low end is cut: its sum falls below 0.
        { .id = "Truvor",
          .irALength = 1024,
          .seed = 0x547275766f724141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.45, .decayMs = 3.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 140.0, 0.707 }, { peak, 800.0, 1.0, 4.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 120.0, 0.8 }, { peak, 2600.0, 1.0, 3.0 }, { lowPass, 6000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.966), energyOf (A, 5.4, 0.1), sumOf (A, 0.0178, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.5, 0.1), sumOf (B, -0.349, 0.001),
                             levelValue (0.0) } } },

        // Brulvak's input; a speaker whose strongest float is a negative swing.
        { .id = "Velsa",
          .irALength = 1024,
          .seed = 0x56656c7361414141ull,
          .irA = {},
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { lowPass, 3500.0, 0.707 }, { peak, 100.0, 1.0, 5.0 } } } },
          .constraints = { { irAOf (brulvak), peakAt (B, irBOffset + 3, -0.966), energyOf (B, 4.3, 0.1),
                             sumOf (B, 3.33, 0.01), levelValue (0.0) } } },

        { .id = "Grulnel",
          .irALength = 1024,
          .seed = 0x4772756c6e656c41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.4, .decayMs = 2.5, .fadeMs = 6.0,
                   .bands = { { { lowPass, 5000.0, 0.707 }, { lowShelf, 250.0, 0.7, 4.0 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.35, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 80.0, 0.8 }, { peak, 130.0, 1.2, 3.0 }, { lowPass, 5000.0, 0.707 } } } },
          .constraints = { { peakAt (A, 3, 0.0692), energyOf (A, -15.8, 0.1), sumOf (A, 0.168, 0.001),
                             peakAt (B, irBOffset + 3, -0.966), energyOf (B, 4.1, 0.1), sumOf (B, 0.228, 0.001),
                             levelValue (0.0) } } },

        // Quiet on both sides: its post-tone and output gains make up the level.
        { .id = "Klitkan",
          .irALength = 1024,
          .seed = 0x4b6c69746b616e41ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 1000.0, 1.0, 3.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 2400.0, 1.0, 2.0 }, { lowPass, 6500.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.145), energyOf (A, -11.4, 0.1), sumOf (A, 0.0297, 0.0001),
                             peakAt (B, irBOffset + 1, 0.0897), energyOf (B, -17.1, 0.1), sumOf (B, 0.0923, 0.0001),
                             levelValue (0.0) } } },

        { .id = "Flemla",
          .irALength = 1024,
          .seed = 0x466c656d6c614141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.45, .decayMs = 3.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 1000.0, 1.2, 4.0 }, { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 120.0, 1.2, 3.0 }, { peak, 2800.0, 1.0, 3.0 },
                                { lowPass, 5500.0, 0.707 } } } },
          .constraints = { { peakAt (A, 2, 0.966), energyOf (A, 5.7, 0.1), sumOf (A, 0.0406, 0.0001),
                             peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 0.35, 0.01),
                             levelValue (0.0) } } },
    };
} // namespace

// The array has internal linkage, so this function is how code outside the translation unit
// reaches it. The span holds ten entries in the order written, Brulvak first and Flemla last, and
// a recipe added to the array shows up here with no change to the function. The elements are
// const, so a caller that wants to vary a recipe has to work on its own copy. Nothing is built or
// fitted by the call; it hands out the descriptions only, so calling it repeatedly costs next to
// nothing.
std::span<const TableRecipe> korvaneBrulvakToFlemlaRecipes()
{
    // The array converts to a span that takes its count from the array bound, and no recipe is
    // copied. The span only refers to the elements, which is sound because the array has static
    // storage and lives as long as the program; a plain local array in its place would leave the
    // caller with a dangling view. As the array is constexpr, it is initialized before any dynamic
    // initialization runs, so the call also works from the initializer of a global in another
    // source.
    return recipes;
}
} // namespace vandrel::impulse
