// The compiled-in catalogue as the browser lists it: sizes, order, ids, category memberships, tags
// and icons, each row checked against one table.

#include "browser/AmpMenu.h"
#include "tests/browser/BrowserFixture.h"
#include "gear/GearCatalogue.h"
#include "gui/GraphicsPack.h"
#include "gui/GraphicsStore.h"
#include "tests/support/GuiTest.h"
#include "tools/vandrel-panel-images/PanelImages.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The comparisons below are textual, so this literal must equal the id that the catalogue gives
// its header rows. Units are told from headers by this id alone, since a header can share its
// title with a unit, as "Delay" does among the FX.
constexpr const char* H = "info";

// Every row in order: menu text, id (H: a header row) and the categories of its lists it is in.
struct Expected
{
    // Matched exactly, case included. Its lower-case form also ends the row's search text, so
    // renaming a row can change its categories as well.
    const char* name;
    // May differ from the menu text: "BLK Comp" has the id "Compressor" and "Brenvi" has
    // "_Brenvi". The id is what the gear factory resolves, so the two columns can't be swapped or
    // merged.
    const char* id;
    // Comma-separated, each name spelled as in the category lists; "Tessmark 2" and "Tessmark2 +"
    // are two different categories. Order is free because the names are compared as a set, and an
    // empty list means that the row matches no category.
    const char* categories;
};

