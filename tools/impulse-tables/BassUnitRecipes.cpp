#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    // The bass units. Remnel: one cabinet voicing (a low resonance near 90 Hz, the cone's roll-off above
    // 4 kHz) held twice, IR B repeating IR A; only IR B plays. Slekus: IR A voices the input ahead of the drive
    // stage at a low level (the unit multiplies by 9 before it), IR B the cabinet after it.
    constexpr TableRecipe recipes[] = {
        { .id = "Remnel",
          .irALength = 1024,
          .seed = 0x52656d6e656c4141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.08, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 40.0, 0.8 }, { peak, 90.0, 1.1, 3.0 }, { peak, 800.0, 1.0, -2.0 },
                                { lowPass, 4200.0, 0.707 }, { lowPass, 7000.0, 0.6 } } },
                   .level = 1.0, .levelAtHz = 500.0 },
          .irB = {},
          .constraints = { { irBRepeatsIrA(), levelValue (0.0) } } },

        { .id = "Slekus",
          .irALength = 1024,
          .seed = 0x536c656b75734141ull,
          .irA = { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                   .bands = { { { highPass, 35.0, 0.707 }, { peak, 700.0, 0.8, 2.0 }, { highShelf, 2500.0, 0.7, 2.5 },
                                { lowPass, 9000.0, 0.707 } } },
                   .level = 0.1, .levelAtHz = 1000.0 },
          .irB = { .length = 1024, .direct = 1.0, .noise = 0.07, .decayMs = 2.5, .fadeMs = 8.0,
                   .bands = { { { highPass, 45.0, 0.8 }, { peak, 100.0, 1.2, 3.0 }, { peak, 2500.0, 1.0, 1.5 },
                                { lowPass, 5000.0, 0.707 }, { lowPass, 8000.0, 0.6 } } },
                   .level = 0.5, .levelAtHz = 500.0 },
          .constraints = { { levelValue (0.0) } } },
    };
} // namespace

std::span<const TableRecipe> bassUnitRecipes() { return recipes; }
} // namespace vandrel::impulse
