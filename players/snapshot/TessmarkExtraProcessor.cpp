/*
 * Runs an amp unit from a stored snapshot: the name in a request selects one of five models, whose
 * embedded file is loaded into the player at construction. The level trim and the output filter's
 * single band come from the same unit info and stay fixed afterwards. Knob changes write straight
 * into the loaded player's amp fields. prepare sets the block limit that process uses to cut up
 * its input, so it has to run before audio does.
 */
#include "players/snapshot/TessmarkExtraProcessor.h"

#include "dsp/Filter.h"
#include "players/snapshot/SnapshotLayouts.h"
#include "resources/EmbeddedFiles.h"
#include "resources/SnapshotFiles.h"

#include <cmath>

namespace
{
// All five models share this table. The ids are the strings that parameterChanged compares
// against, so a renamed row needs the same change there.
constexpr GearTexts::ParameterRow parameterRows[] = {
    GearTexts::switchRow ("power", 1.0f), GearTexts::knobRow ("gain"), GearTexts::knobRow ("presence"),
    GearTexts::knobRow ("depth"),         GearTexts::knobRow ("master"), GearTexts::knobRow ("bass"),
    GearTexts::knobRow ("mid"),           GearTexts::knobRow ("treble"), GearTexts::knobRow ("tone"),
};

// Catalogue name (the key of its layout) and display name are the model's name; the pack name is it in capitals.
constexpr GearModel unitModels[] = {
    { "Benmel", "Benmel", "BENMEL", true, parameterRows, &SnapshotLayouts::texts },
    { "Gelex", "Gelex", "GELEX", true, parameterRows, &SnapshotLayouts::texts },
    { "Kunsor", "Kunsor", "KUNSOR", true, parameterRows, &SnapshotLayouts::texts },
    { "Letmek", "Letmek", "LETMEK", true, parameterRows, &SnapshotLayouts::texts },
    { "Razel", "Razel", "RAZEL", true, parameterRows, &SnapshotLayouts::texts },
};

// A presence or depth knob position p (0..1) as the band's gain: 2p below the middle, up to +maxDb at 1.
float bandGain (float p, float maxDb) noexcept
{
    // With maxDb 6, p 0.75 gives 2 * 0.25 * 6 = 3 dB and p 0.25 gives a plain factor of 0.5. Both
    // halves meet at unity gain at p 0.5, and p 0 gives a gain of zero.
    return p >= 0.5f ? ModellingDSP::BrastokDSP::ampCoreToGain (2.0f * (p - 0.5f) * maxDb) : 2.0f * p;
}
} // namespace

TessmarkExtraProcessor::TessmarkExtraProcessor (const GearModel& unitModel, const RadeRedavuvo2::SnapshotUnitInfo& info,
                                                const void* snapshot, size_t snapshotSize)
    : ModelledGearUnit (unitModel),
      levelTrim (ModellingDSP::BrastokDSP::ampCoreToGain (info.trimDb)),
      eq (juce::Array<float> { info.band.type, info.band.frequency, info.band.q, info.band.gainDb, info.band.enabled })
{
    // The output response plays as stored; the description and picture are not shown anywhere.
    ProfilingPlayer::DescriptionHolder description;
    vandrel::EncodedPicture picture;
    player.loadFromMemory (snapshot, snapshotSize, description, picture, {}, false, nullptr);
}

TessmarkExtraProcessor::~TessmarkExtraProcessor() = default;

std::span<const GearModel> TessmarkExtraProcessor::models()
{
    return unitModels;
}

std::unique_ptr<GearProcessor> TessmarkExtraProcessor::create (const RadeRedavuvo2::GearRequest& request)
{
    if (request.snapshot == nullptr)
        return nullptr;

    for (const auto& model : unitModels)
    {
        // The match is exact, case included; a name outside the table ends in the null return
        // below the loop.
        if (juce::String (model.catalogueName) != request.snapshot->name)
            continue;

        const auto* file = vandrel::resources::findEmbeddedFile (juce::String (model.catalogueName)
                                                                 + vandrel::resources::unitSnapshotExtension);
        if (file == nullptr)
            return nullptr;
        return std::make_unique<TessmarkExtraProcessor> (model, *request.snapshot, file->data, file->size);
    }
    return nullptr;
}

void TessmarkExtraProcessor::parameterChanged (const juce::String& id, float value)
{
    // A power change ends here, so the switch's value is not scaled like a knob position.
    if (setPowerFrom (id, value))
        return;

    const float p = value / 10.0f;
    auto& amp = player.amp;

    if (id == "gain")
        amp.setGain (p);
    else if (id == "master")
        amp.setMaster (p);
    else if (id == "bass")
        amp.bass = p;
    else if (id == "mid")
        amp.mid = p;
    else if (id == "treble")
        amp.treble = p;
    else if (id == "presence")
        amp.left.presenceGain = amp.right.presenceGain = bandGain (p, player.settings.presMax);
    else if (id == "depth")
        amp.left.depthGain = amp.right.depthGain = bandGain (p, player.settings.depthMax);
}

void TessmarkExtraProcessor::prepare (juce::dsp::ProcessSpec spec)
{
    // At least 1, because process advances by maxBlock and a step of zero would never end its
    // loop.
    maxBlock = std::max<juce::uint32> (1, spec.maximumBlockSize);
    spec.maximumBlockSize = maxBlock;

    for (auto* list : { &eq.left, &eq.right })
        for (auto* filter : *list)
            filter->reset();
    eq.prepare ((float) spec.sampleRate);
    player.prepare (spec);
}

void TessmarkExtraProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! isPowered())
        return;

    auto block = context.getOutputBlock();
    // Channels past the second are left as they came in.
    if (block.getNumChannels() > 2)
        block = block.getSubsetChannelBlock (0, 2);

    // With maxBlock 512, a block of 1200 samples runs as pieces of 512, 512 and 176.
    for (size_t start = 0; start < block.getNumSamples(); start += maxBlock)
    {
        auto piece = block.getSubBlock (start, std::min<size_t> (maxBlock, block.getNumSamples() - start));
        player.process (juce::dsp::ProcessContextReplacing<float> (piece));
        // The chain has replaced the samples in place, so the trim scales its output before the
        // filter sees it.
        piece.multiplyBy (levelTrim);
        eq.process (piece);
    }
}

int TessmarkExtraProcessor::getLatencySamples()
{
    // Only the oversampler's delay is counted, rounded to the nearest whole sample.
    return (int) std::lround (player.oversampler.getLatencyInSamples());
}