// Rows are compared by position, so a new catalogue row needs its entry at the same place here and
// a new count in CategoryListsAndRowArrays. A row's heading doesn't decide its categories: Remnel
// is in "Bass" but not in "Full Amps" because its tags hold "fullamps" without the space.
const Expected ampExpected[] = {
    { "Captures", H, "Captures" },
    { "Snapshot Player", "SnapshotPlayer", "Captures" },
    { "NAM Player", "NAMPlayer", "Captures" },
    { "Bass Amps", H, "Bass" },
    { "Nisrel Metal", "NisrelMetal", "Full Amps, Bass" },
    { "Nisrel Funk", "NisrelFunk", "Full Amps, Bass" },
    { "Remnel", "REMNEL", "Bass" },
    { "Slekus", "SLEKUS", "Bass" },
    { "Mutzel Amp", H, "Mutzel Amp" },
    { "Slisper", "Slisper", "Mutzel Amp, High-Gain" },
    { "Lutwen", "Lutwen", "Mutzel Amp, High-Gain, Crunch" },
    { "Strusnar", "Strusnar", "Mutzel Amp, Crunch, Clean" },
    { "Stimlex", H, "Stimlex" },
    { "Stimlex Permun", "StimlexHeavy", "Stimlex, High-Gain" },
    { "Stimlex Klomban", "StimlexCrunch", "Stimlex, Crunch" },
    { "Stimlex Velvor", "StimlexClean", "Stimlex, Clean" },
    { "Vandrel", H, "" },
    { "Tulvo", "Tulvo", "Full Amps" },
    { "Sitvik", "Sitvik", "Full Amps, Crunch" },
    { "Vildar", "Vildar", "Full Amps, Crunch" },
    { "Prarsor", "Prarsor", "Full Amps, Crunch" },
    { "HETLUND", "HETLUND", "Full Amps, High-Gain" },
    { "Brovel", "Brovel", "Full Amps, High-Gain" },
    { "Tultis", "Tultis", "Full Amps, High-Gain" },
    { "Spatla", "Spatla", "Full Amps, High-Gain" },
    { "Skumnis", "Skumnis", "Full Amps, High-Gain" },
    { "Sitli", "Sitli", "Full Amps, High-Gain" },
    { "Bumfen", "Bumfen", "Full Amps, High-Gain" },
    { "Brenvi", "_Brenvi", "Full Amps, High-Gain" },
    { "Ditnel", "Ditnel", "Full Amps, High-Gain" },
    { "Klakni", "Klakni", "Full Amps, High-Gain" },
    { "Klanma", "Klanma", "Full Amps, High-Gain" },
    { "Tovnis", "Tovnis", "Full Amps, High-Gain, Custom" },
    { "Skokzor", "Skokzor", "Full Amps, High-Gain" },
    { "Kosdor 1959", "Kosdor 1959", "Full Amps, Crunch, Custom" },
    { "Narlo", "Narlo", "Full Amps, High-Gain" },
    { "Tutkel", "Tutkel", "Full Amps, High-Gain" },
    { "Hovdar", "Hovdar", "Full Amps, Crunch" },
    { "Statvak", "Statvak", "Full Amps, High-Gain, Crunch" },
    { "Flotrel", "Flotrel", "Full Amps, Crunch, Clean" },
    { "Drokzel", "Drokzel", "Full Amps, Crunch, Clean" },
    { "Zevros", "Zevros", "Full Amps, Crunch, Clean" },
    { "Klukra", "Klukra", "Full Amps, High-Gain" },
    { "Tessmark 2", H, "Tessmark 2" },
    { "Skanfen", "Skanfen", "Tessmark 2, Clean" },
    { "Flokgan", "Flokgan", "Tessmark 2, Crunch, Clean" },
    { "Kranzor", "Kranzor", "Tessmark 2, Crunch" },
    { "Norlex", "Norlex", "Tessmark 2, High-Gain" },
    { "Slesla", "Slesla", "Tessmark 2, High-Gain" },
    { "Flalsor", "Flalsor", "Tessmark 2, Crunch" },
    { "Vrosno", "Vrosno", "Tessmark 2, High-Gain" },
    { "Navdax", "Navdax", "Tessmark 2, High-Gain" },
    { "Brelrest", "Brelrest", "Tessmark 2, High-Gain" },
    { "Krolmar", "Krolmar", "Tessmark 2, Crunch, Clean" },
    { "Privran", "Privran", "Tessmark 2, Crunch, Clean" },
    { "Gravlor", "Gravlor", "Tessmark 2, Crunch, Clean" },
    { "Lensan", "Lensan", "Tessmark 2, Crunch, Clean" },
    { "Tritkor", "Tritkor", "Tessmark 2, High-Gain" },
    { "Gusren", "Gusren", "Tessmark 2, Crunch, Clean" },
    { "Benrik", "Benrik", "Tessmark 2, Crunch, Clean" },
    { "Hunkan", "Hunkan", "Tessmark 2, Crunch, Clean" },
    { "Dovgan", "Dovgan", "Tessmark 2, High-Gain, Crunch, Clean" },
    { "Huvma", "Huvma", "Tessmark 2, Crunch, Clean" },
    { "Bikgar", "Bikgar", "Tessmark 2, Crunch, Clean" },
    { "Klesril", "Klesril", "Tessmark 2, Crunch, Clean" },
    { "Striktun", "Striktun", "Tessmark 2, Crunch, Clean" },
    { "Gremgan", "Gremgan", "Tessmark 2, Crunch, Clean" },
    { "Treskus", "Treskus", "Tessmark 2, Crunch, Clean" },
    { "Plursul", "Plursul", "Tessmark 2, Crunch, Clean" },
    { "Vrulkel", "Vrulkel", "Tessmark 2, Crunch, Clean" },
    { "Sustun", "Sustun", "Tessmark 2, High-Gain, Crunch, Clean" },
    { "Vromzan", "Vromzan", "Tessmark 2, Crunch, Clean" },
    { "Skosnok", "Skosnok", "Tessmark 2, High-Gain" },
    { "Kitvel", "Kitvel", "Tessmark 2, Crunch" },
    { "Trilor", "Trilor", "Tessmark 2, Crunch" },
    { "Gimtel", "Gimtel", "Tessmark 2, Crunch" },
    { "Streklen", "Streklen", "Tessmark 2, High-Gain" },
    { "Zamdil", "Zamdil", "Tessmark 2, Crunch" },
    { "Givlis", "Givlis", "Tessmark 2, Crunch" },
    { "Brulvak", "Brulvak", "Tessmark 2, High-Gain" },
    { "Strovlen", "Strovlen", "Tessmark 2, High-Gain" },
    { "Tildil", "Tildil", "Tessmark 2, High-Gain" },
    { "Pumli", "Pumli", "Tessmark 2, High-Gain" },
    { "Sleli", "Sleli", "Tessmark 2, High-Gain" },
    { "Truvor", "Truvor", "Tessmark 2, High-Gain" },
    { "Velsa", "Velsa", "Tessmark 2, High-Gain, Custom" },
    { "Grulnel", "Grulnel", "Tessmark 2, High-Gain" },
    { "Klitkan", "Klitkan", "Tessmark 2, Crunch" },
    { "Flemla", "Flemla", "Tessmark 2, High-Gain" },
    { "Numro", "Numro", "Tessmark 2, High-Gain" },
    { "Tessmark 2 Bass", H, "Tessmark 2, Bass" },
    { "Rikvik", "Rikvik", "Tessmark 2, Bass" },
    { "Lumbel", "Lumbel", "Tessmark 2, Bass" },
    { "Himli", "Himli", "Tessmark 2, Bass" },
    { "Krotren", "Krotren", "Tessmark 2, Bass" },
    { "Dreslen", "Dreslen", "Tessmark 2, Bass" },
    { "Tessmark 2 +", H, "Tessmark 2" },
    { "Letmek", "Letmek", "Tessmark2 +, Crunch" },
    { "Benmel", "Benmel", "Tessmark2 +, Crunch" },
    { "Gelex", "Gelex", "Tessmark2 +, High-Gain" },
    { "Kunsor", "Kunsor", "Tessmark2 +, Crunch" },
    { "Razel", "Razel", "Tessmark2 +, Crunch" },
};

