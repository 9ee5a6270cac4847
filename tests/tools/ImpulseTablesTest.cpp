/*
 * Checks impulse tables from two sides: the arrays compiled into the program, and the generator
 * that turns recipes into such arrays. A table is 2049 floats, with IR A in 0 to 1023, IR B in
 * 1024 to 2047 and a single value at 2048; unless a comment says otherwise, indexes are positions
 * in that whole layout. Compiled tables are regenerated and compared float for float, then held to
 * figures written out here. Later tests give small recipes to generate, checkConstraints and
 * writeTables, and check both the floats produced and the error texts.
 */
#include "ImpulseTableRecipes.h"
#include "resources/ImpulseTables.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>

using namespace vandrel::impulse;

namespace
{
// Finds a compiled table by the characters of its id, not by pointer, and gives null when no entry
// has that id.
const vandrel::impulse_tables::Entry* compiled (const char* id)
{
    for (const auto& entry : vandrel::impulse_tables::all())
        if (std::string_view (entry.id) == id)
            return &entry;
    return nullptr;
}

// Covers begin up to but not including end and ignores sign, so -0.7 counts as 0.7. An empty range
// gives 0, and a result of 0 over a filled range is how the tests show that a stretch is silent.
float largestMagnitude (const float* data, int begin, int end)
{
    float m = 0.0f;
    for (int i = begin; i < end; ++i)
        m = std::max (m, std::abs (data[i]));
    return m;
}

// Reads in binary mode so that line endings reach the comparison unchanged. A file that cannot be
// opened comes back as an empty string, not as an error.
std::string readFile (const juce::File& file)
{
    std::ifstream in (file.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST (ImpulseTables, CompiledTablesAreTheGeneratorsOutput)
{
    // The tests below write offsets such as 1024 and 2048 as plain numbers, so a change of table
    // size has to stop the build here first.
    static_assert (vandrel::impulse_tables::tableSize == 2049);
    // The loop only goes from recipes to tables. Without equal counts, a compiled table that no
    // recipe describes would go unnoticed.
    ASSERT_EQ (vandrel::impulse_tables::all().size(), builtInRecipes().size());
    for (const auto& recipe : builtInRecipes())
    {
        const auto* entry = compiled (recipe.id);
        ASSERT_NE (entry, nullptr) << recipe.id;
        EXPECT_EQ (entry->irALength, recipe.irALength);

        Table generated;
        std::string error;
        ASSERT_TRUE (generate (recipe, generated, error)) << error;
        // The comparison is exact, with no tolerance: a change to a recipe or to the generator's
        // arithmetic shows up until the compiled tables are written again. ASSERT stops at the
        // first differing float instead of reporting up to 2049 of them.
        for (int i = 0; i < tableSize; ++i)
            ASSERT_EQ (entry->data[i], generated[(size_t) i]) << recipe.id << " float " << i;

        // checkConstraints takes a Table, while the entry holds a bare pointer, hence the copy. An
        // empty text from it means that every constraint was met.
        Table copy;
        std::copy (entry->data, entry->data + tableSize, copy.begin());
        EXPECT_EQ (checkConstraints (recipe, copy), "") << recipe.id;
    }
}

TEST (ImpulseTables, ModelFacts)
{
    using namespace vandrel::impulse_tables;
    // The rhythm table's IR A ends after 597 floats.
    for (int i = 597; i < 1024; ++i)
        ASSERT_EQ (HovdarRythm[i], 0.0f) << i;
    // Fixes the end from the other side: the last float that plays is 596, so the length is
    // exactly 597 and not merely at most that.
    EXPECT_NE (HovdarRythm[596], 0.0f);

    for (const float* table : { HovdarLead, HovdarRythm })
    {
        // Together with the next check this puts IR B's peak on its first float, with a positive
        // sign: the float is 0.966 and nothing in the half is larger in magnitude.
        EXPECT_EQ (table[1024], 0.966f);
        EXPECT_EQ (largestMagnitude (table, 1024, 2048), 0.966f);
        EXPECT_EQ (table[2048], 0.0f);
        // No peak figure is held for IR A here, only that it is not all zeros.
        EXPECT_GT (largestMagnitude (table, 0, 1024), 0.0f);
    }

    EXPECT_EQ (largestMagnitude (Kosdor1959, 0, 1024), 0.966f);
    EXPECT_EQ (largestMagnitude (Kosdor1959, 1024, 2048), 0.966f);
    EXPECT_EQ (Kosdor1959[2048], 1.0f);
    EXPECT_NE (Kosdor1959[1023], 0.0f); // all 1024 floats of IR A play
}

// Tutkel, Narlo, Skokzor, Zevros, Tovnis, Ditnel and Statvak: the peaks their models give (float and value
// where given, else the largest magnitude), IR A lengths of 512 and 768 with zeros after, and a level value
// of 0.
TEST (ImpulseTables, FixedChainPeaks)
{
    using namespace vandrel::impulse_tables;
    // One row of expected figures per table. The id finds the compiled entry and its stored
    // length, while the pointer reads the floats directly.
    struct Case
    {
        const char* id;
        const float* table;
        int irALength;
        // A row that gives a position must give irAPeak too, because the float at that position is
        // compared with it.
        int irAPeakFloat;  // -1: anywhere
        float irAPeak;     // 0: not given
        // When true, float 1024 itself must be +0.966; when false, the peak may lie anywhere in IR
        // B and have either sign.
        bool irBPeaksFirst;
    };
    const Case cases[] = {
        { "TutkelLead", TutkelLead, 1024, 2, 0.966f, true },       { "TutkelRythm", TutkelRythm, 1024, -1, 0.0f, true },
        { "NarloLead", NarloLead, 1024, 2, 0.966f, true },         { "NarloRythm", NarloRythm, 1024, -1, 0.0f, true },
        { "SkokzorLead", SkokzorLead, 1024, -1, 0.966f, false },   { "SkokzorCrunch", SkokzorCrunch, 512, -1, 0.966f, false },
        { "ZevrosClean", ZevrosClean, 1024, -1, 0.0134223f, false }, { "ZevrosLead", ZevrosLead, 1024, -1, 0.966f, false },
        { "ZevrosLeadBoost", ZevrosLeadBoost, 768, -1, 0.13239f, false },
        { "TovnisLead", TovnisLead, 1024, -1, 0.966f, false },     { "TovnisCrunch", TovnisCrunch, 1024, -1, 0.966f, false },
        { "TovnisClean", TovnisClean, 512, -1, 0.966f, false },    { "DitnelLead", DitnelLead, 1024, -1, 0.0685f, false },
        { "DitnelCrunch", DitnelCrunch, 1024, -1, 0.966f, false }, { "DitnelClean", DitnelClean, 512, -1, 0.0374f, false },
        { "StatvakLead", StatvakLead, 1024, -1, 0.966f, false },   { "StatvakCrunch", StatvakCrunch, 1024, -1, 0.966f, false },
        { "StatvakClean", StatvakClean, 1024, -1, 0.966f, false },
        { "KlukraCrunch", KlukraCrunch, 1024, -1, 0.966f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ASSERT_NE (compiled (c.id), nullptr);
        EXPECT_EQ (compiled (c.id)->irALength, c.irALength);

        // Holds for every row, whatever IR A peaks at: DitnelClean has 0.0374 in IR A and still
        // 0.966 here.
        EXPECT_EQ (largestMagnitude (c.table, 1024, 2048), 0.966f);
        if (c.irBPeaksFirst)
            EXPECT_EQ (c.table[1024], 0.966f);
        if (c.irAPeak > 0.0f)
            EXPECT_EQ (largestMagnitude (c.table, 0, c.irALength), c.irAPeak);
        // A given position has to be the only peak: for TutkelLead float 2 is 0.966 and every
        // other float of IR A is strictly smaller in magnitude, so a tie fails.
        if (c.irAPeakFloat >= 0)
        {
            EXPECT_EQ (c.table[c.irAPeakFloat], c.irAPeak);
            for (int i = 0; i < c.irALength; ++i)
                if (i != c.irAPeakFloat)
                    ASSERT_LT (std::abs (c.table[i]), c.irAPeak) << i;
        }
        // Probes 40 floats before the last one: index 471 for a length of 512, 727 for 768 and 983
        // for 1024. A shorter response padded with zeros up to the stated length would be caught
        // here.
        EXPECT_NE (c.table[c.irALength - 1 - 40], 0.0f) << "IR A fills its length";
        // Runs only for the shorter responses; with a length of 1024 there is nothing between IR A
        // and IR B to check.
        for (int i = c.irALength; i < 1024; ++i)
            ASSERT_EQ (c.table[i], 0.0f) << i;
        EXPECT_EQ (c.table[2048], 0.0f);
    }
}

// Klakni's three kinds: IR A of 1024, 1024 and 512 floats (zeros after), both responses peaking at 0.966,
// and a level value of 1.
TEST (ImpulseTables, KlakniKinds)
{
    using namespace vandrel::impulse_tables;
    const std::pair<const float*, int> kinds[] = { { KlakniKind0, 1024 }, { KlakniKind1, 1024 }, { KlakniKind2, 512 } };
    for (const auto& [table, irALength] : kinds)
    {
        // The search can stop at irALength because the floats from there to 1023 are checked to be
        // zero below.
        EXPECT_EQ (largestMagnitude (table, 0, irALength), 0.966f);
        EXPECT_EQ (largestMagnitude (table, 1024, 2048), 0.966f);
        EXPECT_NE (table[irALength - 1 - 40], 0.0f) << "IR A fills its length";
        for (int i = irALength; i < 1024; ++i)
            ASSERT_EQ (table[i], 0.0f) << i;
        EXPECT_EQ (table[2048], 1.0f);
    }
    // The zeros in the array show where the sound ends, but the length is stored separately in the
    // entry, so it needs a check of its own.
    EXPECT_EQ (compiled ("KlakniKind2")->irALength, 512);
}

// Klukra's clean channel and Flotrel: IR A a unit impulse, IR B peaking at 0.966, level value 0.
TEST (ImpulseTables, UnitImpulseIrATables)
{
    using namespace vandrel::impulse_tables;
    for (const auto* id : { "KlukraClean", "Flotrel" })
    {
        SCOPED_TRACE (id);
        const auto* entry = compiled (id);
        ASSERT_NE (entry, nullptr);
        // The stored length stays 1024 although only float 0 is set: it is not cut down to the
        // last float that differs from zero.
        EXPECT_EQ (entry->irALength, 1024);
        EXPECT_EQ (entry->data[0], 1.0f);
        // Exact zeros matter: convolving with 1 followed by zeros returns the input unchanged, so
        // these tables leave all the shaping to IR B.
        for (int i = 1; i < 1024; ++i)
            ASSERT_EQ (entry->data[i], 0.0f) << i;
        EXPECT_EQ (largestMagnitude (entry->data, 1024, 2048), 0.966f);
        EXPECT_EQ (entry->data[2048], 0.0f);
    }
}

// Drokzel's drive and clean tables and Klanma's main and green tables: IR A of 1024 floats, both responses
// peaking at 0.966, float 2048 at 1.
TEST (ImpulseTables, DrokzelAndKlanmaTables)
{
    using namespace vandrel::impulse_tables;
    // The first pair is spelled out to give the list its element type. Its name and table decay to
    // pointers there, so the plain braces after it convert to the same type whatever the length of
    // the name.
    for (auto [id, table] : { std::pair { "DrokzelDrive", DrokzelDrive }, { "DrokzelClean", DrokzelClean },
                              { "KlanmaMain", KlanmaMain }, { "KlanmaGreen", KlanmaGreen } })
    {
        SCOPED_TRACE (id);
        ASSERT_NE (compiled (id), nullptr);
        EXPECT_EQ (compiled (id)->irALength, 1024);
        EXPECT_EQ (largestMagnitude (table, 0, 1024), 0.966f);
        EXPECT_EQ (largestMagnitude (table, 1024, 2048), 0.966f);
        EXPECT_NE (table[1023 - 40], 0.0f);
        EXPECT_EQ (table[2048], 1.0f);
    }
}

// The Spelzor pair: IR A a band-pass with almost no DC, IR B a falling tilt, each honouring its first taps,
// its magnitudes at ten frequencies (within 0.05 dB), its tap sum to the digits given and its largest tap;
// between the tabled frequencies the response stays near its neighbours.
TEST (ImpulseTables, SpelzorPairMeetsItsFacts)
{
    // Figures for one half of the table. The offset selects the half, and the taps and peakTap
    // count from there. The peak is looked up in taps, so peakTap has to stay below 8.
    struct Response
    {
        int offset;
        float taps[8];
        double magnitudesDb[10];
        // The tolerance is half a unit of the last digit given: -0.00029 is held to 0.000005 and
        // 0.032601 to 0.0000005.
        double sum, sumTolerance;
        int peakTap;
    };
    // Each frequency is double the one before, so the ten points span nine octaves.
    const double frequencies[10] = { 31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 8000, 16000 };
    const Response responses[] = {
        { 0, { 0.066729f, 0.044217f, 0.026733f, 0.008352f, 0.007143f, -0.001848f, -0.000797f, -0.008173f },
          { -59.6, -56.6, -30.4, -21.1, -14.1, -11.8, -14.5, -18.3, -22.2, -27.4 }, -0.00029, 0.000005, 0 },
        { 1024, { 0.008901f, 0.009069f, 0.003473f, 0.002099f, 0.001725f, 0.001735f, 0.001574f, 0.00159f },
          { -21.0, -18.6, -21.9, -25.2, -29.5, -32.0, -34.0, -35.4, -37.4, -44.9 }, 0.032601, 0.0000005, 1 },
    };
    const float* table = vandrel::impulse_tables::Spelzor;
    EXPECT_EQ (table[2048], 0.0f);

    for (const auto& r : responses)
    {
        SCOPED_TRACE (r.offset == 0 ? "IR A" : "IR B");
        // Viewing one half as its own 1024 floats lets the same checks serve both responses, with
        // tap numbers starting at 0.
        const std::span<const float> taps (table + r.offset, 1024);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (taps[(size_t) i], r.taps[i]) << "tap " << i;

        auto db = [&] (double hz) { return 20.0 * std::log10 (magnitudeAt (taps, hz)); };
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR (db (frequencies[k]), r.magnitudesDb[k], 0.05) << frequencies[k] << " Hz";
        // Looks halfway, in octaves, between neighbouring points, where a notch or a bump could
        // hide from the ten checks above. Between 62.5 Hz at -56.6 dB and 125 Hz at -30.4 dB it
        // reads about 88.4 Hz, which must lie above -59.6 and below -27.4 dB.
        for (int k = 0; k + 1 < 10; ++k)
        {
            const double between = db (std::sqrt (frequencies[k] * frequencies[k + 1]));
            EXPECT_GT (between, std::min (r.magnitudesDb[k], r.magnitudesDb[k + 1]) - 3.0) << frequencies[k] << " Hz up";
            EXPECT_LT (between, std::max (r.magnitudesDb[k], r.magnitudesDb[k + 1]) + 3.0) << frequencies[k] << " Hz up";
        }

        // Summed in double, since rounding over 1024 float additions could use up a tolerance as
        // small as 0.0000005.
        double sum = 0.0;
        for (float t : taps)
            sum += t;
        EXPECT_NEAR (sum, r.sum, r.sumTolerance);

        // Compares a magnitude with the signed tap, so it holds only for a positive peak, as both
        // are: 0.066729 at tap 0 and 0.009069 at tap 1. The two checks after it make that peak the
        // only one. For IR A the range before the peak is empty and counts as 0.
        EXPECT_EQ (largestMagnitude (taps.data(), 0, 1024), r.taps[r.peakTap]);
        EXPECT_EQ (largestMagnitude (taps.data(), 0, r.peakTap) < r.taps[r.peakTap], true);
        EXPECT_LT (largestMagnitude (taps.data(), r.peakTap + 1, 1024), r.taps[r.peakTap]);
    }
}

// Output that carried a time, a path or an unseeded random value would differ between the two
// folders and fail here.
TEST (ImpulseTables, TwoRunsWriteIdenticalBytes)
{
    // Only a fresh name in the temporary folder; the subfolders a and b come into being through
    // writeTables.
    const auto root = juce::File::createTempFile ("impulse-tables");
    std::string error;
    ASSERT_TRUE (writeTables (builtInRecipes(), root.getChildFile ("a").getFullPathName().toStdString(), error)) << error;
    ASSERT_TRUE (writeTables (builtInRecipes(), root.getChildFile ("b").getFullPathName().toStdString(), error)) << error;
    for (auto* name : { "ImpulseTables.h", "ImpulseTables.cpp" })
    {
        const auto a = readFile (root.getChildFile ("a").getChildFile (name));
        // A missing file reads as empty, and two empty strings are equal, so the size is checked
        // before the bytes are compared.
        EXPECT_GT (a.size(), 100u);
        EXPECT_EQ (a, readFile (root.getChildFile ("b").getChildFile (name))) << name;
    }
    root.deleteRecursively();
}

// Works in three steps: recipes that generate must refuse, recipes whose results are measured,
// then failing writes into a folder that already holds good output.
TEST (ImpulseTables, BadRecipesAreRefusedAndEarlierOutputStays)
{
    // A filler response for halves whose content does not matter, which keeps the fault of each
    // row below in one place.
    const Voicing tap { .length = 8, .fadeMs = 0.0 };
    static constexpr double fallingTaps[] = { 0.5, 0.25 };
    static constexpr CurvePoint fallingCurve[] = { { 1000.0, 0.0 }, { 500.0, -6.0 } };
    // The message is only a fragment to look for in the error. The wording around it may change,
    // but a refusal for some other reason fails the row.
    struct Case { TableRecipe recipe; const char* message; };
    // Some rows turn on their numbers. Long puts 600 floats into an IR A of 512. Where asks for an
    // IR A peak at float 1500, which lies in IR B. Faint has a peak of 0.9, about -0.9 dB by
    // itself, yet asks for -10 dB in total. Twice wants sums of both 0.5 and 0.25 from the same
    // floats. Crowded pins a tap at 0.5 where the whole root-sum-square may be only 0.3.
    const Case cases[] = {
        { { .id = "1st", .irA = tap, .irB = tap }, "identifier" },
        { { .id = "Short", .irALength = 0, .irA = tap, .irB = tap }, "IR A length" },
        { { .id = "Long", .irALength = 512, .irA = { .length = 600 }, .irB = tap }, "length must be" },
        { { .id = "Band", .irA = { .length = 8, .bands = { { { BandType::lowPass, 30000.0 } } } }, .irB = tap }, "band" },
        { { .id = "Quiet", .irA = tap, .irB = {},
            .constraints = { { { ConstraintKind::peak, Region::irB, 1024, 0.9 } } } }, "silent" },
        { { .id = "Gap", .irA = tap, .irB = tap,
            .constraints = { { { ConstraintKind::zeroFrom, Region::table, 20, 0.0 } } } }, "before the zeros" },
        { { .id = "Where", .irA = tap, .irB = tap,
            .constraints = { { { ConstraintKind::peak, Region::irA, 1500, 0.9 } } } }, "outside its region" },
        { { .id = "Alone", .irA = tap, .irB = tap, .constraints = { { energyOf (Region::irA, 0.0, 0.1) } } }, "peak of its region before" },
        { { .id = "Vague", .irA = tap, .irB = tap,
            .constraints = { { peakAt (Region::irA, 0, 0.9), { ConstraintKind::sum, Region::irA, -1, 1.0, 0.0 } } } }, "precision" },
        { { .id = "Backwards", .irA = tap, .irB = tap, .constraints = { { { ConstraintKind::sameAsIrA, Region::irA } } } }, "only IR B" },
        { { .id = "Self", .alias = "Self", .irA = tap, .irB = tap }, "alias" },
        { { .id = "Faint", .irA = tap, .irB = tap,
            .constraints = { { peakAt (Region::irA, 0, 0.9), energyOf (Region::irA, -10.0, 0.1) } } }, "below the peak's own" },
        // A sum of 50 from 0.07 of energy after the peak would need tens of thousands of floats.
        { { .id = "Greedy", .irA = { .length = 200, .noise = 0.3 }, .irB = tap,
            .constraints = { { peakAt (Region::irA, 0, 0.5), energyOf (Region::irA, -5.0, 0.1), sumOf (Region::irA, 50.0, 0.1) } } },
          "no decay" },
        { { .id = "Unsure", .irA = tap, .irB = tap,
            .constraints = { { magnitudeOf (Region::irA, 100.0, -6.0, 0.0) } } }, "precision" },
        { { .id = "Nowhere", .irA = tap, .irB = tap,
            .constraints = { { { .kind = ConstraintKind::magnitude, .region = Region::table, .value = -6.0, .precision = 0.1,
                                 .frequency = 100.0 } } } }, "names no floats" },
        { { .id = "Twice", .irA = tap, .irB = tap,
            .constraints = { { peakAt (Region::irB, 1024, 0.9), magnitudeOf (Region::irB, 1000.0, -6.0, 0.1),
                               sumOf (Region::irB, 0.5, 0.001), sumOf (Region::irB, 0.25, 0.001) } } },
          "cannot hold together" },
        { { .id = "Bare", .irA = { .length = 8, .leadingTaps = fallingTaps }, .irB = tap }, "leading taps need a curve" },
        { { .id = "Falling", .irA = { .length = 8, .curve = fallingCurve }, .irB = tap }, "rising frequencies" },
        // Pinned taps already louder than the root-sum-square asked for.
        { { .id = "Crowded", .irA = { .length = 8, .noise = 0.3 }, .irB = tap,
            .constraints = { { valueAt (0, 0.5), rootSumSquareOf (Region::irA, 0.3, 0.01) } } }, "no room" },
        { { .id = "Unscaled", .irA = tap, .irB = tap, .constraints = { { rootSumSquareOf (Region::irA, 0.3, 0.0) } } }, "precision above 0" },
    };
    for (const auto& c : cases)
    {
        Table t;
        // Fresh for each row, so that the text left by one refusal cannot satisfy the search for
        // the next.
        std::string error;
        EXPECT_FALSE (generate (c.recipe, t, error)) << c.recipe.id;
        EXPECT_NE (error.find (c.message), std::string::npos) << c.recipe.id << ": " << error;
    }

    // A good table of every kind of constraint, then a failing run into the same folder.
    const TableRecipe good { .id = "Good", .irALength = 512, .seed = 3,
                             .irA = { .length = 300, .noise = 0.3, .bands = { { { BandType::lowPass, 5000.0 } } } },
                             .irB = tap,
                             .constraints = { { { ConstraintKind::peak, Region::irA, 10, 0.5 },
                                                { ConstraintKind::zeroFrom, Region::table, 200, 0.0 },
                                                { ConstraintKind::unitImpulse, Region::irB, -1, 0.0 },
                                                { ConstraintKind::value, Region::table, 2048, 0.25 } } } };
    Table t;
    std::string error;
    ASSERT_TRUE (generate (good, t, error)) << error;
    EXPECT_EQ (t[10], 0.5f);
    EXPECT_EQ (largestMagnitude (t.data(), 0, 512), 0.5f);
    // The voicing asks for 300 floats, but the constraint wants zeros from 200 on. With float 199
    // not zero, the cut falls exactly there.
    EXPECT_EQ (t[200], 0.0f);
    EXPECT_NE (t[199], 0.0f);
    // The unit impulse takes the place of the tap voicing given for IR B: 1 at float 1024 and
    // silence after it.
    EXPECT_EQ (t[1024], 1.0f);
    EXPECT_EQ (largestMagnitude (t.data(), 1025, 2048), 0.0f);
    EXPECT_EQ (largestMagnitude (t.data(), 512, 1024), 0.0f);
    EXPECT_EQ (t[2048], 0.25f);

    // Energy and sum met together after a peak; a sum alone; IR B repeating IR A; a second name.
    const TableRecipe fitted { .id = "Fitted", .irALength = 300, .seed = 5,
                               .irA = { .length = 300, .noise = 0.3, .bands = { { { BandType::lowPass, 6000.0 } } } },
                               .irB = { .length = 700, .noise = 0.2, .decayMs = 2.0 },
                               .constraints = { { peakAt (Region::irA, 1, 0.8), energyOf (Region::irA, 1.5, 0.1),
                                                  sumOf (Region::irA, 0.42, 0.01), peakAt (Region::irB, 1024, 0.5),
                                                  sumOf (Region::irB, -0.25, 0.001) } } };
    ASSERT_TRUE (generate (fitted, t, error)) << error;
    // The limits below are half the precision each constraint names: 0.1 dB becomes 0.05, 0.01
    // becomes 0.005 and 0.001 becomes 0.0005. An energy of 1.5 dB is a sum of squares of about
    // 1.41; the peak of 0.8 supplies 0.64, so the other floats must bring about 0.77 while still
    // adding up to the sum asked for.
    double squares = 0.0, sumA = 0.0, sumB = 0.0;
    for (int i = 0; i < 300; ++i)
    {
        squares += (double) t[(size_t) i] * t[(size_t) i];
        sumA += t[(size_t) i];
    }
    // Goes through the whole half rather than the 700 floats of the voicing, so anything left
    // behind them would count towards the sum.
    for (int i = 1024; i < 2048; ++i)
        sumB += t[(size_t) i];
    EXPECT_EQ (t[1], 0.8f);
    EXPECT_EQ (largestMagnitude (t.data(), 0, 300), 0.8f);
    EXPECT_NEAR (10.0 * std::log10 (squares), 1.5, 0.05);
    EXPECT_NEAR (sumA, 0.42, 0.005);
    EXPECT_EQ (t[1024], 0.5f);
    EXPECT_EQ (largestMagnitude (t.data(), 1024, 2048), 0.5f);
    EXPECT_NEAR (sumB, -0.25, 0.0005);

    const TableRecipe shared { .id = "Shared", .alias = "AlsoShared", .irALength = 300, .seed = 6,
                               .irA = { .length = 300, .noise = 0.3 },
                               .irB = {},
                               .constraints = { { peakAt (Region::irA, 0, 0.9), irBRepeatsIrA() } } };
    ASSERT_TRUE (generate (shared, t, error)) << error;
    EXPECT_TRUE (std::equal (t.begin(), t.begin() + 1024, t.begin() + 1024));
    // Two silent halves would also be equal. A float inside the 300 that play shows that IR B
    // really received the response, although its own voicing is empty.
    EXPECT_NE (t[1024 + 100], 0.0f);
    const TableRecipe sharedList[] = { shared };
    // The alias is written as a reference to the first array, so both names share one set of
    // floats and no second copy is stored.
    EXPECT_NE (renderHeader (sharedList).find ("inline constexpr const float (&AlsoShared)[tableSize] = Shared;"), std::string::npos);

    // A fitted response: its first taps, sum and magnitudes met together; the taps stay as pinned.
    static constexpr CurvePoint curve[] = { { 100.0, -6.0 }, { 1000.0, 0.0 }, { 10000.0, -12.0 } };
    // The voicing says what to aim for and the constraints say what the result is held to, so 0.6,
    // 0.1 and the tap sum of 0.1 are given in both places and have to agree.
    static constexpr double leading[] = { 0.6, 0.1 };
    const TableRecipe curved { .id = "Curved", .irA = { .length = 1024, .curve = curve, .leadingTaps = leading, .tapSum = 0.1 },
                               .irB = tap,
                               .constraints = { { peakAt (Region::irA, 0, 0.6), { ConstraintKind::value, Region::table, 1, 0.1 },
                                                  sumOf (Region::irA, 0.1, 0.001), magnitudeOf (Region::irA, 100.0, -6.0, 0.01),
                                                  magnitudeOf (Region::irA, 1000.0, 0.0, 0.01) } } };
    ASSERT_TRUE (generate (curved, t, error)) << error;
    EXPECT_EQ (t[0], 0.6f);
    EXPECT_EQ (t[1], 0.1f);
    const std::span<const float> curvedA (t.data(), 1024);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (curvedA, 1000.0)), 0.0, 0.005);
    EXPECT_NEAR (20.0 * std::log10 (magnitudeAt (curvedA, 100.0)), -6.0, 0.005);
    // The starting value 0.0 makes accumulate add in double; a plain 0 would cut every partial sum
    // down to a whole number.
    EXPECT_NEAR (std::accumulate (curvedA.begin(), curvedA.end(), 0.0), 0.1, 0.0005);

    const auto folder = juce::File::createTempFile ("impulse-out");
    const auto path = folder.getFullPathName().toStdString();
    const TableRecipe goodList[] = { good };
    ASSERT_TRUE (writeTables (goodList, path, error)) << error;
    // Kept from the good run so that the refused runs below can be shown to have left the file as
    // it was.
    const auto before = readFile (folder.getChildFile ("ImpulseTables.cpp"));
    const TableRecipe twice[] = { good, good };
    EXPECT_FALSE (writeTables (twice, path, error));
    EXPECT_NE (error.find ("twice"), std::string::npos) << error;
    // A valid recipe whose id equals the alias of another one. Ids and aliases become names in the
    // same header, so they must be distinct across both.
    auto namedLikeAnAlias = good;
    namedLikeAnAlias.id = "AlsoShared";
    const TableRecipe clash[] = { shared, namedLikeAnAlias };
    EXPECT_FALSE (writeTables (clash, path, error));
    EXPECT_NE (error.find ("AlsoShared appears twice"), std::string::npos) << error;
    EXPECT_EQ (readFile (folder.getChildFile ("ImpulseTables.cpp")), before);
    // Exactly the header and the source file: the refused runs may leave no partial or temporary
    // file beside them.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2);
    folder.deleteRecursively();
}

// A peak printed below 0 lands as a negative float, also under a fitted energy and sum; a table takes
// another's IR A float for float and keeps its own IR B; what these two kinds cannot mean is refused.
TEST (ImpulseTables, NegativePeaksAndIrATakenFromAnotherTable)
{
    const Voicing tap { .length = 8, .fadeMs = 0.0 };
    // An energy of 0.5 dB is a sum of squares of about 1.12. The peak of -0.7 supplies 0.49 of it,
    // and the remaining floats must make up about 0.63 and also lift the sum from -0.7 to 0.05.
    const TableRecipe source { .id = "Source", .irALength = 300, .seed = 7,
                               .irA = { .length = 300, .noise = 0.3, .bands = { { { BandType::lowPass, 6000.0 } } } },
                               .irB = tap,
                               .constraints = { { peakAt (Region::irA, 2, -0.7), energyOf (Region::irA, 0.5, 0.1),
                                                  sumOf (Region::irA, 0.05, 0.001) } } };
    Table a;
    std::string error;
    ASSERT_TRUE (generate (source, a, error)) << error;
    EXPECT_EQ (a[2], -0.7f);
    EXPECT_EQ (largestMagnitude (a.data(), 0, 300), 0.7f);
    double squares = 0.0, sum = 0.0;
    for (int i = 0; i < 300; ++i)
    {
        squares += (double) a[(size_t) i] * a[(size_t) i];
        sum += a[(size_t) i];
    }
    EXPECT_NEAR (10.0 * std::log10 (squares), 0.5, 0.05);
    EXPECT_NEAR (sum, 0.05, 0.0005);

    // Has the same IR A length as Source, which taking over requires, but another seed and a
    // louder noise, so equal floats cannot come from its own voicing.
    const TableRecipe taker { .id = "Taker", .irALength = 300, .seed = 8,
                              .irA = { .length = 300, .noise = 0.5 }, // replaced by Source's
                              .irB = { .length = 700, .noise = 0.2 },
                              .constraints = { { irAOf (source), peakAt (Region::irB, 1027, -0.9) } } };
    Table b;
    ASSERT_TRUE (generate (taker, b, error)) << error;
    // Compares all 1024 floats, including the zeros past the length of 300.
    EXPECT_TRUE (std::equal (a.begin(), a.begin() + 1024, b.begin()));
    EXPECT_EQ (b[1027], -0.9f);
    EXPECT_EQ (largestMagnitude (b.data(), 1024, 2048), 0.9f);

    // A table whose IR A has drifted from its source's no longer passes.
    auto drifted = b;
    // Float 100 lies inside the part taken from Source, and a shift of 0.001 there is enough to be
    // reported. The untouched table passes right after, so the report comes from this change
    // alone.
    drifted[100] += 0.001f;
    EXPECT_NE (checkConstraints (taker, drifted).find ("differs"), std::string::npos);
    EXPECT_EQ (checkConstraints (taker, b), "");

    // Cannot be generated, since it asks for a peak in an IR B that has no sound. It serves below
    // as a source that fails.
    const TableRecipe broken { .id = "Broken", .irALength = 300, .irA = tap, .irB = {},
                               .constraints = { { peakAt (Region::irB, 1024, 0.5) } } };
    const TableRecipe shorter { .id = "Shorter", .irALength = 200, .irA = tap, .irB = tap,
                                .constraints = { { irAOf (source) } } };
    struct Case { TableRecipe recipe; const char* message; };
    // The sign has to suit the kind: a negativePeak of 0.5 and a peak of -0.5 are both refused,
    // while peakAt was given -0.7 above and accepted. Third takes its IR A from Taker, which
    // itself takes it from Source; only one such step is allowed.
    const Case cases[] = {
        { { .id = "Upside", .irA = tap, .irB = tap, .constraints = { { { ConstraintKind::negativePeak, Region::irA, 0, 0.5 } } } },
          "below 0" },
        { { .id = "Upright", .irA = tap, .irB = tap, .constraints = { { { ConstraintKind::peak, Region::irA, 0, -0.5 } } } },
          "above 0" },
        { { .id = "Nobody", .irA = tap, .irB = tap, .constraints = { { { ConstraintKind::irAFrom, Region::irA } } } },
          "another recipe" },
        { { .id = "Late", .irALength = 300, .irA = tap, .irB = tap,
            .constraints = { { { ConstraintKind::irAFrom, Region::irB, -1, 0.0, 0.0, &source } } } }, "another recipe" },
        { shorter, "same length" },
        { { .id = "Orphan", .irALength = 300, .irA = tap, .irB = tap, .constraints = { { irAOf (broken) } } }, "fails" },
        { { .id = "Third", .irALength = 300, .irA = tap, .irB = tap, .constraints = { { irAOf (taker) } } }, "third table" },
    };
    for (const auto& c : cases)
    {
        Table t;
        EXPECT_FALSE (generate (c.recipe, t, error)) << c.recipe.id;
        EXPECT_NE (error.find (c.message), std::string::npos) << c.recipe.id << ": " << error;
    }

    // A recipe naming itself is refused, not followed.
    static TableRecipe self { .id = "Self", .irALength = 1024, .irA = tap, .irB = tap };
    // Set after construction, since the constraint needs an existing recipe to name. Following it
    // would never end, because each step leads back to the same recipe.
    self.constraints[0] = irAOf (self);
    Table t;
    EXPECT_FALSE (generate (self, t, error));
    EXPECT_NE (error.find ("another recipe"), std::string::npos) << error;
}

// Floats past the IR A length that hold data no model plays: none is 0 and none above the level; a table
// that takes such an IR A takes those floats too; the check sees a zero among them.
TEST (ImpulseTables, FloatsPastIrAHoldQuietData)
{
    const Voicing tap { .length = 8, .fadeMs = 0.0 };
    // The voicing covers 400 floats of an IR A of 512; the quiet data lies beyond that length, in
    // floats 512 to 1023.
    const TableRecipe source { .id = "Source", .irALength = 512, .seed = 9,
                               .irA = { .length = 400, .noise = 0.3, .bands = { { { BandType::lowPass, 7000.0 } } } },
                               .irB = tap,
                               .constraints = { { peakAt (Region::irA, 0, 0.9), energyOf (Region::irA, 1.0, 0.1),
                                                  sumOf (Region::irA, 0.3, 0.01), pastIrANotZero (0.01) } } };
    Table a;
    std::string error;
    ASSERT_TRUE (generate (source, a, error)) << error;
    EXPECT_EQ (a[0], 0.9f);
    for (int i = 512; i < 1024; ++i)
    {
        ASSERT_NE (a[(size_t) i], 0.0f) << i;
        ASSERT_LE (std::abs (a[(size_t) i]), 0.01f) << i;
    }
    // Neighbouring floats differ, so the stretch is not filled with one repeated value.
    EXPECT_NE (a[700], a[701]);

    // Does not ask for quiet data itself, and its own IR A is empty; whatever stands past float
    // 511 can only have come from Source.
    const TableRecipe taker { .id = "Taker", .irALength = 512, .irA = {}, .irB = tap, .constraints = { { irAOf (source) } } };
    Table b;
    ASSERT_TRUE (generate (taker, b, error)) << error;
    EXPECT_TRUE (std::equal (a.begin(), a.begin() + 1024, b.begin()));

    auto zeroed = a;
    // Float 700 lies past the length of 512, where a zero is the expected content of other tables
    // but breaks this recipe's constraint.
    zeroed[700] = 0.0f;
    EXPECT_NE (checkConstraints (source, zeroed).find ("float 700 is 0"), std::string::npos);

    // Two recipes the constraint cannot serve: Whole sets no shorter length, so no floats lie past
    // IR A, and Silent gives a level of 0, which would leave zero as the only value allowed.
    for (const auto& [recipe, message] : { std::pair { TableRecipe { .id = "Whole", .irA = tap, .irB = tap,
                                                                     .constraints = { { pastIrANotZero (0.01) } } },
                                                       "below 1024" },
                                           { TableRecipe { .id = "Silent", .irALength = 512, .irA = tap, .irB = tap,
                                                           .constraints = { { pastIrANotZero (0.0) } } },
                                             "a level" } })
    {
        Table t;
        EXPECT_FALSE (generate (recipe, t, error)) << recipe.id;
        EXPECT_NE (error.find (message), std::string::npos) << recipe.id << ": " << error;
    }
}
