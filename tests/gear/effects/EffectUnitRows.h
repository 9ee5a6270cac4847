/*
 * Describes the registered effect units as plain data, which the catalogue test compares with real
 * units. Small builders make single parameters, list builders combine them for families that share
 * a set, and effectUnitRows() holds the finished table. The order inside a parameter list is part
 * of the expectation, because the test compares the ids with the start of the manager's own list.
 * A row also carries flags that skip or adapt a check its unit cannot meet.
 */
#pragma once

// The catalogue of registered effect units as the tests see them: one row per unit with what the slot,
// the editor and a saved state read from it. Later effect families add their rows here.

#include <cmath>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace vandrel::test
{
// One expected parameter, filled in positionally by the builders below, so a field inserted in the
// middle shifts the values after it. Range ends are compared exactly, the default within a
// millionth of the span and the skew within a relative 1e-5. The same numbers also drive the unit:
// the noise test sets its parameters to their minimum, default and maximum.
struct EffectParameter
{
    // Points at a string literal and owns nothing. Compare it as a juce::String, as the tests do;
    // == on two of these pointers would compare addresses.
    const char* id;
    // These defaults are those of a common pedal knob, which is why knob (id) needs no more than
    // an id.
    float minimum = 0.0f, maximum = 10.0f, defaultValue = 5.0f;
    // True expects the unit to hold an AudioParameterInt and false expects some other parameter
    // type, so a wrong value fails in both directions.
    bool isInt = false;
    // Expected result of the parameter's getName(). An empty text makes the test expect the id
    // instead, so an entry that leaves this field out expects the default text here and not an
    // unnamed parameter.
    const char* label = "Pawerewrameter 2";
    // 1 is a linear range. In JUCE a skew below 1 gives the lower end more of the knob's travel, a
    // skew above 1 the upper end.
    float skew = 1.0f;
};

inline EffectParameter knob (const char* id) { return { id }; }
inline EffectParameter knob (const char* id, float defaultValue) { return { id, 0.0f, 10.0f, defaultValue }; }
inline EffectParameter ranged (const char* id, float minimum, float maximum, float defaultValue, float skew = 1.0f)
{
    // The label is repeated because skew lies behind it and positional initialisation cannot skip
    // a field. It has to stay equal to the default in EffectParameter.
    return { id, minimum, maximum, defaultValue, false, "Pawerewrameter 2", skew };
}
// The skew of a range whose middle sits at `centre`.
inline float skewFor (float minimum, float maximum, float centre)
{
    // JUCE maps a knob position p to minimum + span x p^(1/skew), and this solves it for p = 0.5.
    // For -100 to 24 around 0 the fraction is 100 / 124 = 0.806 and the skew about 3.22, so half
    // travel lands on 0. The centre must lie strictly between the ends: at the minimum the inner
    // logarithm is infinite, and at the maximum it is 0 and would be the divisor.
    return (float) (std::log (0.5) / std::log ((double) (centre - minimum) / (double) (maximum - minimum)));
}
// Switches are integers from 0 to 1, so the test looks for an AudioParameterInt here and not for
// an AudioParameterBool.
inline EffectParameter toggle (const char* id, float defaultValue) { return { id, 0.0f, 1.0f, defaultValue, true }; }
// On by default. The catalogue test leaves it out when it moves a unit's knobs to their extremes,
// since a unit that is off would just pass its input. It has to stand above springParameters,
// which copies it while being initialised.
inline const EffectParameter power = toggle ("power", 1.0f);

// One unit's expectations. The members from startsAtDefaults on have defaults, so most rows stop
// early. The flags steer the catalogue test: startsAtDefaults false skips the comparison with a
// reset unit, passesAtDefaults true moves the knobs to maximum before the output must differ from
// the input, blockSplitIndependent false skips the block split test, and workerTimed true skips
// the comparisons between two runs.
struct EffectUnitRow
{
    // The key given to builtInGearFactory().create(); the type name of the unit's parameter state
    // must equal it too. It also names the test instance, where GoogleTest accepts letters, digits
    // and underscores.
    const char* catalogueName;
    const char* displayName;
    // May be empty; the test then expects getPackName() to be empty as well.
    const char* packName;
    bool stateFlag;
    // The unit's own parameters alone: the test expects the manager's list to start with exactly
    // these ids and to hold twenty more after them.
    std::vector<EffectParameter> parameters;  // in list order
    const char* panelImage;                   // the image of the panel's background
    // Its constructor leaves every member at its parameters' defaults (every drive pedal does).
    bool startsAtDefaults = true;
    // As built, at its defaults, the unit passes the input unchanged (a flat equaliser, a new Vremtor).
    bool passesAtDefaults = false;
    // The panel's background: its id and size.
    const char* panelId = "PedalPanel";
    // Compared exactly with the w and h attributes of the background whose id is panelId. A
    // positional row with another size has to give panelId first, even where the id stays
    // "PedalPanel".
    double panelWidth = 291.0, panelHeight = 475.0;
    // The output does not depend on how the input is cut into blocks (the envelope pedals move their sweep
    // once per block).
    bool blockSplitIndependent = true;
    // Its output depends on when a worker thread's result lands (Skiswen's harmony follows its pitch
    // detector's worker): two runs of one input need not agree.
    bool workerTimed = false;
};

// Parameters of the rack effects, the delays and the spring reverbs. A row without a label reads as an
// empty name.
inline EffectParameter unlabelled (const char* id, float minimum, float maximum, float defaultValue, bool isInt = false)
{
    // The empty label has to be written out, as leaving it off would bring in the default text and
    // the test would no longer expect the id as the name.
    return { id, minimum, maximum, defaultValue, isInt, "" };
}
inline EffectParameter percent (const char* id, float defaultValue, bool labelled = false)
{
    // Both branches span 0 to 100 linearly and differ in the expected name: the default label when
    // labelled, otherwise the id.
    return labelled ? ranged (id, 0.0f, 100.0f, defaultValue) : unlabelled (id, 0.0f, 100.0f, defaultValue);
}
// Takes the list by value, so a caller's vector stays as it was. The three rack parameters go
// behind the unit's own, the order in which the test expects the manager to list them.
inline std::vector<EffectParameter> withRackParameters (std::vector<EffectParameter> own)
{
    // Skewed so that the default 0 sits at half travel, although it lies at about 81 % of the
    // span.
    own.push_back ({ "dvvolume", -100.0f, 24.0f, 0.0f, false, "drovaskparam", skewFor (-100.0f, 24.0f, 0.0f) });
    own.push_back ({ "dvrouting", 0.0f, 4.0f, 0.0f, true });
    own.push_back (toggle ("dvsolo", 0.0f));
    return own;
}
// The rows of Grilen, GrilenTS, Delay and DelayTS share this list: tempoSynced chooses the kind of
// the three time parameters, and rack appends the rack parameters.
inline std::vector<EffectParameter> delayParameters (bool tempoSynced, bool rack)
{
    // Takes the defaults of both variants and uses one. "delay2" becomes a value from 0 to 1000
    // that starts at 50 or, with tempoSynced, an integer from 0 to 15 that starts at 2.
    auto time = [tempoSynced] (const char* id, float ms, float division)
    { return tempoSynced ? unlabelled (id, 0.0f, 15.0f, division, true) : unlabelled (id, 0.0f, 1000.0f, ms); };
    // "tone" and "mix" ask for the default label; the other percentages and the times are expected
    // to go under their ids.
    std::vector<EffectParameter> list { power, time ("delay", 190.0f, 0.0f), percent ("feedback", 20.0f), percent ("width", 0.0f),
                                        time ("delay2", 50.0f, 2.0f), percent ("level2", 0.0f), time ("delay3", 300.0f, 4.0f),
                                        percent ("level3", 0.0f), percent ("tone", 50.0f, true), percent ("mix", 50.0f, true) };
    return rack ? withRackParameters (list) : list;
}
// Shared by the rows of Plunli, Grikros and Puvtis. The channel switch comes before power here,
// and the order is checked.
inline const std::vector<EffectParameter> springParameters { toggle ("channel", 1.0f), power, knob ("drip"), knob ("howl"), knob ("dwell"), knob ("mix") };
inline std::vector<EffectParameter> lomrenParameters()
{
    // With 500 at half travel the skew is about 0.18, so the stretch from 22 to 500 takes as much
    // of the knob as the one from 500 to 22000.
    auto frequency = [] (const char* id, float defaultValue)
    { return EffectParameter { id, 22.0f, 22000.0f, defaultValue, false, "", skewFor (22.0f, 22000.0f, 500.0f) }; };
    // The default 0.7 is also the centre, so the knob rests at half travel: 0.6 / 3.9 gives a skew
    // of about 0.37.
    auto q = [] (const char* id) { return EffectParameter { id, 0.1f, 4.0f, 0.7f, false, "", skewFor (0.1f, 4.0f, 0.7f) }; };
    auto gain = [] (const char* id) { return unlabelled (id, -16.0f, 16.0f, 0.0f); };
    // Grouped by kind and not by band: power, five frequencies, five Qs, five gains, then the
    // three rack parameters, 19 in all.
    return withRackParameters ({ power, frequency ("b1freq", 4000.0f), frequency ("b2freq", 1000.0f), frequency ("b3freq", 400.0f),
                                 frequency ("lsfreq", 100.0f), frequency ("hsfreq", 7000.0f), q ("b1q"), q ("b2q"), q ("b3q"), q ("lsq"),
                                 q ("hsq"), gain ("b1gain"), gain ("b2gain"), gain ("b3gain"), gain ("lsgain"), gain ("hsgain") });
}

// The rack compressors' list: seven knobs, the switch, the rack rows and the oversampling choice.
inline std::vector<EffectParameter> rackCompressorParameters()
{
    // Its last argument is the value at half travel, where ranged() takes the skew itself.
    // Confusing the two helpers would still compile and expect a wrong range.
    auto centred = [] (const char* id, float minimum, float maximum, float defaultValue, float centre)
    { return ranged (id, minimum, maximum, defaultValue, skewFor (minimum, maximum, centre)); };
    // "threshold" goes through ranged() and stays linear. "level" and "ratio" have their default
    // as centre and rest at half travel, while "attack" starts at 2 and "release" at 200, away
    // from their centres of 20 and 100.
    auto list = withRackParameters ({ centred ("level", -100.0f, 24.0f, 0.0f, 0.0f), ranged ("threshold", -40.0f, 0.0f, 0.0f),
                                      centred ("ratio", 1.0f, 20.0f, 4.0f, 4.0f), centred ("attack", 0.1f, 500.0f, 2.0f, 20.0f),
                                      centred ("release", 0.1f, 1000.0f, 200.0f, 100.0f), centred ("hold", 0.0f, 500.0f, 0.0f, 20.0f),
                                      centred ("knee", 1.0f, 24.0f, 1.0f, 3.0f), power });
    // Added behind the rack parameters, which makes it the last of twelve. The drive pedals'
    // reference test recognises a unit with its own oversampler by this id.
    list.push_back ({ "dvoversampling", 0.0f, 3.0f, 0.0f, true });
    return list;
}

// How a test's name shows its row.
inline void PrintTo (const EffectUnitRow& row, std::ostream* out) { *out << row.catalogueName; }

// Hands out a reference to one table that lasts until the program ends, so a caller may keep
// references to its rows. The catalogue test turns the rows into its instances, so a catalogue
// name must not appear twice.
inline const std::vector<EffectUnitRow>& effectUnitRows()
{
    // Filled on the first call. Values are positional: behind the image come startsAtDefaults,
    // passesAtDefaults, the panel's id, width and height, blockSplitIndependent and workerTimed. A
    // row that needs a late one repeats the defaults before it, as Brosta does to reach
    // blockSplitIndependent; Skiswen names its members instead and so sets workerTimed directly.
    static const std::vector<EffectUnitRow> rows {
        { "SPELZORBoost", "SPELZOR Boost", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorBoostBG.png" },
        { "SPELZOROverdrive", "SPELZOR Overdrive", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorOverdriveBG.png" },
        { "SPELZORDistortion", "SPELZOR Distortion", "SPELZOR PEDAL PACK", false,
          { knob ("level"), knob ("drive"), knob ("tight"), knob ("pres"), knob ("bass"), knob ("treble"), power },
          "SpelzorBG.png" },
        { "Klilri", "Klilri", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/KlilriBG.png" },
        { "Femvo", "Femvo", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/FemvoBG.png" },
        { "Vrivrik", "Vrivrik", "NELREK PACK B", false, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/NelrekB/VrivrikBG.png" },
        { "FlogarDistortion", "Flogar Distortion", "FLOGAR DISTORTION", false,
          { knob ("level"), knob ("drive"), knob ("bass"), knob ("mid"), knob ("treble"), power }, "FlogarBG.png" },
        { "Sletvan", "Sletvan", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/Sletvan/SletvanBG.png" },
        { "SletvanX", "Sletvan X", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/SletvanX/SletvanBGX.png" },
        { "Screamer", "Screamer", "", true, { knob ("level"), knob ("tone"), knob ("drive"), power },
          "@Graphics/Pedals/Screamer/HovrelBG.png" },
        { "Zefen", "Zefen", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), power, toggle ("hplp", 1.0f) }, "@Graphics/Pedals/Zefen/ZefenBG.png" },
        { "Kutvard", "Kutvard", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), knob ("attack"), power }, "@Graphics/Pedals/Kutvard/KutvardBG.png" },
        { "Numlen", "Numlen", "NELREK PACK A", false,
          { knob ("level"), knob ("tone"), knob ("drive"), toggle ("z", 0.0f), power }, "@Graphics/Pedals/Numlen/NumlenBG.png" },
        { "Grilen", "Grilen", "", true, delayParameters (false, false), "@Graphics/Pedals/Grilen/GrilenBG.png" },
        { "GrilenTS", "Grilen (TS)", "", true, delayParameters (true, false), "@Graphics/Pedals/Grilen/GrilenBG.png" },
        { "Delay", "Delay", "", true, delayParameters (false, true), "@Graphics/FX/Delay/DelayBG.png", true, false, "FXPanel", 248.5, 649.0 },
        { "DelayTS", "Delay (TS)", "", true, delayParameters (true, true), "@Graphics/FX/Delay/DelayBG.png", true, false, "FXPanel", 248.5,
          649.0 },
        // The springs keep the engine's "drip" and "howl" until they move.
        { "Plunli", "Plunli", "PLUNLI", true, springParameters, "PlunliBG.png", false, false, "PedalPanel", 262.5, 647.5 },
        { "Grikros", "Grikros", "GRIKROS", true, springParameters, "GrikrosBG.png", false, false, "PedalPanel", 262.5, 647.5 },
        { "Puvtis", "Puvtis", "PUVTIS", true, springParameters, "PuvtisBG.png", false, false, "PedalPanel", 262.5, 647.5 },
        // Every step of a size glide restarts the tank's lines, even one that ends where it began.
        { "ZQVerb", "ZQ-Verb", "", true,
          withRackParameters ({ knob ("level"), power, ranged ("predelay", 0.0f, 100.0f, 0.0f), ranged ("decay", 0.0f, 100.0f, 25.0f),
                                ranged ("tone", 0.0f, 100.0f, 50.0f), ranged ("size", 0.0f, 100.0f, 40.0f), ranged ("hp", 22.0f, 1000.0f, 22.0f),
                                ranged ("lp", 1000.0f, 22000.0f, 22000.0f), ranged ("blend", 0.0f, 100.0f, 50.0f),
                                ranged ("width", 0.0f, 100.0f, 100.0f), ranged ("pol3", -2.0f, 2.0f, 0.0f), ranged ("pol1", -2.0f, 2.0f, 0.0f),
                                ranged ("pol2", 0.0f, 4.0f, 1.0f), ranged ("dn", 0.0f, 0.96f, 0.4f), ranged ("df", 22.0f, 22000.0f, 19000.0f),
                                ranged ("bf", 22.0f, 22000.0f, 18000.0f) }),
          "@Graphics/FX/ZQVerb/reverbg.png", false, false, "FXPanel", 248.5, 649.0 },
        { "Chorus", "Chorus", "", true,
          withRackParameters ({ knob ("level"), knob ("eq"), knob ("rate"), knob ("depth"), knob ("width"), knob ("shape"), power }),
          "@Graphics/FX/Chorus/ChorusBGRack.png", true, false, "FXPanel", 248.5, 649.0 },
        { "Trutdor", "Trutdor", "", true,
          withRackParameters ({ ranged ("31", -12.0f, 12.0f, 0.0f), ranged ("63", -12.0f, 12.0f, 0.0f), ranged ("125", -12.0f, 12.0f, 0.0f),
                                ranged ("250", -12.0f, 12.0f, 0.0f), ranged ("500", -12.0f, 12.0f, 0.0f), ranged ("1k", -12.0f, 12.0f, 0.0f),
                                ranged ("2k", -12.0f, 12.0f, 0.0f), ranged ("4k", -12.0f, 12.0f, 0.0f), ranged ("8k", -12.0f, 12.0f, 0.0f),
                                ranged ("16k", -12.0f, 12.0f, 0.0f), power, toggle ("q", 1.0f) }),
          "@Graphics/FX/Trutdor/TrutdorBG.png", true, true, "FXPanel", 248.5, 649.0 },
        { "Lomren", "Lomren", "", true, lomrenParameters(), "@Graphics/FX/Lomren/eqBG.png", true, true, "FXPanel", 248.5, 649.0 },
        { "Grisfis", "Grisfis", "GRISFIS", true,
          { toggle ("channel", 1.0f), power, knob ("shimmer"), knob ("decay"), knob ("dwell"), knob ("mix") }, "GrisfisBG.png",
          false },
        { "Mikdax", "Mikdax", "MIKDAX", true,
          { toggle ("channel", 1.0f), power, knob ("shimmer"), knob ("decay"), knob ("dwell"), knob ("mix") }, "MikdaxBG.png",
          false },
        { "Slivash", "Slivash", "SLIVASH", true,
          { toggle ("channel", 1.0f), power, knob ("depth"), ranged ("rate", 0.05f, 30.0f, 0.2f, 0.2008643f), knob ("mix") },
          "SlivashBG.png", false },
        { "TremoloSpemvak", "Tremolo Spemvak", "", true, { knob ("wave"), knob ("rate"), knob ("depth"), power },
          "@Graphics/Pedals/Tremolo/tremolobg.png" },
        { "ChorusTrolnor", "Chorus Trolnor", "", true, { knob ("level"), knob ("eq"), knob ("rate"), knob ("depth"), power },
          "@Graphics/Pedals/Chorus/ChorusBG.png" },
        // A new wah stands near the bottom of its sweep although "wah" rests at 10.
        { "Wah", "Wah", "", true, { knob ("wah", 10.0f), knob ("range"), knob ("level"), power }, "@Graphics/Pedals/Wah/WahBG.png",
          false },
        { "Pruksor", "Pruksor", "", true, { knob ("output", 10.0f), knob ("sensitivity"), power },
          "@Graphics/Pedals/Pruksor/pruksorBG.png" },
        { "Drenmar", "Drenmar", "", true,
          { ranged ("31", -10.0f, 10.0f, 0.0f), ranged ("63", -10.0f, 10.0f, 0.0f), ranged ("125", -10.0f, 10.0f, 0.0f),
            ranged ("250", -10.0f, 10.0f, 0.0f), ranged ("500", -10.0f, 10.0f, 0.0f), ranged ("1k", -10.0f, 10.0f, 0.0f),
            ranged ("2k", -10.0f, 10.0f, 0.0f), ranged ("4k", -10.0f, 10.0f, 0.0f), ranged ("8k", -10.0f, 10.0f, 0.0f),
            ranged ("16k", -10.0f, 10.0f, 0.0f), power, toggle ("q", 1.0f) },
          "@Graphics/Pedals/Drenmar/EqualizerBG.png", true, true },
        { "Metsel", "Metsel", "KENZEL PACK", false,
          { ranged ("level", -60.0f, 0.0f, 0.0f), ranged ("attack", 2.0f, 500.0f, 2.0f), ranged ("release", 2.0f, 500.0f, 20.0f),
            ranged ("ratio", 1.0f, 20.0f, 4.0f), power },
          "@Graphics/Pedals/PedalPack/MetselBG.png" },
        // Brosta's resonance is 3.3 after a prepare until "attack" moves.
        { "Brosta", "Brosta", "KENZEL PACK", false,
          { knob ("wah", 0.0f), knob ("range", 10.0f), knob ("attack", 2.0f), knob ("release", 5.0f), power },
          "@Graphics/Pedals/PedalPack/BrostaBG.png", false, false, "PedalPanel", 291.0, 475.0, false },
        { "Livwen", "Livwen", "KENZEL PACK", false,
          { ranged ("threshold", -100.0f, 0.0f, -100.0f), ranged ("attack", 0.0f, 250.0f, 0.1f),
            ranged ("release", 5.0f, 1000.0f, 100.0f), ranged ("hold", 0.0f, 500.0f, 0.0f), power },
          "@Graphics/Pedals/PedalPack/LivwenBG.png", false }, // an attack of 0.1 ms does not survive the parameter's round trip
        { "Sisva", "Sisva", "KENZEL PACK", false,
          { knob ("output", 10.0f), knob ("clean"), knob ("drive"), knob ("octup"), knob ("octdown"), power },
          "@Graphics/Pedals/PedalPack/SisvaBG.png" },
        { "Briszel", "Briszel", "KENZEL PACK", false,
          { knob ("level"), knob ("range", 1.5f), knob ("attack", 6.5f), knob ("release", 4.0f), power },
          "@Graphics/Pedals/PedalPack/BriszelBG.png", true, false, "PedalPanel", 291.0, 475.0, false },
        { "StimlexComp", "Stimlex Pemtis", "STIMLEX", true,
          { knob ("output", 10.0f), knob ("sensitivity"), ranged ("attack", 1.0f, 1000.0f, 10.0f, skewFor (1.0f, 1000.0f, 100.0f)), power },
          "PemtisBG.png" },
        { "StimlexDelay", "Stimlex Flurmar", "STIMLEX", true,
          { toggle ("channel", 1.0f), power, knob ("blend"), ranged ("delay", 0.0f, 1000.0f, 0.0f, skewFor (0.0f, 1000.0f, 100.0f)),
            knob ("feedback", 0.0f) },
          "FlurmarBG.png" },
        { "StimlexSpectrum", "Stimlex Spectrum", "STIMLEX", true,
          { toggle ("channel", 1.0f), power, ranged ("balance", -24.0f, 24.0f, 0.0f),
            ranged ("spectrum", 40.0f, 14000.0f, 1000.0f, skewFor (40.0f, 14000.0f, 1000.0f)) },
          "SpectroBG.png", true, true },
        // At 0 dB of threshold the rack compressors leave a quiet signal exactly as it came.
        { "Compressor", "BLK Comp", "", true, rackCompressorParameters(), "blk compressor.png", true, true, "bgpanel", 248.5, 649.0 },
        { "CompressorRed", "RED Comp", "", true, rackCompressorParameters(), "recomp3.png", true, true, "bgpanel", 248.5, 649.0 },
        // A new Namdar plays at drive 0.1 and tone 0.7767247, a new Vremtor flat, although their knobs rest at 5.
        { "Namdar", "Namdar", "MUTZEL AMP", false, { knob ("drive"), knob ("tone"), knob ("level"), power }, "MutzelScreamerBG.png",
          false },
        { "Vremtor", "Vremtor", "MUTZEL AMP", false, { knob ("low"), knob ("high"), power }, "MutzelBoostBG.png", false, true },
        { "Stulnest", "Stulnest", "MUTZEL AMP", false, { ranged ("thresh", -120.0f, 0.0f, -80.0f), power }, "MutzelGateBG.png" },
        { "Fekfel", "Fekfel", "MUTZEL AMP", false,
          { ranged ("width", -100.0f, 100.0f, 100.0f), ranged ("level", -100.0f, 12.0f, 0.0f, skewFor (-100.0f, 12.0f, 0.0f)), power },
          "MutzelWidthBG.png", true, true, "FXPanel", 248.5, 649.0 },
        // A new Vrurni stands near the bottom of its sweep although "wah" rests at 10.
        { "Vrurni", "Wah", "VRURNI", true, { knob ("wah", 10.0f), knob ("gain"), knob ("level"), power }, "VrurniBG.png", false, false,
          "Panel : 0", 291.0, 475.0 },
        { .catalogueName = "Skiswen", .displayName = "Skiswen", .packName = "MUTZEL AMP", .stateFlag = false,
          .parameters = { { "tone", 0.0f, 11.0f, 0.0f, true }, toggle ("scale", 0.0f), { "shift", -12.0f, 12.0f, 3.0f, true }, power },
          .panelImage = "HarmonizerBG.png", .workerTimed = true },
        { "Vumun", "Vumun", "VUMUN", false, { power, { "pitch", 0.0f, 7.0f, 0.0f, true }, ranged ("mix", 0.0f, 100.0f, 50.0f) },
          "VumunBG.png" },
    };
    return rows;
}
} // namespace vandrel::test