// Checked against the pedal and FX categories together, which is how Zefen can be in "Preamp", a
// category of the FX list alone. "NAM Player Pedal" has the same tags as the amp "NAM Player" but
// no category here, since "Captures" belongs to the amp list.
const Expected pedalExpected[] = {
    { "NAM Player Pedal", "NAMPlayerPedal", "" },
    { "Mutzel Amp", H, "Mutzel Amp" },
    { "Skiswen", "Skiswen", "Mutzel Amp, Pitch, Modulation" },
    { "Namdar", "Namdar", "Mutzel Amp, Overdrive, Boost, Distortion" },
    { "Vremtor", "Vremtor", "Mutzel Amp, Boost" },
    { "Stulnest", "Stulnest", "Mutzel Amp" },
    { "Stimlex", H, "Stimlex" },
    { "Stimlex Spectrum", "StimlexSpectrum", "Stimlex, EQ" },
    { "Stimlex Flurmar", "StimlexDelay", "Stimlex, Delay" },
    { "Stimlex Pemtis", "StimlexComp", "Stimlex, Compressor" },
    { "Pedals", H, "" },
    { "Slivash", "Slivash", "Modulation" },
    { "Grisfis", "Grisfis", "Pitch, Reverb" },
    { "Mikdax", "Mikdax", "Pitch, Reverb" },
    { "Vrurni", "Vrurni", "Overdrive" },
    { "Vumun", "Vumun", "Pitch" },
    { "Plunli", "Plunli", "Reverb, Spring" },
    { "Puvtis", "Puvtis", "Reverb, Spring" },
    { "Grikros", "Grikros", "Reverb, Spring" },
    { "Flogar Distortion", "FlogarDistortion", "Overdrive, Distortion" },
    { "SPELZOR Boost", "SPELZORBoost", "SPELZOR Pedal Pack, Overdrive, Boost, Distortion" },
    { "SPELZOR OD", "SPELZOROverdrive", "SPELZOR Pedal Pack, Overdrive, Distortion" },
    { "SPELZOR DIST", "SPELZORDistortion", "SPELZOR Pedal Pack, Overdrive, Distortion" },
    { "Grilen", "Grilen", "Delay" },
    { "Grilen (TS)", "GrilenTS", "Delay" },
    { "Sletvan", "Sletvan", "Overdrive, Boost" },
    { "Sletvan X", "SletvanX", "Overdrive, Boost" },
    { "Screamer", "Screamer", "Overdrive, Boost" },
    { "Pruksor", "Pruksor", "Compressor, Dynamics" },
    { "Tremolo Spemvak", "Tremolo Spemvak", "Modulation" },
    { "Chorus Trolnor", "Chorus Trolnor", "Chorus, Modulation" },
    { "Wah", "Wah", "Modulation" },
    { "Drenmar", "Drenmar", "Boost, EQ" },
    { "Zefen", "Zefen", "Nelrek A, Overdrive, Preamp" },
    { "Kutvard", "Kutvard", "Nelrek A, Overdrive, Boost" },
    { "Numlen", "Numlen", "Nelrek A, Fuzz" },
    { "Metsel", "Metsel", "Kenzel Pack, Compressor" },
    { "Sisva", "Sisva", "Kenzel Pack, Fuzz" },
    { "Brosta", "Brosta", "Kenzel Pack" },
    { "Livwen", "Livwen", "Kenzel Pack" },
    { "Briszel", "Briszel", "Kenzel Pack, Delay" },
    { "Klilri", "Klilri", "Nelrek B, Boost" },
    { "Femvo", "Femvo", "Nelrek B, Boost" },
    { "Vrivrik", "Vrivrik", "Nelrek B, Boost" },
    { "Tessmark 2", H, "Tessmark 2" },
    { "Gusvo", "Gusvo", "Tessmark 2, Overdrive" },
    { "Netvi", "Netvi", "Tessmark 2, Distortion" },
    { "Kavsel", "Kavsel", "Tessmark 2, Distortion" },
    { "Bovro", "Bovro", "Tessmark 2, Overdrive" },
    { "Folros", "Folros", "Tessmark 2, Overdrive" },
    { "Brivgar", "Brivgar", "Tessmark 2, Distortion" },
    { "Vrorpol", "Vrorpol", "Tessmark 2, Overdrive" },
    { "Vitvor", "Vitvor", "Tessmark 2, Overdrive" },
    { "Skadar", "Skadar", "Tessmark 2, Distortion" },
    { "Domtash", "Domtash", "Tessmark 2, Overdrive" },
};

