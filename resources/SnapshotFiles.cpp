/*
 * Synthesises the compiled-in amp snapshots and their pack from constants: two impulse responses,
 * a drawn picture and settings text for each. A maker turns one table row into the text elements
 * and a picture of fixed length, then hands them with a voicing to written, which adds the
 * responses and calls the snapshot writer. The row index is the only link between the tables, so
 * their order matters. The noise comes from fixed seeds and the lengths from constants or factory
 * rows. Failure travels upward as an empty vector: a picture that can't be padded empties its
 * snapshot, and one empty snapshot empties the whole pack.
 */
#include "resources/SnapshotFiles.h"

#include "core/GearFactory.h"
#include "resources/DataFiles.h"
#include "resources/generators/GeneratedSource.h"
#include "resources/generators/Synthesis.h"
#include "resources/generators/SnapshotWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <complex>
#include <string>

namespace vandrel::resources
{
namespace
{
namespace audio = vandrel::defaultimpulse;
using snapshotwriter::Attribute;

constexpr double pi = 3.14159265358979323846;

// How one capture's two responses sound. The input response is the amp's input coupling: a high-pass,
// one bell and a gentle top roll-off. The output response is the power stage into a miked speaker: a
// seeded burst of cone break-up on the first sample, the speaker's low cut and box resonance, a mid
// scoop, a presence bell and a steep roll-off above the speaker's range.
struct Voicing
{
    // Seeds the noise of the output response only; the input response uses no random numbers.
    std::uint64_t seed;
    double inputHighPassHz, inputBellHz, inputBellDb, inputLowPassHz;
    double lowCutHz, resonanceHz, resonanceDb, scoopHz, scoopDb, presenceHz, presenceDb, rollOffHz;
    double breakUp, breakUpMs; // level of the cone burst against the first sample, and its decay time
};

// The default snapshot, then the units in the order of RadeRedavuvo2::snapshotUnits.
constexpr Voicing defaultVoicing { 0x5117u, 90.0, 720.0, 2.5, 9000.0, 75.0, 105.0, 4.0, 480.0, -5.0, 2600.0, 5.0, 5200.0, 0.35, 2.5 };
// makeUnitSnapshot reads this table, unitSettings and the factory's units with one index, and its
// range check doesn't look at this table. A unit is therefore added to all three, at the same
// position.
constexpr Voicing unitVoicings[] = {
    { 0xBE4Eu, 70.0, 600.0, 1.5, 10000.0, 70.0, 95.0, 3.0, 400.0, -3.0, 2200.0, 3.0, 5500.0, 0.30, 2.0 },  // Benmel
    { 0x6E1Eu, 85.0, 800.0, 3.0, 8500.0, 80.0, 110.0, 4.5, 500.0, -6.0, 3000.0, 4.0, 5000.0, 0.40, 3.0 },  // Gelex
    { 0x4A50u, 80.0, 650.0, 2.0, 9500.0, 72.0, 100.0, 3.5, 450.0, -4.0, 2500.0, 4.5, 5300.0, 0.35, 2.5 },  // Kunsor
    { 0x1E7Eu, 60.0, 900.0, 3.5, 8000.0, 65.0, 90.0, 5.0, 550.0, -7.0, 2800.0, 5.5, 4800.0, 0.45, 3.5 },   // Letmek
    { 0x5A2Eu, 110.0, 1000.0, 4.0, 7500.0, 95.0, 120.0, 2.5, 650.0, -4.5, 3200.0, 3.5, 4600.0, 0.50, 4.0 }, // Razel
};

// The largest magnitude of the response between 70 Hz and 8 kHz (60 log-spaced points).
double passBandPeak (const std::vector<double>& h)
{
    // The caller divides by this result, so the response must have some energy in the band;
    // silence would give 0.
    double peak = 0.0;
    for (int k = 0; k < 60; ++k)
    {
        // Equal ratios rather than equal steps: k = 0 gives 70 Hz, k = 59 gives 8000 Hz, and each
        // point lies about 8.4 % above the one before, so the low end is measured as closely as
        // the top.
        const double f = 70.0 * std::pow (8000.0 / 70.0, k / 59.0);
        // Radians per sample: 8000 Hz at 44100 Hz is about 1.14.
        const double w = 2.0 * pi * f / snapshotResponseRate;
        // A direct Fourier sum at this one frequency. With 1024 samples and 60 frequencies that is
        // 61440 terms, few enough to do without an FFT and its fixed bin spacing.
        std::complex<double> sum;
        for (size_t n = 0; n < h.size(); ++n)
            sum += h[n] * std::polar (1.0, -w * (double) n);
        peak = std::max (peak, std::abs (sum));
    }
    return peak;
}

// The response through the filters, ended by a short fade and scaled to 0 dB at its loudest in the
// pass band.
std::vector<float> shaped (std::vector<double> x, std::initializer_list<audio::Biquad> filters, int fadeSamples)
{
    // The filters run in series, each over the whole buffer before the next begins. Each one is
    // copied because the list's elements are const, and the copy carries the filter's state from
    // sample to sample.
    for (auto filter : filters)
        for (auto& v : x)
            v = filter.process (v);

    // The fade comes before the measurement, so that the gain fits the samples that are really
    // written. Fading afterwards would change the level just set.
    audio::fadeOutEnd (x, fadeSamples);
    const double gain = 1.0 / passBandPeak (x);

    // One gain for the whole response keeps its shape. The work stays in double until here, so
    // rounding to float happens once.
    std::vector<float> out (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = (float) (x[i] * gain);
    return out;
}

// Feeds a single 1 followed by zeros through the filters, so what comes out is the impulse
// response of the chain itself. The 1024 samples last about 23 ms at 44100 Hz, and the final 64 of
// them, about 1.5 ms, are faded so the cut makes no step.
std::vector<float> inputResponse (const Voicing& v)
{
    using audio::Biquad;
    const double rate = snapshotResponseRate;
    std::vector<double> x ((size_t) snapshotResponseSamples, 0.0);
    x[0] = 1.0;
    return shaped (std::move (x),
                   { Biquad (Biquad::highPass, v.inputHighPassHz, 0.707, 0.0, rate),
                     Biquad (Biquad::peak, v.inputBellHz, 0.9, v.inputBellDb, rate),
                     Biquad (Biquad::lowPass, v.inputLowPassHz, 0.707, 0.0, rate) },
                   64);
}

// Starts from a noisy impulse instead of a bare one, then shapes it like the input response. The
// longer fade of 128 samples covers about 2.9 ms.
std::vector<float> outputResponse (const Voicing& v)
{
    using audio::Biquad;
    const double rate = snapshotResponseRate;
    audio::Random random { v.seed };
    std::vector<double> x ((size_t) snapshotResponseSamples);
    // One random number is drawn per sample, in order, so an added or skipped draw changes the
    // rest of the burst. The decay time is turned into samples: 2.5 ms is 110.25 samples, so a
    // breakUp of 0.35 has fallen to about 0.13 by sample 110. The cast comes before the minus sign
    // because i is unsigned.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i == 0 ? 1.0 : 0.0) + v.breakUp * random.nextBipolar() * std::exp (-(double) i / (v.breakUpMs * 0.001 * rate));

    // The last two low-passes together make the steep roll-off, the second a quarter higher than
    // the first: 5200 Hz is followed by 6500 Hz.
    return shaped (std::move (x),
                   { Biquad (Biquad::highPass, v.lowCutHz, 0.7, 0.0, rate),
                     Biquad (Biquad::peak, v.resonanceHz, 1.4, v.resonanceDb, rate),
                     Biquad (Biquad::peak, v.scoopHz, 0.8, v.scoopDb, rate),
                     Biquad (Biquad::peak, v.presenceHz, 1.2, v.presenceDb, rate),
                     Biquad (Biquad::lowPass, v.rollOffHz, 0.707, 0.0, rate),
                     Biquad (Biquad::lowPass, v.rollOffHz * 1.25, 0.55, 0.0, rate) },
                   128);
}

// The default snapshot's picture: an amp head on its cabinet, flat colours.
void drawDefaultPicture (juce::Graphics& g)
{
    // Positions are fixed pixels for the 480 x 360 image that makeDefaultSnapshot asks for;
    // another size would crop the drawing or leave a margin, not scale it. Later shapes cover
    // earlier ones.
    g.fillAll (juce::Colour (0xff1b1c1e));

    const juce::Rectangle<float> head (40.0f, 24.0f, 400.0f, 110.0f), cabinet (40.0f, 140.0f, 400.0f, 200.0f);
    g.setColour (juce::Colour (0xff2b2a28));
    g.fillRoundedRectangle (head, 8.0f);
    g.fillRoundedRectangle (cabinet, 8.0f);

    g.setColour (juce::Colour (0xffb89a5a));
    // The control strip runs from y = 86 to 120, which leaves the knobs, at 92 to 114, inside it.
    g.fillRect (head.reduced (14.0f).removeFromBottom (34.0f));
    g.setColour (juce::Colour (0xff121212));
    for (int i = 0; i < 6; ++i)
        g.fillEllipse (78.0f + 52.0f * (float) i, 92.0f, 22.0f, 22.0f);

    g.setColour (juce::Colour (0xff3a3834));
    g.fillRect (cabinet.reduced (16.0f));
    g.setColour (juce::Colour (0xff4c4944));
    // The lines stay within the cloth, which spans y = 156 to 324: they run from 160 to 322 in
    // steps of 6.
    for (float y = cabinet.getY() + 20.0f; y < cabinet.getBottom() - 16.0f; y += 6.0f)
        g.drawHorizontalLine ((int) y, cabinet.getX() + 16.0f, cabinet.getRight() - 16.0f);

    g.setColour (juce::Colour (0xffd8d2c4));
    g.fillRoundedRectangle (juce::Rectangle<float> (200.0f, 34.0f, 80.0f, 18.0f), 3.0f);
}

// A small square in the unit's colour, for the snapshot's own picture (the unit's panel has its own).
void drawUnitPicture (juce::Graphics& g, std::size_t index)
{
    // The modulo keeps the lookup in range when there are more units than colours; index 5 would
    // take the first colour again.
    static constexpr juce::uint32 colours[] = { 0xff7a2e1f, 0xff2f4f6f, 0xff3d5c2a, 0xff6a5420, 0xff4a2a5e };
    g.fillAll (juce::Colour (colours[index % std::size (colours)]));
}

// The length must be larger than what the drawing encodes to. When padPng reports failure the
// result is empty, which written treats as a refusal.
std::vector<unsigned char> paddedPicture (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                                          std::size_t bytes)
{
    auto png = encodePng (width, height, draw);
    return vandrel::tools::padPng (png, bytes) ? png : std::vector<unsigned char> {};
}

// Completes a snapshot that already has its info, settings and picture. It takes its own copy, so
// callers move theirs in.
std::vector<unsigned char> written (snapshotwriter::Snapshot s, const Voicing& voicing, std::size_t totalBytes)
{
    s.sampleRate = snapshotResponseRate;
    s.input = inputResponse (voicing);
    s.output = outputResponse (voicing);
    s.totalBytes = totalBytes;

    std::vector<unsigned char> bytes;
    std::string problem;
    // The picture is tested first, so a failed one never reaches the writer. The writer's
    // explanation in problem goes no further than here: callers see only an empty result.
    if (s.picture.empty() || ! snapshotwriter::write (s, bytes, problem))
        return {};
    return bytes;
}

// The SnapshotSettings of one embedded unit, as the capture wrote them (its floats in double form).
struct UnitSettings
{
    // Kept as text because the values go into the element exactly as they stand. A value such as
    // 0.08100000023841858 would risk other digits if it were parsed and printed again.
    const char *initialGainPosition, *maxGain, *capFreq, *inputTrimDB, *powerampMax, *powerampBias, *powerampCap,
        *hasPresenceAndDepth, *presFreq, *depthFreq, *presMax, *depthMax;
};

// Same row order as unitVoicings. No row holds its unit's name, so two swapped rows would compile
// and give each unit the other's gain and power stage.
constexpr UnitSettings unitSettings[] = {
    { "0.5", "25", "7000", "-6", "12", "0.08100000023841858", "22", "0", "12000", "200", "6", "6" },                // Benmel
    { "0.5", "23", "8500", "0", "6", "0.1000000014901161", "22", "1", "7000", "220", "6", "7" },                   // Gelex
    { "0.5", "18", "7000", "0", "10", "0.1000000014901161", "22", "1", "6000", "200", "6", "6" },                  // Kunsor
    { "0.4799999892711639", "38", "7000", "0", "16", "0.1150000020861626", "120", "1", "10000", "180", "12", "9" }, // Letmek
    { "0.5", "10", "6000", "0", "22", "0.2000000029802322", "120", "1", "10000", "120", "9", "6" },                // Razel
};
} // namespace

// Both lengths are fixed here, 86240 bytes for the picture and 95079 for the file, so a longer
// text or a richer drawing has to fit within them.
std::vector<unsigned char> makeDefaultSnapshot()
{
    snapshotwriter::Snapshot s;
    s.info = snapshotwriter::elementText ("Info", { { "name", "Siltun" }, { "author", "Brastok" }, { "kind", "Full Rig" },
                                                    { "cat", "High-Gain" } });
    s.settings = snapshotwriter::elementText ("SnapshotSettings", { { "maxGain", "18.0" }, { "capEnabled", "1" },
                                                                    { "capFreq", "15000.0" }, { "tonestackEnabled", "0" },
                                                                    { "hasPoweramp", "0" },
                                                                    { "compensation", "0.5862103700637817" } });
    s.picture = paddedPicture (480, 360, drawDefaultPicture, defaultSnapshotPictureBytes);
    return written (std::move (s), defaultVoicing, defaultSnapshotBytes);
}

std::vector<unsigned char> makeUnitSnapshot (std::size_t index)
{
    const auto& units = RadeRedavuvo2::snapshotUnits;
    // An index past the factory's units or the settings rows gives an empty result instead of
    // reading beyond a table.
    if (index >= std::size (units) || index >= std::size (unitSettings))
        return {};

    const auto& t = unitSettings[index];
    // Every unit gets the same attributes in the same order, some with fixed values. Benmel's row
    // has hasPresenceAndDepth at 0, yet its presence and depth values are written all the same.
    const std::vector<Attribute> settings {
        { "initialGainPosition", t.initialGainPosition }, { "maxGain", t.maxGain }, { "capEnabled", "1" },
        { "capFreq", t.capFreq }, { "tonestackEnabled", "1" }, { "bpos", "0.5" }, { "mpos", "0.5" }, { "tpos", "0.5" },
        { "inputTrimDB", t.inputTrimDB }, { "hasPoweramp", "1" }, { "powerampMax", t.powerampMax },
        { "powerampBias", t.powerampBias }, { "powerampInit", "0.5" }, { "powerampCap", t.powerampCap },
        { "hasPresenceAndDepth", t.hasPresenceAndDepth }, { "presFreq", t.presFreq }, { "depthFreq", t.depthFreq },
        { "presMax", t.presMax }, { "depthMax", t.depthMax },
    };

    snapshotwriter::Snapshot s;
    s.info = snapshotwriter::elementText ("Info", {});
    s.settings = snapshotwriter::elementText ("SnapshotSettings", settings);
    // The draw callback receives only the Graphics, so the lambda carries the index that picks the
    // colour.
    s.picture = paddedPicture (4, 4, [index] (juce::Graphics& g) { drawUnitPicture (g, index); }, unitSnapshotPictureBytes);
    // The file length comes from the factory row, so changing snapshotBytes there changes the file
    // made here.
    return written (std::move (s), unitVoicings[index], (std::size_t) units[index].snapshotBytes);
}

namespace
{
// The twenty captures of the embedded pack: invented amps, each with its own voicing and settings.
struct PackCapture
{
    // Descriptive texts, passed unchanged into the Info element.
    const char *name, *amp, *channel, *cab, *mic, *kind, *cat, *extra;
    double maxGain;
    int sizeAboveSmallest; // the entry is embeddedPackSmallestEntry + this many bytes
};

// A row's position sets its picture hue, voicing, capFreq and powerampMax, so inserting or moving
// a row alters the captures after it. The sizes are tied to the pack's total too: 20 x 95047 plus
// the 394 extra bytes in the last column makes 1901334, which leaves 181 of embeddedPackBytes for
// what the pack adds around its entries.
constexpr PackCapture packCaptures[] = {
    { "Krusvik Clean", "Halvro 50", "Clean", "Orvel 2x12", "Dyn 57", "Full Rig", "Clean", "", 4.0, 0 },
    { "Krusvik Edge", "Halvro 50", "Drive", "Orvel 2x12", "Dyn 57", "Full Rig", "Crunch", "Just past clean.", 9.0, 35 },
    { "Krusvik Crunch", "Tarnek 30", "Lead", "Orvel 2x12", "Ribbon 121", "Full Rig", "Crunch", "", 12.0, 22 },
    { "Krusvik Plexi", "Tarnek 30", "Bright", "Vessa 4x12", "Dyn 57", "Full Rig", "Crunch", "Bright input jumped.", 14.0, 27 },
    { "Krusvik Lead", "Morrant 100", "Lead", "Vessa 4x12", "Dyn 57", "Full Rig", "High-Gain", "", 22.0, 15 },
    { "Krusvik Rhythm", "Morrant 100", "Rhythm", "Vessa 4x12", "Condenser 414", "Full Rig", "High-Gain", "Tight low end.", 20.0, 31 },
    { "Krusvik Head Clean", "Halvro 50", "Clean", "", "", "Amp Head", "Clean", "", 5.0, 18 },
    { "Krusvik Head Drive", "Tarnek 30", "Drive", "", "", "Amp Head", "Crunch", "Pair with a 2x12.", 11.0, 22 },
    { "Krusvik Head Lead", "Morrant 100", "Lead", "", "", "Amp Head", "High-Gain", "", 24.0, 19 },
    { "Krusvik Bass DI", "Grolm 300", "Bass", "", "", "Amp Head", "Bass", "Direct out.", 6.0, 33 },
    { "Krusvik Bass Cab", "Grolm 300", "Bass", "Sledra 8x10", "Dyn 421", "Full Rig", "Bass", "", 7.0, 14 },
    { "Krusvik Chime", "Velmo 15", "Top Boost", "Orvel 1x12", "Ribbon 121", "Full Rig", "Clean", "Class A chime.", 6.5, 25 },
    { "Krusvik Blues", "Velmo 15", "Normal", "Orvel 1x12", "Dyn 57", "Full Rig", "Crunch", "", 8.0, 13 },
    { "Krusvik Scoop", "Drevan 5150", "Red", "Vessa 4x12", "Dyn 57", "Full Rig", "High-Gain", "Mids pulled back.", 26.0, 29 },
    { "Krusvik Djent", "Drevan 5150", "Red", "Vessa 4x12", "Condenser 414", "Full Rig", "High-Gain", "", 28.0, 16 },
    { "Krusvik Fuzz Rig", "Tarnek 30", "Normal", "Orvel 2x12", "Ribbon 121", "Full Rig", "Fuzz", "Fuzz in front.", 16.0, 20 },
    { "Krusvik Jazz", "Halvro 50", "Clean", "Orvel 1x15", "Condenser 87", "Full Rig", "Clean", "", 3.0, 11 },
    { "Krusvik Country", "Velmo 15", "Bright", "Orvel 1x12", "Dyn 57", "Full Rig", "Clean", "Snappy.", 5.5, 24 },
    { "Krusvik Doom", "Grolm 300", "Drive", "Sledra 8x10", "Dyn 421", "Full Rig", "High-Gain", "", 30.0, 17 },
    { "Krusvik Ambient", "Halvro 50", "Clean", "Orvel 2x12", "Condenser 87", "Full Rig", "Clean", "Wide and soft.", 4.5, 3 },
};

// The same for each capture; the entries' different lengths come from sizeAboveSmallest.
constexpr std::size_t packPictureBytes = 85000;

void drawPackPicture (juce::Graphics& g, std::size_t index)
{
    // Spreads the rows evenly round the colour circle: row 5 of 20 gets 0.25. The last row gets
    // 0.95, short of 1, which would repeat the first row's hue.
    const float hue = (float) index / (float) std::size (packCaptures);
    g.fillAll (juce::Colour::fromHSV (hue, 0.35f, 0.18f, 1.0f));
    g.setColour (juce::Colour::fromHSV (hue, 0.55f, 0.55f, 1.0f));
    g.fillRoundedRectangle (juce::Rectangle<float> (30.0f, 30.0f, 420.0f, 130.0f), 8.0f);
    g.setColour (juce::Colour::fromHSV (hue, 0.2f, 0.3f, 1.0f));
    g.fillRoundedRectangle (juce::Rectangle<float> (30.0f, 170.0f, 420.0f, 170.0f), 8.0f);
    g.setColour (juce::Colour (0xff121212));
    for (int i = 0; i < 6; ++i)
        g.fillEllipse (70.0f + 55.0f * (float) i, 110.0f, 24.0f, 24.0f);
}

// The index isn't checked here; makeEmbeddedPack's loop keeps it within packCaptures.
std::vector<unsigned char> makePackSnapshot (std::size_t index)
{
    const auto& c = packCaptures[index];
    const auto step = (double) index;

    snapshotwriter::Snapshot s;
    s.info = snapshotwriter::elementText ("Info", { { "name", c.name }, { "author", "Brastok" }, { "amp", c.amp },
                                                    { "channel", c.channel }, { "cab", c.cab }, { "mic", c.mic },
                                                    { "kind", c.kind }, { "cat", c.cat }, { "extra", c.extra } });
    // Gain comes from the row, while the other two numbers climb with its position: capFreq from
    // 6000 to 15500 and powerampMax from 6 to 25.
    s.settings = snapshotwriter::elementText (
        "SnapshotSettings", { { "maxGain", snapshotwriter::numberText (c.maxGain) }, { "capEnabled", "1" },
                              { "capFreq", snapshotwriter::numberText (6000.0 + 500.0 * step) },
                              { "tonestackEnabled", "1" }, { "hasPoweramp", "1" },
                              { "powerampMax", snapshotwriter::numberText (6.0 + step) } });
    s.picture = paddedPicture (480, 360, [index] (juce::Graphics& g) { drawPackPicture (g, index); }, packPictureBytes);

    // The values follow the order of Voicing's fields, so a field added or moved there must be
    // matched here. Row 10 gets an input high-pass at 90 Hz, a bell of 2.5 dB at 850 Hz, a
    // roll-off at 5200 Hz and a breakUp of 0.4. Adding the index to the seed gives each capture
    // its own noise.
    const Voicing voicing { 0x4B00u + index, 70.0 + 2.0 * step, 600.0 + 25.0 * step, 1.5 + 0.1 * step, 7500.0 + 150.0 * step,
                            70.0 + step, 95.0 + step, 3.0, 420.0 + 10.0 * step, -4.0, 2400.0 + 40.0 * step, 4.0,
                            4800.0 + 40.0 * step, 0.3 + 0.01 * step, 2.5 };
    // Row 1 asks for 95047 + 35 = 95082 bytes, the largest entry.
    return written (std::move (s), voicing, embeddedPackSmallestEntry + (std::size_t) c.sizeAboveSmallest);
}
} // namespace

std::vector<unsigned char> makeEmbeddedPack()
{
    // Stops the build when a row is added or removed without changing the count in the header.
    static_assert (std::size (packCaptures) == embeddedPackEntries);

    std::vector<std::vector<unsigned char>> entries;
    for (std::size_t i = 0; i < std::size (packCaptures); ++i)
    {
        entries.push_back (makePackSnapshot (i));
        // A pack is made whole or not at all: the first capture that fails ends the work.
        if (entries.back().empty())
            return {};
    }

    std::vector<unsigned char> bytes;
    std::string problem;
    // The exact length is checked as well as the writer's answer, so a changed row size or pack
    // name that shifts the total gives no pack until embeddedPackBytes agrees.
    if (! snapshotwriter::writePack (embeddedPackName, entries, bytes, problem) || bytes.size() != embeddedPackBytes)
        return {};
    return bytes;
}
} // namespace vandrel::resources
