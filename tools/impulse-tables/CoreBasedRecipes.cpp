// The impulse tables of the core-based amps Skumnis, Bumfen and Spatla. An input response sits in front of
// an amp-core pair: coupling and bright voicing at unity gain through the mids. An output response follows
// the power amp or the core: output transformer and speaker resonance, also at unity gain at 1 kHz. The
// level value (float 2048) is 0 in all nine.

#include "ImpulseTableRecipes.h"

namespace vandrel::impulse
{
namespace
{
    using enum BandType;

    constexpr Voicing input (double lowCut, double voiceHz, double voiceDb, double brightDb, double highCut)
    {
        return { .length = 1024, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 6.0,
                 .bands = { { { highPass, lowCut, 0.707 }, { peak, voiceHz, 0.8, voiceDb }, { highShelf, 2800.0, 0.7, brightDb },
                              { lowPass, highCut, 0.707 } } },
                 .level = 1.0, .levelAtHz = 1000.0 };
    }

    constexpr Voicing output (double lowCut, double resonanceHz, double resonanceDb, double presenceHz, double highCut)
    {
        return { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                 .bands = { { { highPass, lowCut, 0.8 }, { peak, resonanceHz, 1.2, resonanceDb }, { peak, presenceHz, 1.0, 2.5 },
                              { lowPass, highCut, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                 .level = 1.0, .levelAtHz = 1000.0 };
    }

    constexpr std::array<Constraint, maxConstraints> levelZero { { levelValue (0.0) } };

    constexpr TableRecipe recipes[] = {
        // Skumnis: 1 and 3 before the Lead and Rhythm cores (IR A with high gain, IR B without), 2 and 4 after
        // them, 5 after the Clean power amp (IR B; its IR A is not played).
        { .id = "Skumnis1", .irALength = 1024, .seed = 0x536b756d6e697331ull,
          .irA = input (100.0, 750.0, 3.0, 3.0, 9000.0), .irB = input (120.0, 900.0, 2.0, 1.5, 7500.0), .constraints = levelZero },
        { .id = "Skumnis2", .irALength = 1024, .seed = 0x536b756d6e697332ull,
          .irA = output (80.0, 110.0, 3.0, 2500.0, 6000.0), .irB = output (75.0, 120.0, 2.0, 2800.0, 5500.0), .constraints = levelZero },
        { .id = "Skumnis3", .irALength = 1024, .seed = 0x536b756d6e697333ull,
          .irA = input (90.0, 650.0, 2.5, 2.0, 9500.0), .irB = input (80.0, 500.0, 1.5, 2.0, 8500.0), .constraints = levelZero },
        { .id = "Skumnis4", .irALength = 1024, .seed = 0x536b756d6e697334ull,
          .irA = output (75.0, 105.0, 3.0, 2200.0, 6200.0), .irB = output (70.0, 115.0, 2.5, 2600.0, 6500.0), .constraints = levelZero },
        { .id = "Skumnis5", .irALength = 1024, .seed = 0x536b756d6e697335ull,
          .irA = output (70.0, 100.0, 2.0, 3000.0, 8000.0), .irB = output (65.0, 100.0, 2.0, 3200.0, 8000.0), .constraints = levelZero },

        // Bumfen: T1 and T3 hold the VNTG and MDRN input (IR A) and output (IR B) responses; T2 the two
        // responses "cap" puts in front of the cores (IR B for VNTG, IR A for MDRN).
        { .id = "BumfenT1", .irALength = 1024, .seed = 0x42756d66656e5431ull,
          .irA = input (110.0, 800.0, 2.5, 2.5, 8000.0), .irB = output (80.0, 100.0, 3.0, 2400.0, 5800.0), .constraints = levelZero },
        { .id = "BumfenT2", .irALength = 1024, .seed = 0x42756d66656e5432ull,
          .irA = input (70.0, 600.0, 1.5, 4.0, 10000.0), .irB = input (90.0, 1000.0, 3.0, 4.0, 9500.0), .constraints = levelZero },
        { .id = "BumfenT3", .irALength = 1024, .seed = 0x42756d66656e5433ull,
          .irA = input (95.0, 700.0, 2.0, 3.0, 9000.0), .irB = output (75.0, 110.0, 3.0, 2700.0, 6000.0), .constraints = levelZero },

        { .id = "Spatla", .irALength = 1024, .seed = 0x5370617466616c41ull,
          .irA = input (100.0, 850.0, 2.5, 3.5, 9000.0), .irB = output (80.0, 115.0, 3.0, 2600.0, 6000.0), .constraints = levelZero },
    };
} // namespace

std::span<const TableRecipe> coreBasedRecipes() { return recipes; }
} // namespace vandrel::impulse