// Matching by substring explains some memberships: "equalizer" contains "eq", so the "Equalizer"
// header is also in the pedal category "EQ". Fekfel stands below the "Mutzel Amp" header yet is in
// no category, as neither its tags nor its name contain one.
const Expected fxExpected[] = {
    { "Mutzel Amp", H, "Mutzel Amp" },
    { "Fekfel", "Fekfel", "" },
    { "Preamp", H, "Preamp" },
    { "Vraksel", "Vraksel", "Preamp" },
    { "Rotlan", "Rotlan", "Preamp" },
    { "Channel Livrix", "Channel Livrix", "Preamp, EQ" },
    { "Nuvnel", "Nuvnel", "Preamp" },
    { "Kliklis", "Kliklis", "Preamp" },
    { "Filters", H, "Filters" },
    { "HPLP", "HPLP", "Filters" },
    { "Equalizer", H, "Equalizer, EQ" },
    { "Trutdor", "Trutdor", "Equalizer, EQ" },
    { "Barlum EQ", "BarlumEQ", "Equalizer, EQ" },
    { "Kadun", "Kadun", "Equalizer, EQ" },
    { "Lomren", "Lomren", "Equalizer, EQ" },
    { "Krastis", "Krastis", "Equalizer, EQ" },
    { "Compressor", H, "Compressor" },
    { "BLK Comp", "Compressor", "Compressor, Dynamics" },
    { "Savper", "Savper", "Compressor" },
    { "Trusdar", "Trusdar", "Compressor" },
    { "Spura", "Spura", "Compressor" },
    { "Trekmar", "Trekmar", "Compressor" },
    { "RED Comp", "CompressorRed", "Compressor, Dynamics" },
    { "Dynamics", H, "Dynamics" },
    { "DrumGate", "DrumGate", "Dynamics" },
    { "Deessor", "Deessor", "Dynamics" },
    { "Gate", "Gate", "Dynamics" },
    { "Transient+", "Transient", "Dynamics" },
    { "Saturation", H, "Saturation" },
    { "Grorven Tape", "Grorven Tape", "Saturation" },
    { "Reverb", H, "Reverb" },
    { "ZQ-Verb", "ZQVerb", "Reverb, Echo" },
    { "Delay", H, "Delay" },
    { "Delay", "Delay", "Echo, Delay, Modulation" },
    { "Delay (TS)", "DelayTS", "Echo, Delay, Modulation" },
    { "Modulation", H, "Modulation" },
    { "Chorus", "Chorus", "Chorus, Modulation" },
};

// Gives each test a fresh menu whose three entry arrays can be read directly, while the rows exist
// only after build() has made them from one of those arrays.
struct CatalogueTest : ::testing::Test
{
    // Must stay declared before the menu. Members are constructed in this order and destroyed in
    // reverse, so JUCE, the user folders and the icon cache are there before the menu is made and
    // until after it is gone.
    vandrel::test::BrowserParts parts;
    AmpMenu menu { parts.icons };

    // The rows that the browser makes of `entries`.
    void build (const juce::Array<AmpMenuEntry>& entries)
    {
        // Without this the rows of an earlier build would stay in front, and row i would no longer
        // belong to entry i. Row pointers taken before a call must not be used after it.
        menu.rows.clear();
        // Takes a pointer to the first entry and a count, so the whole array goes in, headers
        // included.
        menu.addItems (entries.begin(), entries.size());
    }
};

// Turns a table cell into category names. Only commas separate, so "Full Amps, Bass" gives "Full
// Amps" and " Bass", and trimming then removes the space before "Bass". An empty cell gives an
// empty list.
juce::StringArray split (const char* list)
{
    juce::StringArray names;
    names.addTokens (list, ",", "");
    // Has to come before the empty names are removed, so that a token of blanks alone is dropped
    // too.
    names.trim();
    names.removeEmptyStrings();
    return names;
}

// Takes the first list by value and extends that copy, so the menu's own list is unchanged. Names
// found in both lists, such as "Reverb", stay in twice; the set comparison of the caller absorbs
// that.
juce::StringArray concat (juce::StringArray a, const juce::StringArray& b)
{
    a.addArray (b);
    return a;
}
} // namespace

