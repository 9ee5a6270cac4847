#include "players/snapshot/ProfilePlayer.h"
#include "core/OnDemandPool.h"
#include "dsp/OnePoleSectionStep.h"

namespace ProfilingPlayer
{
ProfilePlayer::ProfilePlayer()
{
    pre.normalise = true;
    post.normalise = true;

    oversampler.setProcessFunction ([this] (const juce::dsp::ProcessContextReplacing<float>& context) {
        // Copies the tone positions into both cores, then channel 0 through the left core and channel 1,
        // when there is one, through the right.
        amp.process (context.getOutputBlock());
    });
    oversampler.setPrepareFunction ([this] (const juce::dsp::ProcessSpec& spec) { amp.prepare ((float) spec.sampleRate); });
}

void ProfilePlayer::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The two responses are converted and built independently (a conversion's filter design takes
    // milliseconds): the input response beside, the output response and the cores here.
    vandrel::runSideBySide ([&]
    {
        oversampler.prepare (spec);
        post.prepare (spec);
    }, [&] { pre.prepare (spec); });
}

void ProfilePlayer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! loaded.load (std::memory_order_acquire))
        return;

    pre.process (context);
    oversampler.process (context);
    post.process (context);
    context.getOutputBlock().multiplyBy (compensation);
}

void ProfilePlayer::loadFromMemory (const void* data, size_t size, DescriptionHolder& description, vandrel::EncodedPicture& picture,
                                    const InitialControls& onControls, bool normaliseOutput, bool* flags)
{
    loaded = false;

    auto content = readSnapshot (data, size, SnapshotSource::memory);
    if (! content.has_value())
        return;

    if (content->header.description.has_value())
        description = *content->header.description;
    picture = content->picture;

    load (*content, onControls, normaliseOutput, flags);
}

void ProfilePlayer::load (SnapshotContent& content, const InitialControls& onControls, bool normaliseOutput, bool* flags)
{
    loaded = false;

    const auto& s = content.header.settings;
    compensation = s.compensation;
    setImpulseResponses (content.input, content.output, content.sampleRate, normaliseOutput);
    settings = s;
    refreshCoreFilters();

    amp.setGain (s.initialGainPosition);
    amp.bass = s.bpos;
    amp.mid = s.mpos;
    amp.treble = s.tpos;
    amp.setMaster (s.powerampInit);

    if (flags != nullptr && content.header.hasSettings)
        std::copy (content.header.features.begin(), content.header.features.end(), flags);

    if (onControls)
        onControls (s.initialGainPosition * 10.0f, s.bpos * 10.0f, s.mpos * 10.0f, s.tpos * 10.0f, s.powerampInit * 10.0f);

    loaded.store (true, std::memory_order_release);
}

void ProfilePlayer::setImpulseResponses (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                                         int rate, bool normaliseOutput)
{
    pre.normalise = false;
    post.normalise = normaliseOutput;

    for (auto [stage, response] : { std::pair { &pre, &input }, { &post, &output } })
    {
        // The stage is idle: the new response is built at once, with no crossfade from the old one.
        stage->unload();
        juce::AudioBuffer<float> copy (*response);
        stage->setAndStoreImpulseResponse (copy, (double) rate);
    }
}

void ProfilePlayer::refreshCoreFilters() noexcept
{
    // The cores run at the oversampled rate they were last prepared for; the one-pole sections take their
    // corners from the new settings as prepare would.
    for (auto* core : { &amp.left, &amp.right })
    {
        core->applyCapSettings(); // second input filter off, bright-cap switch and corner
        core->powerampCap = settings.powerampCap;
        core->masterOnePole.setup (core->powerampCap, core->sampleRate);
        core->presenceOnePole.setup (settings.presFreq, core->sampleRate);
        core->depthOnePole.setup (settings.depthFreq, core->sampleRate);
    }
}
} // namespace ProfilingPlayer
