#pragma once

#include "ImpulseTableGenerator.h"

namespace vandrel::impulse
{
// Constraints as the recipes write them. Float indices are table indices (IR B starts at irBOffset).
// A peak as printed: a value below 0 asks for a negative largest sample.
constexpr Constraint peakAt (Region region, int index, double value)
{
    return { value < 0.0 ? ConstraintKind::negativePeak : ConstraintKind::peak, region, index, value };
}
constexpr Constraint peakOf (Region region, double value) { return { ConstraintKind::peak, region, -1, value }; }
constexpr Constraint zeroFrom (int index) { return { ConstraintKind::zeroFrom, Region::table, index, 0.0 }; }
constexpr Constraint valueAt (int index, double value) { return { ConstraintKind::value, Region::table, index, value }; }
constexpr Constraint levelValue (double value) { return { ConstraintKind::value, Region::table, levelIndex, value }; }
constexpr Constraint unitImpulseIn (Region region) { return { ConstraintKind::unitImpulse, region, -1, 0.0 }; }
// An energy in dB or a sum as printed, with the place of its last digit (-28.3 dB: 0.1).
constexpr Constraint energyOf (Region region, double dB, double precision)
{
    return { ConstraintKind::energy, region, -1, dB, precision };
}
constexpr Constraint sumOf (Region region, double value, double precision)
{
    return { ConstraintKind::sum, region, -1, value, precision };
}
constexpr Constraint irBRepeatsIrA() { return { ConstraintKind::sameAsIrA, Region::irB, -1, 0.0 }; }
// IR A (floats 0 .. 1023) taken from another recipe's table, which keeps its own voicing.
constexpr Constraint irAOf (const TableRecipe& source) { return { ConstraintKind::irAFrom, Region::irA, -1, 0.0, 0.0, &source }; }
// A magnitude in dB at a frequency as printed, with the place of its last digit (-59.6 dB: 0.1).
constexpr Constraint magnitudeOf (Region region, double frequency, double dB, double precision)
{
    return { .kind = ConstraintKind::magnitude, .region = region, .value = dB, .precision = precision, .frequency = frequency };
}
// Floats from the IR A length to 1023 hold quiet noise of at most `level` instead of zeros.
constexpr Constraint pastIrANotZero (double level) { return { ConstraintKind::pastIrANotZero, Region::irA, -1, level }; }

// An output stage and speaker for the second-generation amps: a resonance near 120 Hz, a little presence
// and a roll-off above 5.5 kHz. Each table's own seed and the fit after its peak make the responses differ.
inline constexpr Voicing korvaneSpeaker { .length = 1024, .direct = 1.0, .noise = 0.2, .decayMs = 2.0, .fadeMs = 8.0,
                                          .bands = { { { BandType::highPass, 75.0, 0.8 }, { BandType::peak, 120.0, 1.2, 3.0 },
                                                       { BandType::peak, 2600.0, 1.0, 2.0 }, { BandType::lowPass, 5500.0, 0.707 } } } };
// The output stage and speaker of the fixed-chain amps: a low resonance, a presence peak, a roll-off from
// `topHz`, peaking at 0.966.
constexpr Voicing fixedChainSpeaker (double lowPeakHz, double presenceHz, double topHz)
{
    return { .length = 1024, .direct = 1.0, .noise = 0.06, .decayMs = 2.0, .fadeMs = 8.0,
             .bands = { { { BandType::highPass, 70.0, 0.8 }, { BandType::peak, lowPeakHz, 1.2, 3.0 },
                          { BandType::peak, presenceHz, 1.0, 2.5 }, { BandType::lowPass, topHz, 0.707 },
                          { BandType::lowPass, 9000.0, 0.6 } } },
             .level = 0.966 };
}
// A root-sum-square as printed, with the place of its last digit (0.126: 0.001).
constexpr Constraint rootSumSquareOf (Region region, double value, double precision)
{
    return { .kind = ConstraintKind::rootSumSquare, .region = region, .value = value, .precision = precision };
}

// Every compiled-in table, one recipe each: the list of ImpulseTableRecipes.cpp, then each group below in
// its order. New tables go at the end of a list or in a new group; an existing recipe never changes.
std::span<const TableRecipe> builtInRecipes();

// Groups of recipes kept in files of their own (one file per group, *Recipes.cpp).
std::span<const TableRecipe> korvaneFlalsorToGusrenRecipes();
std::span<const TableRecipe> korvaneBrulvakToFlemlaRecipes();
std::span<const TableRecipe> korvaneNumroToDreslenRecipes();
std::span<const TableRecipe> korvanePedalRecipes();
std::span<const TableRecipe> spelzorRecipes();
std::span<const TableRecipe> korvaneBenrikToPlursulRecipes();
std::span<const TableRecipe> korvaneVrulkelToGivlisRecipes();
std::span<const TableRecipe> tutkelNarloSkokzorZevrosRecipes();
std::span<const TableRecipe> brenviRecipes();
std::span<const TableRecipe> coreBasedRecipes();
std::span<const TableRecipe> tovnisDitnelStatvakRecipes();
std::span<const TableRecipe> klakniRecipes();
std::span<const TableRecipe> bassUnitRecipes();
std::span<const TableRecipe> klukraFlotrelRecipes();
std::span<const TableRecipe> drokzelKlanmaRecipes();
} // namespace vandrel::impulse