// Pins the lists as a whole: the category comparisons are sensitive to order and case, so moving a
// category fails just as removing one does.
TEST_F (CatalogueTest, CategoryListsAndRowArrays)
{
    EXPECT_EQ (menu.ampCategories, juce::StringArray ({ "Captures", "Full Amps", "Mutzel Amp", "Stimlex", "Tessmark 2", "Tessmark2 +",
                                                        "High-Gain", "Crunch", "Clean", "Custom", "Bass" }));
    // Overlaps the FX list in several names, such as "Compressor" and "Delay", but each list has
    // its own order and some names of its own, so both are spelled out in full.
    EXPECT_EQ (menu.pedalCategories,
               juce::StringArray ({ "Tessmark 2", "Mutzel Amp", "Stimlex", "SPELZOR Pedal Pack", "Nelrek A", "Nelrek B", "Kenzel Pack",
                                    "Overdrive", "Boost", "Distortion", "Fuzz", "Pitch", "Compressor", "EQ", "Reverb", "Dynamics",
                                    "Echo", "Chorus", "Modulation", "Delay", "Spring" }));
    EXPECT_EQ (menu.fxCategories, juce::StringArray ({ "Compressor", "Equalizer", "Preamp", "Saturation", "Dynamics", "Reverb",
                                                       "Echo", "Delay", "Filters", "Modulation" }));
    // Only the list of names is checked for cabs; the row tests below cover amps, pedals and FX.
    EXPECT_EQ (menu.cabCategories, juce::StringArray ({ "Default Cabs", "4x12", "2x12", "Bass" }));

    // The counts include headers: 102 amp rows are 8 headers and 94 units, 55 pedal rows are 4 and
    // 51, and 37 FX rows are 10 and 27.
    EXPECT_EQ (menu.ampEntries.size(), 102);
    EXPECT_EQ (menu.pedalEntries.size(), 55);
    EXPECT_EQ (menu.fxEntries.size(), 37);
    EXPECT_EQ (menu.ampEntries[0].id, H);
    EXPECT_EQ (menu.ampEntries[0].name, "Captures");
    // The pedal array is the one that starts with a unit instead of a header.
    EXPECT_EQ (menu.pedalEntries[0].name, "NAM Player Pedal");
    EXPECT_EQ (menu.pedalEntries[0].id, "NAMPlayerPedal");
    EXPECT_EQ (menu.fxEntries[0].id, H);
    EXPECT_EQ (menu.fxEntries[0].name, "Mutzel Amp");
    for (const auto* entries : { &menu.ampEntries, &menu.pedalEntries, &menu.fxEntries })
        for (const auto& entry : *entries)
        {
            // Entries carry just the name of an icon. The picture is looked up for the row, which
            // the icon test checks with a graphics store in place.
            EXPECT_TRUE (entry.image.isNull()) << entry.name;
            // Comparing the two conditions tests both directions: a header with an icon fails, and
            // so does a unit without one.
            EXPECT_EQ (entry.icon.isEmpty(), entry.id == H) << entry.name << ": headers alone have no icon";
        }
}

// A row is in a category when the category's lower-case name occurs in its search text (tags + lower-case
// name): every row of the three arrays, with the categories of its lists, against the table.
TEST_F (CatalogueTest, EveryRowIsInExactlyItsCategories)
{
    // Pedals and FX are tested against both lists because their categories cross over: the pedal
    // Zefen is in the FX category "Preamp", and the FX unit Channel Livrix is in the pedal
    // category "EQ".
    const auto effectCategories = concat (menu.pedalCategories, menu.fxCategories);
    // Ties one entry array to its table and the categories to test it with. The entries are a
    // reference into the menu and the span points at the static table, so just the category list
    // is copied.
    struct Array
    {
        const juce::Array<AmpMenuEntry>& entries;
        std::span<const Expected> expected;
        juce::StringArray categories;
    };
    const Array arrays[] = { { menu.ampEntries, ampExpected, menu.ampCategories },
                             { menu.pedalEntries, pedalExpected, effectCategories },
                             { menu.fxEntries, fxExpected, effectCategories } };
    for (const auto& array : arrays)
    {
        build (array.entries);
        // Stops the test on a mismatch, because the loop uses the row index for the table as well
        // and a surplus row would read past its end.
        ASSERT_EQ (menu.rows.size(), (int) array.expected.size());
        for (int i = 0; i < menu.rows.size(); ++i)
        {
            const auto& row = *menu.rows[i];
            // The same index on both sides makes this a test of the order too: one inserted row
            // shifts all that follow it.
            const auto& want = array.expected[(size_t) i];
            EXPECT_EQ (row.name, want.name) << "row " << i;
            EXPECT_EQ (row.id, want.id) << want.name;
            // The tags go in as they are and only the name is lower-cased, with no separator
            // between them. For the "Bass Amps" header this gives "Bass Ampsbass amps", and the
            // match with "bass" comes from the name half.
            EXPECT_EQ (row.searchText, array.entries[i].tags + row.name.toLowerCase()) << want.name;

            // Sets drop the duplicates of the joined category lists, so "Delay" counts once
            // although pedals and FX both list it.
            std::set<juce::String> in, expected;
            for (const auto& category : array.categories)
                if (row.searchText.contains (category.toLowerCase()))
                    in.insert (category);
            for (const auto& category : split (want.categories))
                expected.insert (category);
            // Fails for a missing category and for a surplus one alike, so a tag that matches a
            // category by accident shows up here.
            EXPECT_EQ (in, expected) << want.name << ": " << row.searchText;
        }
    }
}

