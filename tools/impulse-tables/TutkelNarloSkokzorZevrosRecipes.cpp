// Impulse tables of the fixed-chain amps Tutkel, Narlo, Skokzor and Zevros. IR A voices the preamp input
// ahead of the tube cascade, IR B the output stage and speaker; the level value is 0 in all nine. The
// models give only peaks: Tutkel's and Narlo's lead IR A reaches 0.966 at float 2 and their IR B peaks on
// its first float; every Skokzor response peaks at 0.966; Zevros's IR B peaks at 0.966 and its IR A at
// 0.0134223 (clean), 0.966 (lead) and 0.13239 (boosted lead).

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    // Short names for the two regions, as the constraint lists below repeat them in nearly every
    // entry. They sit in the unnamed namespace, so the same names in the Korvane recipe files are
    // separate constants and cannot clash at link time.
    constexpr auto A = Region::irA;
    // Choosing this region does not shift the float index. peakAt counts from the start of the
    // whole table, so the first float of IR B is irBOffset and its second irBOffset + 1; a plain 0
    // or 1 would name a float at the start of IR A. IR A needs no such offset, which is why the
    // lead entries write peakAt (A, 2, ...) for its third float. peakOf takes no index and leaves
    // the position open.
    constexpr auto B = Region::irB;

    // The level of IR A is set in three ways. TutkelLead and NarloLead pin it with peakAt at float
    // 2 and give no .level. The two Rythm entries have no constraint on IR A at all, so its size
    // rests on .level = 0.06 with .levelAtHz = 1000.0, and an edit there is caught by no peak
    // figure. Skokzor and Zevros give only peakOf: 0.13239 for the boosted lead is about 17 dB
    // under the plain lead's 0.966, the clean 0.0134223 about 37 dB under. irALength must match
    // irA.length, 512 in SkokzorCrunch and 768 in ZevrosLeadBoost.
    constexpr TableRecipe recipes[] = {
        { .id = "TutkelLead",
          .irALength = 1024,
          .seed = 0x5475746b4c656164ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.1, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 100.0, 0.707 }, { peak, 800.0, 0.9, 3.0 }, { highShelf, 2800.0, 0.7, 3.0 },
                                { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 115.0, 1.2, 3.0 }, { peak, 2600.0, 1.0, 2.5 },
                                { lowPass, 6000.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakAt (A, 2, 0.966), peakAt (B, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "TutkelRythm",
          .irALength = 1024,
          .seed = 0x5475746b52797468ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 80.0, 0.707 }, { peak, 400.0, 0.7, 1.5 }, { highShelf, 3200.0, 0.7, 2.0 },
                                { lowPass, 9500.0, 0.707 } } },
                   .level = 0.06, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 110.0, 1.2, 2.0 }, { peak, 2400.0, 1.0, 1.5 },
                                { lowPass, 7000.0, 0.707 }, { lowPass, 10000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakAt (B, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "NarloLead",
          .irALength = 1024,
          .seed = 0x4e61726c4c656164ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.1, .decayMs = 1.4, .fadeMs = 6.0,
                   .bands = { { { highPass, 120.0, 0.707 }, { peak, 650.0, 0.9, 2.5 }, { peak, 2000.0, 1.0, 2.0 },
                                { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 105.0, 1.2, 3.0 }, { peak, 2200.0, 1.0, 2.0 },
                                { lowPass, 5800.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakAt (A, 2, 0.966), peakAt (B, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "NarloRythm",
          .irALength = 1024,
          .seed = 0x4e61726c52797468ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 75.0, 0.707 }, { peak, 350.0, 0.7, 1.5 }, { highShelf, 3000.0, 0.7, 2.5 },
                                { lowPass, 9000.0, 0.707 } } },
                   .level = 0.06, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 100.0, 1.2, 2.0 }, { peak, 2500.0, 1.0, 1.5 },
                                { lowPass, 6500.0, 0.707 }, { lowPass, 10000.0, 0.6 } } },
                   .level = 0.966 },
          .constraints = { { peakAt (B, irBOffset, 0.966), levelValue (0.0) } } },

        { .id = "SkokzorLead",
          .irALength = 1024,
          .seed = 0x536b6f6b4c656164ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.08, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 110.0, 0.707 }, { peak, 900.0, 0.9, 3.0 }, { lowPass, 8000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 120.0, 1.2, 3.0 }, { peak, 2500.0, 1.0, 2.0 },
                                { lowPass, 5800.0, 0.707 }, { lowPass, 9000.0, 0.6 } } } },
          .constraints = { { peakOf (A, 0.966), peakOf (B, 0.966), levelValue (0.0) } } },

        // IR A of 512 floats; the rest of its region stays 0.
        { .id = "SkokzorCrunch",
          .irALength = 512,
          .seed = 0x536b6f6b4372756eull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.08, .decayMs = 1.2, .fadeMs = 4.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 1100.0, 0.9, 2.0 }, { lowPass, 8500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 70.0, 0.8 }, { peak, 115.0, 1.2, 2.5 }, { peak, 2700.0, 1.0, 2.0 },
                                { lowPass, 6000.0, 0.707 }, { lowPass, 9000.0, 0.6 } } } },
          .constraints = { { peakOf (A, 0.966), peakOf (B, 0.966), levelValue (0.0) } } },

        // A very quiet, dark clean input in front of the channel's own gain.
        { .id = "ZevrosClean",
          .irALength = 1024,
          .seed = 0x5a657672436c6561ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 1.2, .fadeMs = 6.0,
                   .bands = { { { highPass, 70.0, 0.707 }, { highShelf, 2500.0, 0.7, 2.0 }, { lowPass, 10000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 65.0, 0.8 }, { peak, 110.0, 1.2, 2.0 }, { peak, 2400.0, 1.0, 1.5 },
                                { lowPass, 7000.0, 0.707 }, { lowPass, 10000.0, 0.6 } } } },
          .constraints = { { peakOf (A, 0.0134223), peakOf (B, 0.966), levelValue (0.0) } } },

        { .id = "ZevrosLead",
          .irALength = 1024,
          .seed = 0x5a6576724c656164ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.1, .decayMs = 1.5, .fadeMs = 6.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { peak, 750.0, 0.9, 3.0 }, { peak, 2200.0, 1.0, 2.0 },
                                { lowPass, 7500.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { peak, 2300.0, 1.0, 2.0 },
                                { lowPass, 5500.0, 0.707 }, { lowPass, 9000.0, 0.6 } } } },
          .constraints = { { peakOf (A, 0.966), peakOf (B, 0.966), levelValue (0.0) } } },

        // IR A of 768 floats; the rest of its region stays 0.
        { .id = "ZevrosLeadBoost",
          .irALength = 768,
          .seed = 0x5a657672426f6f73ull,
          .irA = { .length = 768, .direct = 1.0, .noise = 0.1, .decayMs = 1.5, .fadeMs = 5.0,
                   .bands = { { { highPass, 150.0, 0.707 }, { peak, 900.0, 0.9, 4.0 }, { lowPass, 7000.0, 0.707 } } } },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                   .bands = { { { highPass, 75.0, 0.8 }, { peak, 115.0, 1.2, 3.0 }, { peak, 2100.0, 1.0, 2.5 },
                                { lowPass, 5200.0, 0.707 }, { lowPass, 9000.0, 0.6 } } } },
          .constraints = { { peakOf (A, 0.13239), peakOf (B, 0.966), levelValue (0.0) } } },
    };
} // namespace

// Gives read access to the nine recipes, grouped by amp: two each for Tutkel, Narlo and Skokzor,
// then three for Zevros. The table holds constants alone and borrows nothing from another recipe
// list, so the call has no order to respect and does the same work each time. Constraint slots an
// entry leaves out are value-initialised, which lets the Rythm entries list two constraints and
// the others three in the same fixed-size array. Whoever walks the span therefore meets unfilled
// slots after the levelValue one.
std::span<const TableRecipe> tutkelNarloSkokzorZevrosRecipes()
{
    // The array converts to a span of const elements that carries its address and length, so no
    // recipe is copied. It lives as long as the program, and the caller may keep the span or a
    // pointer to one entry without owning or freeing it. Entries are told apart by id, and two of
    // them share a beginning, ZevrosLead and ZevrosLeadBoost, so a search has to compare the whole
    // string: a prefix match on ZevrosLead would accept both.
    return recipes;
}
} // namespace vandrel::impulse
