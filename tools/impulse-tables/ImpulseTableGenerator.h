#pragma once

// Deterministic impulse tables of the modelled gear. A table is 2,049 floats at 44.1 kHz: IR A in floats
// 0 .. L-1 (L the IR A length), IR B in floats 1024 .. 2047, a level value in float 2048. Each table is a
// pure function of its own recipe (its seed feeds only its own noise), so adding a recipe or a constraint
// kind never changes an existing table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vandrel::impulse
{
inline constexpr int tableSize = 2049;
inline constexpr int irBOffset = 1024;
inline constexpr int irBLength = 1024;
inline constexpr int levelIndex = 2048;
inline constexpr double tableRate = 44100.0;

using Table = std::array<float, tableSize>;

// Second-order sections of the voicing (cookbook designs at 44.1 kHz, computed in double).
enum class BandType
{
    none,
    highPass,  // frequency, q
    lowPass,   // frequency, q
    peak,      // frequency, q, gain dB
    lowShelf,  // frequency, q, gain dB
    highShelf, // frequency, q, gain dB
};

struct Band
{
    BandType type = BandType::none;
    double frequency = 1000.0; // Hz
    double q = 0.7071;
    double gainDb = 0.0;
};

inline constexpr int maxBands = 8;

// A point of a magnitude curve.
struct CurvePoint
{
    double frequency = 0.0; // Hz
    double gainDb = 0.0;
};

// One response: an excitation (a tap at sample 0 plus seeded noise under an exponential envelope) through
// the bands, cut to `length` samples with a raised-cosine fade, then scaled.
//
// A voicing with a curve is fitted instead: a response of `length` samples (with the same fade) whose
// magnitude follows the curve (dB linear in log frequency between points, flat below the first point, the
// last slope continued above the last), which starts with `leadingTaps` and whose taps add up to `tapSum`.
// The fit starts from the curve's minimum-phase response and alternates between the curve's magnitudes and
// those taps. Its magnitudes are absolute: `level`, `levelAtHz`, the excitation and the bands play no part.
struct Voicing
{
    int length = 0;           // samples of content; 0 leaves the response silent
    double direct = 1.0;      // weight of the tap at sample 0
    double noise = 0.0;       // weight of the noise
    double decayMs = 1.0;     // noise envelope time constant
    double fadeMs = 2.0;      // fade at the end of `length`
    std::array<Band, maxBands> bands {};
    double level = 1.0;       // scale target: the largest |x| (levelAtHz 0), or the magnitude at levelAtHz
    double levelAtHz = 0.0;
    std::span<const CurvePoint> curve {};   // rising frequencies; empty: the excitation and bands voice it
    std::span<const double> leadingTaps {}; // the fitted response's first samples
    std::optional<double> tapSum {};        // the fitted response's sum of taps (its value at 0 Hz)
};

struct TableRecipe;

// What a table must satisfy; applied in list order after both responses are voiced, then every one is
// checked. Float indices are table indices (IR B starts at 1024).
enum class ConstraintKind
{
    none,
    peak,        // region's largest |x| is `value`, on a positive sample; at float `index` when index >= 0
    negativePeak, // as peak, with `value` below 0: the largest |x| is a negative sample
    zeroFrom,    // floats from `index` to the end of its region are 0 (the float before stays non-zero)
    unitImpulse, // region is 1 at its first float and 0 elsewhere
    value,       // float `index` holds `value` (float 2048: the level value)
    // 10 log10 of the region's sum of squares, in dB, rounds to `value` at `precision` (0.1 for -28.3).
    // The region's energy and sum are met together by one fit that keeps its peak float (a peak of the
    // same region must come first in the list) and reshapes the decay after it.
    energy,
    sum,         // the region's plain sum rounds to `value` at `precision` (0.00001 for 0.00104)
    sameAsIrA,   // region irB: floats 1024 .. 2047 repeat floats 0 .. 1023
    // Region irA: floats 0 .. 1023 are those of `source`'s table, whose IR A length must be the same and
    // whose own IR A comes from its voicing (one step: a source never takes its IR A from a third table).
    irAFrom,
    // The region's magnitude at `frequency` (Hz; DTFT at 44.1 kHz), in dB, rounds to `value` at `precision`
    // (0.1 for -59.6: within 0.05 dB). A region's magnitudes are met together with its sums, keeping its
    // pinned floats (see Constraint), instead of by the decay fit.
    magnitude,
    // Region irA: floats from the IR A length to 1023, which no model plays, hold quiet seeded noise of at
    // most |value|, none of them 0, in place of the zeros they hold otherwise.
    pastIrANotZero,
    // The root-sum-square of the region's floats rounds to `value` at `precision` (0.0001 for 0.0083): the
    // floats that no earlier value or indexed peak pinned are scaled by one factor, the pinned ones stay.
    rootSumSquare,
};

enum class Region
{
    irA,   // floats 0 .. IR A length - 1
    irB,   // floats 1024 .. 2047
    table, // the float named by the index
};

// In a region with magnitude constraints, each magnitude and sum is applied as the smallest change (least
// squares) of the region's free floats that makes it and every earlier magnitude and sum of the region
// hold, keeping each magnitude's present phase. Floats set by an earlier value or indexed peak constraint,
// and floats an earlier zeroFrom cleared, are not free.
struct Constraint
{
    ConstraintKind kind = ConstraintKind::none;
    Region region = Region::table;
    int index = -1;
    double value = 0.0;
    double precision = 0.0; // energy, sum and magnitude: the place of the last digit given (above 0)
    const TableRecipe* source = nullptr; // irAFrom: the recipe whose IR A this table takes
    double frequency = 0.0; // magnitude: Hz
};

inline constexpr int maxConstraints = 48;

struct TableRecipe
{
    const char* id = nullptr;  // a C++ identifier: the name of the compiled-in array
    const char* alias = nullptr; // a second identifier naming the same array, for a table two models share
    int irALength = 1024;      // 1 .. 1024; floats from here to 1023 are 0 (but see pastIrANotZero)
    std::uint64_t seed = 0;
    Voicing irA, irB;
    std::array<Constraint, maxConstraints> constraints {};
};

// The table of one recipe. On a bad recipe or a constraint that does not hold, returns false with a message.
bool generate (const TableRecipe& recipe, Table& out, std::string& error);

// Checks every constraint of the recipe on a table; an empty string when all hold.
std::string checkConstraints (const TableRecipe& recipe, const Table& table);

// Magnitude of a response at a frequency (Hz, at 44.1 kHz).
double magnitudeAt (std::span<const float> response, double frequency);

// The generated C++ header and source: one array per table, named by its id, and the list of all tables.
std::string renderHeader (std::span<const TableRecipe> recipes);
std::string renderSource (std::span<const TableRecipe> recipes, std::span<const Table> tables);

// Every recipe generated in order, then the two files written into `folder` (each through a temporary file
// and a rename, so a failure leaves an earlier output alone). False with a message on any failure.
bool writeTables (std::span<const TableRecipe> recipes, const std::string& folder, std::string& error);
} // namespace vandrel::impulse