// The tags quoted for the catalogue, verbatim.
TEST_F (CatalogueTest, QuotedTags)
{
    // Shared by the amp and the pedal player, so a change of tags has to reach both entries.
    const char* nam = "capturesnerualampodelernamplayerneural amp modelerconvnetltsmwavenet";
    // Names overdrive and distortion but not boost. "SPELZOR Boost" is the one of the three in the
    // category "Boost", and it gets there through its own name.
    const char* spelzor = "spelzor pedal pack,overdrive,distortion,spelzordistortion";
    // Spelling, commas and leading blanks count, as in the four spaces before "sisva". A name
    // stands for every row that bears it: "Tessmark 2" is a header among both the amps and the
    // pedals, and both must have the tags given here.
    const std::pair<const char*, const char*> quoted[] = {
        { "Captures", "captures" },
        { "Snapshot Player", "capturessnapshotsplatersnapshotplayerdsp" },
        { "NAM Player", nam },
        { "NAM Player Pedal", nam },
        { "Bass Amps", "Bass Amps" },
        { "Nisrel Metal", "nisrel metalnisrelmetalfull ampsbassamps" },
        { "Nisrel Funk", "nisrel funknisrelfunkfull ampsbassamps" },
        { "Remnel", "remnelgainfullampsbassamps" },
        { "Slekus", "slekusmixfullampsbassamps" },
        { "Tulvo", "full ampstulvoblackmetal" },
        { "Spatla", "spatlafull ampshigh-gain,highgain,midgainbullinsanehalloween" },
        { "Klukra", "full ampshigh-gain,highgain,brastok,brastok,original,metal,klukra" },
        { "Tessmark 2", "tessmark" },
        { "Skanfen", "tessmark2,tessmark,tessmark 2,skanfen,skanfenclean" },
        { "Dovgan", "tessmark2,tessmark,tessmark 2,dovgan,dovganclean,crunch,high-gain,high gain,highgain" },
        { "Rikvik", "tessmark2,tessmark,tessmark 2,rikvik,rikvikbass" },
        { "Tessmark 2 +", "tessmark+" },
        { "Letmek", "tessmark2+,tessmark2 +,letmek,crunch" },
        { "Gelex", "tessmark2+,tessmark2 +,gelex,highgainhigh-gainhigh gain" },
        { "Grisfis", "octavereverbgrisfisshimmeroctavepitch" },
        { "SPELZOR Boost", spelzor },
        { "SPELZOR OD", spelzor },
        { "SPELZOR DIST", spelzor },
        { "Kutvard", "screameroverdrivepresicionkutvardbooster,nelrekanelrek a" },
        { "Metsel", "metsel,compressor,kenzel pack,kenzelpack" },
        { "Sisva", "    sisva,octave,analog,fuzz,octavedown,octave down,ringer,kenzel pack,kenzelpack" },
        { "Femvo", "boost,33,grind,nelrekb,nelrek b" },
        { "Fekfel", "fekfelwidthtool" },
        { "HPLP", "hplphighpasslowpassfilters" },
        { "Transient+", "transientdesignerdynamics" },
        { "ZQ-Verb", "reverbechokrusvik pack" },
        { "Delay (TS)", "modulationdelaytemposyncechokrusvik pack" },
        { "Trutdor", "eq10bandtrutdorgedqualiserequalizersgraphickrusvik pack" },
        { "Preamp", "Preamp" },
        { "Equalizer", "Equalizer" },
    };
    for (const auto& [name, tags] : quoted)
    {
        int found = 0;
        for (const auto* entries : { &menu.ampEntries, &menu.pedalEntries, &menu.fxEntries })
            for (const auto& entry : *entries)
                if (entry.name == name)
                {
                    ++found;
                    EXPECT_EQ (entry.tags, tags) << name;
                }
        // A name that matches no row would otherwise pass without any comparison. More than one
        // match is allowed because of titles that occur in several arrays.
        EXPECT_GE (found, 1) << name;
    }
    // "Mutzel Amp" can't be in the table above: the amp header has empty tags and the FX header
    // has its title, so one expected text would not fit both. They are checked by position
    // instead.
    EXPECT_EQ (menu.fxEntries[0].tags, "Mutzel Amp");
    EXPECT_EQ (menu.ampEntries[8].name, "Mutzel Amp");
    EXPECT_EQ (menu.ampEntries[8].tags, "") << "a header with empty tags is in a category only through its title";
}

