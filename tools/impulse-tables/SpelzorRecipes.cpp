// The Spelzor pedals' impulse pair. IR A is a band-pass around 1 kHz with almost no DC; IR B a falling
// tilt over a low resonance. Each is fitted to its magnitudes at ten frequencies (the curve), starts with
// its first eight taps and meets its tap sum; the fit then makes the magnitudes and sum exact to the
// digits given, keeping the taps, and the largest tap is the one given.

#include "ImpulseTableRecipes.h"

#include <array>

namespace vandrel::impulse
{
namespace
{
    // What one response must meet: its magnitudes (dB at Hz), first taps, tap sum and the tap that is its
    // largest.
    struct FittedResponse
    {
        Region region;
        std::span<const CurvePoint> magnitudes;
        std::span<const double> firstTaps;
        double sum, sumPrecision;
        int peakTap;
    };

    // Peak first (it may move and scale the region), then the pinned taps, then the sum and magnitudes, met
    // together by the fit; float 2048 last.
    constexpr std::array<Constraint, maxConstraints> fittedConstraints (FittedResponse a, FittedResponse b, double level)
    {
        std::array<Constraint, maxConstraints> out {};
        size_t next = 0;
        for (const auto& r : { a, b })
        {
            const int offset = r.region == Region::irB ? irBOffset : 0;
            out[next++] = peakAt (r.region, offset + r.peakTap, r.firstTaps[(size_t) r.peakTap]);
            for (size_t i = 0; i < r.firstTaps.size(); ++i)
                out[next++] = { ConstraintKind::value, Region::table, offset + (int) i, r.firstTaps[i] };
            out[next++] = sumOf (r.region, r.sum, r.sumPrecision);
            for (const auto& point : r.magnitudes)
                out[next++] = magnitudeOf (r.region, point.frequency, point.gainDb, 0.1);
        }
        out[next] = levelValue (level);
        return out;
    }

    constexpr CurvePoint spelzorA[] = { { 31.25, -59.6 }, { 62.5, -56.6 }, { 125.0, -30.4 }, { 250.0, -21.1 },
                                        { 500.0, -14.1 }, { 1000.0, -11.8 }, { 2000.0, -14.5 }, { 4000.0, -18.3 },
                                        { 8000.0, -22.2 }, { 16000.0, -27.4 } };
    constexpr CurvePoint spelzorB[] = { { 31.25, -21.0 }, { 62.5, -18.6 }, { 125.0, -21.9 }, { 250.0, -25.2 },
                                        { 500.0, -29.5 }, { 1000.0, -32.0 }, { 2000.0, -34.0 }, { 4000.0, -35.4 },
                                        { 8000.0, -37.4 }, { 16000.0, -44.9 } };
    constexpr double spelzorATaps[] = { 0.066729, 0.044217, 0.026733, 0.008352, 0.007143, -0.001848, -0.000797, -0.008173 };
    constexpr double spelzorBTaps[] = { 0.008901, 0.009069, 0.003473, 0.002099, 0.001725, 0.001735, 0.001574, 0.00159 };

    constexpr TableRecipe recipes[] = {
        { .id = "Spelzor",
          .irALength = 1024,
          .irA = { .length = 1024, .fadeMs = 4.0, .curve = spelzorA, .leadingTaps = spelzorATaps, .tapSum = -0.00029 },
          .irB = { .length = 1024, .fadeMs = 4.0, .curve = spelzorB, .leadingTaps = spelzorBTaps, .tapSum = 0.032601 },
          .constraints = fittedConstraints ({ Region::irA, spelzorA, spelzorATaps, -0.00029, 0.00001, 0 },
                                            { Region::irB, spelzorB, spelzorBTaps, 0.032601, 0.000001, 1 }, 0.0) },
    };
} // namespace

std::span<const TableRecipe> spelzorRecipes()
{
    return recipes;
}
} // namespace vandrel::impulse
