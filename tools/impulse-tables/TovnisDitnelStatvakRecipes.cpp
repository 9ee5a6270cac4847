// Impulse tables of the fixed-chain amps Tovnis, Ditnel and Statvak, one per channel. IR A voices the
// preamp input ahead of the cascade, IR B the output stage and speaker. Each response peaks at 0.966 but
// the quieter IR A of Ditnel's lead (0.0685) and clean (0.0374) channels; float 2048 is 0.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    // Each entry states the peak of IR A twice, as .level in the voicing and as the peakOf
    // constraint, so a change to one needs the same change to the other. DitnelLead has 0.0685 in
    // both places, about 23 dB under 0.966, and DitnelClean 0.0374, about 28 dB under. IR B gets
    // its peak from the constraint here, since fixedChainSpeaker is given three frequencies and no
    // level. The peaks are peakOf, not peakAt, so no entry names the float that must be largest.
    // irALength also has to follow irA.length: 512 goes with 512 and a 4 ms fade, 1024 with 1024
    // and 6 ms.
    constexpr TableRecipe recipes[] = {
        { .id = "TovnisLead",
          .irALength = 1024,
          .seed = 0x546f766e69734c44ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.3, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 750.0, 0.8, 3.0 }, { peak, 2400.0, 1.0, 2.0 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (110.0, 2600.0, 5800.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "TovnisCrunch",
          .irALength = 1024,
          .seed = 0x546f766e69734352ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.1, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 900.0, 0.8, 2.0 }, { highShelf, 2800.0, 0.7, 2.5 },
                                { lowPass, 9000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (115.0, 2800.0, 6000.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        // Only floats 0 .. 511 of IR A play.
        { .id = "TovnisClean",
          .irALength = 512,
          .seed = 0x546f766e6973434cull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 4.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { peak, 400.0, 0.7, 1.0 }, { highShelf, 3500.0, 0.7, 3.0 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "DitnelLead",
          .irALength = 1024,
          .seed = 0x4469746e656c4c44ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.4, .fadeMs = 6.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { lowShelf, 250.0, 0.7, -2.0 }, { peak, 800.0, 0.9, 3.0 },
                                { lowPass, 7500.0, 0.707 } } },
                   .level = 0.0685 },
          .irB = fixedChainSpeaker (100.0, 2500.0, 5600.0),
          .constraints = { { peakOf (Region::irA, 0.0685), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "DitnelCrunch",
          .irALength = 1024,
          .seed = 0x4469746e656c4352ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 700.0, 0.8, 2.5 }, { peak, 2200.0, 1.0, 2.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (110.0, 2700.0, 6000.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        // Only floats 0 .. 511 of IR A play.
        { .id = "DitnelClean",
          .irALength = 512,
          .seed = 0x4469746e656c434cull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 4.0,
                   .bands = { { { highPass, 75.0, 0.707 }, { peak, 350.0, 0.7, 1.5 }, { highShelf, 3000.0, 0.7, 2.5 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.0374 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { peakOf (Region::irA, 0.0374), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "StatvakLead",
          .irALength = 1024,
          .seed = 0x53746174766b4c44ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 1.3, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { peak, 650.0, 0.9, 3.0 }, { peak, 2000.0, 1.0, 2.5 },
                                { lowPass, 8000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (120.0, 2400.0, 5500.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "StatvakCrunch",
          .irALength = 1024,
          .seed = 0x53746174766b4352ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.1, .fadeMs = 6.0,
                   .bands = { { { highPass, 95.0, 0.707 }, { peak, 850.0, 0.8, 2.5 }, { highShelf, 2600.0, 0.7, 2.0 },
                                { lowPass, 8500.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (115.0, 2600.0, 5800.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },

        { .id = "StatvakClean",
          .irALength = 1024,
          .seed = 0x53746174766b434cull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.04, .decayMs = 0.9, .fadeMs = 6.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { peak, 450.0, 0.7, 1.0 }, { highShelf, 3200.0, 0.7, 3.0 },
                                { lowPass, 10000.0, 0.707 } } },
                   .level = 0.966 },
          .irB = fixedChainSpeaker (105.0, 3000.0, 7000.0),
          .constraints = { { peakOf (Region::irA, 0.966), peakOf (Region::irB, 0.966), levelValue (0.0) } } },
    };
} // namespace

// Hands out a view of the whole table in the order written, without building or copying a recipe.
// The table is constexpr, so it is ready before any dynamic initialisation runs, and a static
// object in another source file may call this at start-up. The Vrulkel to Givlis list differs: it
// has to be built on first use because one entry looks up a recipe from another list. The elements
// are const, so a caller that wants a variant must copy a TableRecipe first. Pointers to elements
// stay good for the whole run, as the array is never moved or resized.
std::span<const TableRecipe> tovnisDitnelStatvakRecipes()
{
    // The span takes its length from the array type, nine entries now, so a recipe added to or
    // removed from the table changes the count with no edit here. Returning a view is sound only
    // because the array has static storage; were it moved into this function as a plain local, the
    // span would point at dead stack memory once the function returned. The conversion also fixes
    // the order: index 0 is TovnisLead and index 8 is StatvakClean, so moving an entry shifts the
    // index of those after it, while the id strings stay the steadier key.
    return recipes;
}
} // namespace vandrel::impulse