// Every id reaches a unit through the gear factory's table; an id that resolves to nothing would give the
// empty unit.
TEST_F (CatalogueTest, EveryIdResolvesThroughTheFactoryTable)
{
    // The same factory that the catalogue sweep creates its units from. Here ids are only looked
    // up and no unit is built, so a broken id is reported by row name at little cost.
    const auto& factory = RadeRedavuvo2::builtInGearFactory();
    for (const auto* entries : { &menu.ampEntries, &menu.pedalEntries, &menu.fxEntries })
        for (const auto& entry : *entries)
        {
            // Header rows share one id that stands for no unit.
            if (entry.id == H)
                continue;
            // Goes in two steps, as the id itself need not be the table key: resolve() gives the
            // key, and the creator is looked up by that.
            const auto request = factory.resolve (entry.id);
            EXPECT_NE (factory.creatorFor (request.key), nullptr) << entry.name << " -> " << entry.id;
        }
    // The three ids show what resolving does to a name: a leading underscore stays in the key, the
    // space in "Kosdor 1959" is dropped from it, and a plain id keeps its text as display name.
    EXPECT_EQ (factory.resolve ("_Brenvi").key, "_Brenvi");
    EXPECT_EQ (factory.resolve ("Kosdor 1959").key, "Kosdor1959");
    EXPECT_EQ (factory.resolve ("Slesla").displayName, "Slesla");
}

