/*
 * Swaps one snapshot amp chain for another without a click. Chain 0 plays on the audio thread
 * while loads write chain 1, and a single atomic flag says which side may touch the idle chain. A
 * finished load raises a pending flag; the audio thread then takes the idle chain, fades the old
 * sound out, swaps the pointers at silence, fades the new one in and gives the chain back. A load
 * that arrives meanwhile is parked and retried by a timer. Knob positions and level cross over in
 * atomics.
 */
#include "players/snapshot/ProfilePlayerSwitcher.h"

#include "dsp/LinearRampStep.h"
#include "core/FileReading.h"
#include "dsp/AmpCore.h"

#include <cmath>

namespace ProfilingPlayer
{
// A snapshot read and checked, with where its reader's results go once it is loaded into a chain.
struct ProfilePlayerSwitcher::WaitingLoad
{
    SnapshotContent content;
    InitialControls initialControls;
    bool normaliseOutput = true;
    // When set, the current knob positions replace the capture's own after the load;
    // initialControls still reports the capture's.
    bool atKnobPositions = false;
    bool* features = nullptr;
    // These pointers, like `features`, are written when the load starts, which can be after the
    // load call has returned, so their targets must live until then.
    DescriptionHolder* description = nullptr;
    vandrel::EncodedPicture* picture = nullptr;
};

// [message thread] Polls for the end of the running hand-over while a load waits for it.
class ProfilePlayerSwitcher::WaitTimer : public juce::Timer
{
public:
    explicit WaitTimer (ProfilePlayerSwitcher& s) : switcher (s) {}
    ~WaitTimer() override { stopTimer(); }

    void timerCallback() override
    {
        // A failed start means the audio thread still holds the idle chain, so polling goes on.
        if (! switcher.hasWaitingLoad() || switcher.startWaitingLoad())
            stopTimer();
    }

private:
    ProfilePlayerSwitcher& switcher;
};

ProfilePlayerSwitcher::ProfilePlayerSwitcher()
{
    fade.setCurrentAndTarget (1.0f);
    for (auto& p : players)
        p = std::make_unique<ProfilePlayer>();
    waitTimer = std::make_unique<WaitTimer> (*this);
}

ProfilePlayerSwitcher::~ProfilePlayerSwitcher()
{
    // The timer refers back to this object, so it goes before any other member, whatever their
    // order of declaration.
    waitTimer.reset();
}

void ProfilePlayerSwitcher::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // process advances by this size; zero would keep its loop from ever moving on.
    spec.maximumBlockSize = std::max<juce::uint32> (1, spec.maximumBlockSize);

    // floor (0.2 x fs) with 0.2 as a float: 9600 steps at 48 kHz, 8820 at 44.1 kHz. The fade jumps to its
    // target; a requested hand-over that has not started yet starts at silence (a load may still replace
    // its chain until the first block takes it).
    fade.reset ((int) std::floor ((double) fadeSeconds * spec.sampleRate));

    // A hand-over already running keeps its direction: after the jump it swaps or finishes at the
    // next samples instead of starting over.
    if (fadePending.load (std::memory_order_acquire) && ! handOverRunning)
        fade.setCurrentAndTarget (0.0f);

    for (auto& p : players)
        p->prepare (spec);

    // Index 0, the 1x path, is not written. Both chains share one spec, so chain 0 answers for
    // both.
    for (size_t k = 1; k < latencies.size(); ++k)
        latencies[k] = (int) std::lround (players[0]->oversampler.getEngine ((int) k).getLatencyInSamples());

    dryInput.setSize (2, (int) spec.maximumBlockSize);
    prepared = true;
}

// Lets a load come before the host's prepare, using stand-by rate and block size; a later prepare
// call replaces them in both chains.
void ProfilePlayerSwitcher::prepareIfNeeded()
{
    if (! prepared)
        prepare ({ fileReadSampleRate, (juce::uint32) fileReadBlockSize, 1 });
}

void ProfilePlayerSwitcher::setOversampling (int factorIndex) noexcept
{
    const int index = juce::jlimit (0, ModellingDSP::BrastokDSP::OversampledLambdaProcessor::numFactors - 1, factorIndex);
    oversampling.store (index, std::memory_order_relaxed);
    for (auto& p : players)
        p->setOversampling (index);
}

// Takes panel values, so 7.5 is stored as 0.75; an unknown index is ignored and the value is not
// clamped. The dirty flag is set last with release order, so an audio thread that sees it also
// sees the new position.
void ProfilePlayerSwitcher::setControl (int index, float value) noexcept
{
    std::atomic<float>* const fields[] = { &gain, &bass, &mid, &treble, &master };
    if (index < 0 || index >= (int) std::size (fields))
        return;

    fields[index]->store (value / 10.0f, std::memory_order_relaxed);

    storedGain = gain.load (std::memory_order_relaxed);
    storedBass = bass.load (std::memory_order_relaxed);
    storedMid = mid.load (std::memory_order_relaxed);
    storedTreble = treble.load (std::memory_order_relaxed);
    storedMaster = master.load (std::memory_order_relaxed);
    controlsDirty.store (true, std::memory_order_release);
}

