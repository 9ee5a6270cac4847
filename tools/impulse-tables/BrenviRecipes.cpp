// The Brenvi amp's three impulse pairs: the red channel's, and the green channel's with crunch on and off.
// IR A (512 floats, the length the channels play) voices the preamp input; its first three taps are given,
// and the rest is scaled to the root-sum-square of the whole response. The clean IR A sits far below the
// other two: the clean chain makes up its level after the cascade. IR B is the output stage and speaker,
// starting at its peak of 0.966. Float 2048 holds 1.

#include "ImpulseTableRecipes.h"

#include <array>

namespace vandrel::impulse
{
namespace
{
    constexpr std::array<Constraint, maxConstraints> brenviConstraints (std::array<double, 3> firstTaps, double rootSumSquare,
                                                                       double precision)
    {
        std::array<Constraint, maxConstraints> out {};
        size_t next = 0;
        for (size_t i = 0; i < firstTaps.size(); ++i)
            out[next++] = valueAt ((int) i, firstTaps[i]);
        out[next++] = rootSumSquareOf (Region::irA, rootSumSquare, precision);
        out[next++] = peakAt (Region::irB, irBOffset, 0.966);
        out[next] = levelValue (1.0);
        return out;
    }

    using enum BandType;

    constexpr Voicing brenviSpeaker { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
                                      .bands = { { { highPass, 75.0, 0.8 }, { peak, 110.0, 1.2, 3.0 }, { peak, 2400.0, 1.0, 2.5 },
                                                   { lowPass, 5500.0, 0.707 }, { lowPass, 9000.0, 0.6 } } },
                                      .level = 0.966 };

    constexpr TableRecipe recipes[] = {
        { .id = "BrenviRed",
          .irALength = 512,
          .seed = 0x4272656e52656400ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.05, .decayMs = 1.2, .fadeMs = 4.0,
                   .bands = { { { highPass, 90.0, 0.707 }, { peak, 750.0, 0.8, 3.0 }, { lowPass, 3500.0, 0.707 },
                                { lowPass, 7000.0, 0.6 } } },
                   .level = 0.1 },
          .irB = brenviSpeaker,
          .constraints = brenviConstraints ({ 0.0194, 0.04642, 0.057 }, 0.126, 0.001) },

        { .id = "BrenviCrunch",
          .irALength = 512,
          .seed = 0x4272656e43727500ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.05, .decayMs = 1.0, .fadeMs = 4.0,
                   .bands = { { { highPass, 130.0, 0.707 }, { peak, 1100.0, 0.9, 4.0 }, { lowPass, 8000.0, 0.707 } } },
                   .level = 0.1 },
          .irB = brenviSpeaker,
          .constraints = brenviConstraints ({ 0.04325, 0.05079, 0.00963 }, 0.077, 0.001) },

        { .id = "BrenviClean",
          .irALength = 512,
          .seed = 0x4272656e436c6e00ull,
          .irA = { .length = 512, .direct = 1.0, .noise = 0.04, .decayMs = 0.8, .fadeMs = 4.0,
                   .bands = { { { highPass, 200.0, 0.707 }, { highShelf, 2500.0, 0.7, 4.0 }, { lowPass, 10000.0, 0.707 } } },
                   .level = 0.01 },
          .irB = brenviSpeaker,
          .constraints = brenviConstraints ({ 0.00662, 0.00281, -0.00328 }, 0.0083, 0.0001) },
    };
} // namespace

std::span<const TableRecipe> brenviRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