// Follows an icon from its name in the entry, through a generated pack loaded into a store, to the
// pixels of a drawn row. The later steps need the earlier ones: rows can find icons only once the
// menu has the store.
TEST_F (CatalogueTest, IconsAreNamedByRuleAndDrawnIntoThePack)
{
    const auto iconOf = [] (const juce::Array<AmpMenuEntry>& entries, const char* name)
    {
        // Headers are passed over because a header may come first under the same name. A name not
        // found records a failure and returns an empty string, so the loop can go on to the other
        // icons.
        for (const auto& entry : entries)
            if (entry.name == name && entry.id != H)
                return entry.icon;
        ADD_FAILURE() << name << " missing";
        return juce::String();
    };
    // Samples of each naming pattern: a plain lower-case name, a folder with the name, "icon"
    // before or after it. Case and spaces count, as in "Tessmark2/icon Slesla" beside
    // "Tessmark2/iconSkanfen".
    const std::tuple<const juce::Array<AmpMenuEntry>*, const char*, const char*> icons[] = {
        { &menu.ampEntries, "Snapshot Player", "playericon" },    { &menu.ampEntries, "NAM Player", "namicon" },
        { &menu.pedalEntries, "NAM Player Pedal", "namicon" },    { &menu.ampEntries, "Nisrel Metal", "nisrelmetalicon" },
        { &menu.ampEntries, "Stimlex Permun", "stimlexpermunicon" }, { &menu.ampEntries, "Bumfen", "bumfenicon" },
        { &menu.ampEntries, "Brenvi", "Amps/Brenviicon" },        { &menu.ampEntries, "Klukra", "Amps/klukraicon" },
        { &menu.ampEntries, "Skanfen", "Tessmark2/iconSkanfen" }, { &menu.ampEntries, "Slesla", "Tessmark2/icon Slesla" },
        { &menu.ampEntries, "Dreslen", "Tessmark2/iconDreslen" }, { &menu.ampEntries, "Razel", "Tessmark2/RazelIcon" },
        { &menu.pedalEntries, "Slivash", "slivashicon" },          { &menu.pedalEntries, "Grikros", "grikrosicon" },
        { &menu.pedalEntries, "Flogar Distortion", "flogaricon" }, { &menu.pedalEntries, "Briszel", "Pedals/pedalpack/briszel" },
        { &menu.pedalEntries, "Vrivrik", "Pedals/pedalpackb/vrivrik" }, { &menu.pedalEntries, "Domtash", "Tessmark2/iconDomtash" },
    };
    for (const auto& [entries, name, icon] : icons)
        EXPECT_EQ (iconOf (*entries, name), icon) << name;

    // The FX rows' icons in order; the pairs share one.
    juce::StringArray fxIcons;
    // Repeats are kept, so the list has one icon for each of the 27 units, and "FX/Delay" stands
    // in it twice for the two delays.
    for (const auto& entry : menu.fxEntries)
        if (entry.id != H)
            fxIcons.add (entry.icon);
    EXPECT_EQ (fxIcons, juce::StringArray ({ "fekfelicon", "vrakselicon", "rotlanicon", "livrixicon", "nuvnelicon", "kliklisicon", "hplpicon",
                                             "FX/Trutdor", "barlumicon", "kadunicon", "FX/Lomren", "krastisicon", "FX/BLK", "savpericon",
                                             "trusdaricon", "spuraicon", "trekmaricon", "FX/RED", "drumgateicon", "deessicon", "gateicon",
                                             "transienticon", "grorvenicon", "FX/Verb", "FX/Delay", "FX/Delay", "FX/Chorusfx" }));
    EXPECT_EQ (iconOf (menu.pedalEntries, "Grilen"), iconOf (menu.pedalEntries, "Grilen (TS)"));
    EXPECT_EQ (iconOf (menu.pedalEntries, "Sletvan"), iconOf (menu.pedalEntries, "Sletvan X"));

    // Every row finds its icon in the pack the generator draws, at twice the 36 x 28 it is drawn into.
    const auto files = vandrel::panelimages::registeredIcons();
    const auto result = vandrel::panelimages::generate ({}, files);
    // The joined problem texts are printed on failure, so the log names what the generator could
    // not do.
    EXPECT_TRUE (result.problems.isEmpty()) << result.problems.joinIntoString ("\n");
    GraphicsStore store;
    // With false the stream reads the pack's memory in place without a copy, so the result must
    // outlive the stream.
    juce::MemoryInputStream stream (result.pack, false);
    GraphicsPack::readRecords (stream, store);
    // Compares order and count too, so an icon used by several rows must be in the pack a single
    // time.
    EXPECT_EQ (store.names, files) << "shared names once";
    // Pack names are lower-case file names without the folder: the catalogue's "Amps/Brenviicon"
    // is "brenviicon.png" here, and the space in "icon slesla.png" is kept.
    EXPECT_TRUE (files.contains ("brenviicon.png") && files.contains ("namicon.png") && files.contains ("icon slesla.png"));

    // Set before the rows are built, since their icons are examined straight after build().
    menu.graphics = &store;
    for (const auto* entries : { &menu.ampEntries, &menu.pedalEntries, &menu.fxEntries })
    {
        build (*entries);
        for (auto* row : menu.rows)
        {
            if (row->isHeader())
                continue;
            // Stops at the first row without a picture and prints the icon name it looked for, the
            // quickest hint to a catalogue name that the pack lacks.
            ASSERT_TRUE (row->icon.isValid()) << row->name << ": " << row->iconName;
            // 72 x 56 is twice 36 x 28 in both directions, so the icon halves evenly when drawn.
            EXPECT_EQ (row->icon.getBounds(), juce::Rectangle<int> (72, 56)) << row->name;
        }
    }

    // A 32-pixel row draws it halved into (6, 2, 36, 28), left of its text.
    auto* row = menu.rows[1];
    row->setBounds (0, 0, 220, 32);
    const auto image = vandrel::test::snapshot (*row, "row-with-icon");
    // Looks only at the leftmost 46 pixels. The icon's slot ends at 6 + 36 = 42, which leaves 4
    // pixels where an icon drawn too wide or too far right would show. Pixels below alpha 200 are
    // ignored, so faint edges don't count.
    const auto drawn = vandrel::test::boundsOfAlphaAtLeast (image, 200, { 0, 0, 46, 32 });
    // Empty bounds mean that no pixel of the region was opaque enough, as when the icon is not
    // drawn at all.
    EXPECT_FALSE (drawn.isEmpty());
    // Tests for containment instead of equality because a picture with transparent margins covers
    // less than its slot. The slot runs from y 2 to 30, which leaves 2 pixels above and below in a
    // 32-pixel row.
    EXPECT_TRUE (juce::Rectangle<int> (6, 2, 36, 28).contains (drawn)) << drawn.toString();
}
