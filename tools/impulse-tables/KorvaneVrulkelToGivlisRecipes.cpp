// Impulse tables of the second-generation amps Vrulkel to Givlis (Gimtel has none; Kitvel and Givlis play
// the tables of Gusren and Klesril). Each meets its model's figures: the peak float and value of IR A and of
// IR B, their energies (dB, 10 log10 of the sum of squares) and sums, each to the digits given, and a level
// value of 0. Skosnok takes Gravlor's IR A float for float and has an IR B of its own.

#include "ImpulseTableRecipes.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vandrel::impulse
{
namespace
{
    using enum BandType;
    constexpr auto A = Region::irA;
    constexpr auto B = Region::irB;

    // The first group's Gravlor; a missing one leaves the constraint without a source, which the generator
    // refuses with a message.
    Constraint irAOfGravlor()
    {
        const auto group = korvaneFlalsorToGusrenRecipes();
        const auto found = std::find_if (group.begin(), group.end(),
                                         [] (const TableRecipe& r) { return std::string_view (r.id) == "Gravlor"; });
        return { ConstraintKind::irAFrom, Region::irA, -1, 0.0, 0.0, found != group.end() ? &*found : nullptr };
    }

    // Built on first use: Skosnok's source lives in another file's list.
    const std::array<TableRecipe, 7>& recipes()
    {
        static const std::array<TableRecipe, 7> list { {
            { .id = "Vrulkel",
              .irALength = 1024,
              .seed = 0x5672756c6b656c41ull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 100.0, 0.707 }, { peak, 800.0, 1.0, 3.0 },
                                    { lowPass, 8000.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 1.7, 0.1), sumOf (A, 0.707, 0.001),
                                 peakAt (B, irBOffset, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 0.116, 0.001),
                                 levelValue (0.0) } } },

            { .id = "Sustun",
              .irALength = 1024,
              .seed = 0x53757374756e4141ull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 90.0, 0.707 }, { peak, 700.0, 1.0, 3.0 },
                                    { lowPass, 8000.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 0.9, 0.1), sumOf (A, 0.529, 0.001),
                                 peakAt (B, irBOffset + 1, 0.966), energyOf (B, 1.8, 0.1), sumOf (B, 1.94, 0.01),
                                 levelValue (0.0) } } },

            { .id = "Vromzan",
              .irALength = 1024,
              .seed = 0x56726f6d7a616e41ull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.3, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 120.0, 0.707 }, { peak, 900.0, 1.2, 4.0 },
                                    { lowPass, 7500.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 1.8, 0.1), sumOf (A, 0.0564, 0.0001),
                                 peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.1, 0.1), sumOf (B, 2.73, 0.01),
                                 levelValue (0.0) } } },

            // IR A as in Gravlor's table; its own IR B.
            { .id = "Skosnok",
              .irALength = 1024,
              .seed = 0x536b6f736e6f6b41ull,
              .irA = {},
              .irB = korvaneSpeaker,
              .constraints = { { irAOfGravlor(), peakAt (B, irBOffset, 0.966), energyOf (B, 2.3, 0.1),
                                 sumOf (B, -0.0684, 0.0001), levelValue (0.0) } } },

            { .id = "Trilor",
              .irALength = 1024,
              .seed = 0x5472696c6f724141ull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 110.0, 0.707 }, { peak, 1000.0, 1.0, 3.0 },
                                    { lowPass, 8000.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 2.7, 0.1), sumOf (A, 0.0831, 0.0001),
                                 peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.4, 0.1), sumOf (B, 0.209, 0.001),
                                 levelValue (0.0) } } },

            { .id = "Streklen",
              .irALength = 1024,
              .seed = 0x537472656b6c656eull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 100.0, 0.707 }, { peak, 1100.0, 1.0, 3.0 },
                                    { lowPass, 8000.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 1, 0.966), energyOf (A, 2.8, 0.1), sumOf (A, 0.103, 0.001),
                                 peakAt (B, irBOffset + 1, 0.966), energyOf (B, 3.0, 0.1), sumOf (B, 1.26, 0.01),
                                 levelValue (0.0) } } },

            { .id = "Zamdil",
              .irALength = 1024,
              .seed = 0x5a616d64696c4141ull,
              .irA = { .length = 1024, .direct = 1.0, .noise = 0.25, .decayMs = 2.0, .fadeMs = 6.0,
                       .bands = { { { highPass, 100.0, 0.707 }, { peak, 1500.0, 1.0, 3.0 },
                                    { lowPass, 8000.0, 0.707 } } } },
              .irB = korvaneSpeaker,
              .constraints = { { peakAt (A, 0, 0.966), energyOf (A, 1.6, 0.1), sumOf (A, 0.16, 0.01),
                                 peakAt (B, irBOffset + 1, 0.966), energyOf (B, 2.5, 0.1), sumOf (B, 1.69, 0.01),
                                 levelValue (0.0) } } },
        } };
        return list;
    }
} // namespace

std::span<const TableRecipe> korvaneVrulkelToGivlisRecipes()
{
    return recipes();
}
} // namespace vandrel::impulse