void ProfilePlayerSwitcher::setLevel (float dB) noexcept
{
    levelDb.store (dB, std::memory_order_relaxed);
    // Converted here once, so the audio thread only multiplies.
    levelGain.store (ModellingDSP::BrastokDSP::ampCoreToGain (dB), std::memory_order_relaxed);
}

//==============================================================================
bool ProfilePlayerSwitcher::loadFromFile (bool* features, const juce::File& file, InitialControls initialControls,
                                          bool atKnobPositions)
{
    prepareIfNeeded();

    juce::MemoryBlock bytes;
    // A failed read returns before the chains or a waiting load are touched.
    if (vandrel::readFileBytes (file, maxFileBytes, bytes) != vandrel::ReadStatus::ok)
        return false;

    WaitingLoad load;
    load.initialControls = std::move (initialControls);
    load.features = features;
    load.atKnobPositions = atKnobPositions;
    return loadOrWait (readSnapshot (bytes.getData(), bytes.getSize(), SnapshotSource::file), std::move (load));
}

bool ProfilePlayerSwitcher::loadFromMemory (const void* data, size_t size, DescriptionHolder& description,
                                            vandrel::EncodedPicture& picture, InitialControls initialControls,
                                            bool normaliseOutput, bool* features)
{
    prepareIfNeeded();

    WaitingLoad load;
    load.initialControls = std::move (initialControls);
    load.normaliseOutput = normaliseOutput;
    load.features = features;
    load.description = &description;
    load.picture = &picture;
    return loadOrWait (readSnapshot (data, size, SnapshotSource::memory), std::move (load));
}

// True means the snapshot was accepted, not that it plays already: it may only be parked. Rejected
// content leaves an earlier waiting load in place.
bool ProfilePlayerSwitcher::loadOrWait (std::optional<SnapshotContent> content, WaitingLoad&& load)
{
    if (! content.has_value())
        return false;

    auto pending = std::make_unique<WaitingLoad> (std::move (load));
    pending->content = std::move (*content);

    // While a hand-over runs the audio thread may swap the chains at any sample: the idle chain is only
    // written once it has ended.
    if (! takeIdleChain())
    {
        // Only the newest load is kept; one parked earlier is dropped without ever reaching a
        // chain.
        waiting = std::move (pending);
        if (! waitTimer->isTimerRunning())
            waitTimer->startTimer (10);
        return true;
    }

    // An older parked load must go, or the timer would later put it over this newer one.
    waiting.reset();
    loadIntoIdleChain (*pending);
    requestHandOver();
    // Released only after the load is complete: an earlier request may still be pending, and the
    // audio thread could otherwise take a half-written chain.
    releaseIdleChain();
    return true;
}

bool ProfilePlayerSwitcher::startWaitingLoad()
{
    // The null test comes first because takeIdleChain has a side effect: with nothing to load, the
    // chain would be taken and never given back.
    if (waiting == nullptr || ! takeIdleChain())
        return false;

    const auto load = std::move (waiting);
    loadIntoIdleChain (*load);
    requestHandOver();
    releaseIdleChain();
    return true;
}

// Whoever turns the flag from false to true owns players[1] until the release. It never waits, so
// the audio thread can call it too.
bool ProfilePlayerSwitcher::takeIdleChain() noexcept
{
    bool free = false;
    return idleChainTaken.compare_exchange_strong (free, true, std::memory_order_acq_rel);
}

void ProfilePlayerSwitcher::loadIntoIdleChain (WaitingLoad& load)
{
    if (load.description != nullptr && load.content.header.description.has_value())
        *load.description = *load.content.header.description;
    if (load.picture != nullptr)
        *load.picture = std::move (load.content.picture);

    players[1]->load (load.content, load.initialControls, load.normaliseOutput, load.features);

    // Must follow load, which sets the capture's own positions.
    if (load.atKnobPositions)
        applyPositions (*players[1]);
}

void ProfilePlayerSwitcher::requestHandOver() noexcept
{
    // State 0 is nothing loaded, 1 a first snapshot not yet swapped in, 2 a snapshot chain in
    // place. Only 0 moves to 1 here, so a later load leaves 2 alone. The state is set before the
    // pending flag, so whoever sees the flag sees the state.
    int nothingLoaded = 0;
    state.compare_exchange_strong (nothingLoaded, 1, std::memory_order_acq_rel);
    fadePending.store (true, std::memory_order_release);
}

