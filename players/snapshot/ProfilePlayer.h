#pragma once

#include "dsp/AmpCore.h"
#include "dsp/IRConvolver.h"
#include "dsp/OversampledLambdaProcessor.h"
#include "players/snapshot/SnapshotFormat.h"

#include <atomic>
#include <functional>

namespace ProfilingPlayer
{
// The five control positions of a capture on the panel's 0..10 scale: gain, bass, mid, treble, master.
using InitialControls = std::function<void (float gain, float bass, float mid, float treble, float master)>;

// One snapshot amp chain: input response -> the amp core pair at 1, 2, 4 or 8 times the host rate ->
// output response -> compensation gain. It has no lock: a chain is loaded only while no thread plays it
// (the switcher loads its idle chain, an embedded unit its chain before the first block).
//
// [message thread] construction, loads. [host's prepare thread] prepare. [audio thread] process,
// setOversampling and the control operations of `amp` (setGain, setMaster, the tone positions) and of its
// cores (presence and depth gains).
class ProfilePlayer
{
public:
    ProfilePlayer();

    // Prepares both responses and the oversampler, which prepares the cores at every factor's rate and
    // runs at 1x until its next block fades over to the requested factor.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // [audio thread] One or two channels in place; untouched until a snapshot is loaded. Allocation-free.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // [audio thread] Factor index 0..3 (1, 2, 4, 8), clamped; the change fades inside the next blocks.
    void setOversampling (int factorIndex) noexcept { oversampler.setRequestedFactorIndex (factorIndex); }

    // Reads a snapshot image (the memory reader: every setting, Info and picture) and loads it. The
    // description is replaced when Info is an Info tree, the picture always (its encoded bytes, none when
    // there are none); `flags`, when given, receives capEnabled, tonestackEnabled and hasPoweramp when the settings
    // are a SnapshotSettings tree; onControls, when set, gets the capture's positions. Data that fails the
    // reader's checks leaves the chain not loaded and changes nothing else.
    void loadFromMemory (const void* data, size_t size, DescriptionHolder& description, vandrel::EncodedPicture& picture,
                         const InitialControls& onControls, bool normaliseOutput, bool* flags);

    // Loads what a reader found: compensation, both responses, every setting, the cores' setting-dependent
    // filters and the capture's positions, then reports the positions and marks the chain loaded.
    void load (SnapshotContent& content, const InitialControls& onControls, bool normaliseOutput, bool* flags);

    // The input response without normalisation, the output response normalised when asked; both kept as
    // the source of later rate changes. Empty responses leave the chain's stages silent.
    void setImpulseResponses (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                              int rate, bool normaliseOutput);

    // The settings block both cores read on every sample; written by loads only.
    ModellingDSP::BrastokDSP::AmpCoreSettings settings;
    std::atomic<bool> loaded { false };
    IRConvolver pre, post;
    ModellingDSP::BrastokDSP::AmpCoreStereo amp { &settings };
    ModellingDSP::BrastokDSP::OversampledLambdaProcessor oversampler;
    float compensation = 1.0f; // linear, after the output response

private:
    void refreshCoreFilters() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ProfilePlayer)
};
} // namespace ProfilingPlayer