//==============================================================================
void ProfilePlayerSwitcher::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto block = context.getOutputBlock();
    if (block.getNumChannels() > 2)
        block = block.getSubsetChannelBlock (0, 2);

    // Blocks longer than the prepared maximum run in pieces: the input copy holds that many samples.
    const size_t total = block.getNumSamples();
    const size_t chunk = (size_t) spec.maximumBlockSize;

    // With a maximum of 512, a block of 1200 runs as 512, 512 and 176.
    for (size_t start = 0; start < total; start += chunk)
        processChunk (block.getSubBlock (start, std::min (chunk, total - start)));
}

void ProfilePlayerSwitcher::applyControls (ProfilePlayer& chain) noexcept
{
    // The flag is cleared before the positions are read, so a change made during the read raises
    // it again for the next block.
    if (controlsDirty.exchange (false, std::memory_order_acq_rel))
        applyPositions (chain);
}

// Runs on the audio thread for the playing chain and on the message thread for the idle one; the
// caller must own the chain it passes.
void ProfilePlayerSwitcher::applyPositions (ProfilePlayer& chain) noexcept
{
    chain.amp.setGain (gain.load (std::memory_order_relaxed));
    chain.amp.bass = bass.load (std::memory_order_relaxed);
    chain.amp.mid = mid.load (std::memory_order_relaxed);
    chain.amp.treble = treble.load (std::memory_order_relaxed);
    chain.amp.setMaster (master.load (std::memory_order_relaxed));
}

void ProfilePlayerSwitcher::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    if (! prepared || state.load (std::memory_order_acquire) == 0)
    {
        block.clear();
        return;
    }

    // takeIdleChain stands last so the chain is taken only when a fade will start. If a load holds
    // it, the old chain plays on and the next chunk tries again.
    if (! handOverRunning && fadePending.load (std::memory_order_acquire) && takeIdleChain())
    {
        handOverRunning = true;
        fade.setTarget (0.0f);
    }

    // The first snapshot's chain is being replaced by a load: nothing to play yet.
    if (! handOverRunning && state.load (std::memory_order_acquire) == 1)
    {
        block.clear();
        return;
    }

    const size_t numSamples = block.getNumSamples();
    const size_t numChannels = block.getNumChannels();

    // Saved before chain 0 overwrites the block in place; the new chain needs the unprocessed
    // input from the swap onwards.
    if (handOverRunning)
        for (size_t c = 0; c < numChannels; ++c)
            dryInput.copyFrom ((int) c, 0, block.getChannelPointer (c), (int) numSamples);

    players[0]->process (juce::dsp::ProcessContextReplacing<float> (block));

    if (! handOverRunning)
    {
        // Knob positions reach the chain that plays between hand-overs, from the next block.
        applyControls (*players[0]);
    }
    else
    {
        // Before the first swap chain 0 never held a snapshot: silence, not the dry input.
        bool silentUntilSwap = state.load (std::memory_order_relaxed) == 1;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const float v = fade.next();

            for (size_t c = 0; c < numChannels; ++c)
                block.getChannelPointer (c)[i] *= silentUntilSwap ? 0.0f : v;

            // The target test tells the end of the fade-out from the fade-in; once the target is 1
            // this branch cannot run again in the same hand-over.
            if (v == 0.0f && fade.getTarget() == 0.0f)
            {
                std::swap (players[0], players[1]);
                const int index = oversampling.load (std::memory_order_relaxed);
                for (auto& p : players)
                    p->setOversampling (index);
                state.store (2, std::memory_order_release);
                silentUntilSwap = false;
                fade.setTarget (1.0f);

                // The rest of the block is the new chain's, from the input it would have had.
                auto rest = block.getSubBlock (i, numSamples - i);
                // With a swap at sample 100 of 512, samples 0 to 99 keep the faded old sound and
                // the other 412 are refilled and played by the new chain. Later turns of the loop
                // scale them by the rising fade.
                for (size_t c = 0; c < numChannels; ++c)
                    juce::FloatVectorOperations::copy (rest.getChannelPointer (c), dryInput.getReadPointer ((int) c, (int) i),
                                                       (int) rest.getNumSamples());
                players[0]->process (juce::dsp::ProcessContextReplacing<float> (rest));

                // This sample was scaled before the refill, so its silence has to be restored by
                // hand.
                for (size_t c = 0; c < numChannels; ++c)
                    rest.getChannelPointer (c)[0] = 0.0f;
            }
            else if (v == 1.0f && fade.getTarget() == 1.0f)
            {
                handOverRunning = false;
                // Cleared before the release: the other way round, a load could take the chain and
                // raise the flag in between, and its request would be wiped out.
                fadePending.store (false, std::memory_order_release);
                releaseIdleChain();
                // The fade is at full gain, so the remaining samples need no scaling.
                break;
            }
        }
    }

    // Applied after the fade, so one level covers both chains.
    block.multiplyBy (levelGain.load (std::memory_order_relaxed));
}
} // namespace ProfilingPlayer
