/*
 * Runs the Nisrel Metal and Nisrel Funk amps through one channel class, steered by a constant data
 * record. Audio is changed in place: input filters, pre-core filters, cores, tone stack, post
 * filters, master gain, then an optional limiter. Metal copies the signal after the input filters
 * and adds it back behind the cores, while Funk puts its gain knob in front of them. The channel
 * must be prepared before it processes, as that sizes the dry copy and sets up the filters and
 * limiter. The tables at the end supply each amp's filters, levels and names.
 */
#include "gear/amps/core_based/Nisrel.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"

#include <cmath>

namespace CoreBased
{
using namespace ModellingDSP::BrastokDSP;

// The channel keeps a reference to channelData rather than a copy, so the record must outlive it;
// the units pass namespace-scope constants.
NisrelChannel::NisrelChannel (const NisrelChannelData& channelData)
    : LambdaChannel (channelData.core),
      data (channelData),
      inputList (biquadList (data.input)),
      preCoreList (biquadList (data.preCore)),
      postList (biquadList (data.post)),
      bandRange (Taper { 0.0f, 1.5f, 0.63093f }.toRange())
{
    // The three-band split: treble above a 649 Hz high-pass, bass below a 280 Hz low-pass, mid between.
    toneStack.setParameter (ToneStackParam::trebleFrequency, 649.0f);
    toneStack.setParameter (ToneStackParam::lowFrequency, 280.0f);
    toneStack.setParameter (ToneStackParam::threeBand, 1.0f);
    toneStack.setParameter (ToneStackParam::noSkew, 1.0f);

    // Takes the same route as a knob move, so the sound matches the knobs from the start. At 5 a
    // driving channel gets p = 0.5, s = 0.75 and 48 x 0.75 - 24 = 12 dB, an inputGain of about
    // 3.98. The limiter is left out and stays off, like its parameter's default of 0.
    for (const char* id : { "gain", "bass", "mid", "treble", "master" })
        parameterChanged (id, 5.0f);
}

void NisrelChannel::parameterChanged (const juce::String& id, float value)
{
    // Holds each knob to 0..1 before its curve, so 12 acts like 10. "limiter" ignores p and
    // compares the raw value with exactly 1.
    const float p = juce::jlimit (0.0f, 1.0f, value / 10.0f);

    if (id == "gain")
    {
        // A channel that does not drive its input leaves inputGain at 1 and hands the knob to the
        // cores without the dB curve below.
        if (! data.gainDrivesInput)
        {
            cores.setGain (p);
            return;
        }
        // -24 dB at 0, +12 dB at 5, +24 dB at 10: steep below the middle, flat above it.
        const float s = p < 0.5f ? 1.5f * p : 0.5f * p + 0.5f;
        // Both halves of the curve give s = 0.75 at knob 5, so nothing jumps there. Knob 2.5 gives
        // s = 0.375, hence -6 dB and a factor of about 0.5.
        inputGain = std::pow (10.0f, (48.0f * s - 24.0f) / 20.0f);
    }
    else if (id == "bass")
        toneStack.setParameter (ToneStackParam::bass, bandRange.convertFrom0to1 (p));
    else if (id == "mid")
        toneStack.setParameter (ToneStackParam::mid, bandRange.convertFrom0to1 (p));
    else if (id == "treble")
        toneStack.setParameter (ToneStackParam::treble, bandRange.convertFrom0to1 (p));
    else if (id == "master")
        master.setGainLinear (p > 0.5f ? 3.0f * p - 1.0f : p); // 0.5 at knob 5, 2 at knob 10
    else if (id == "limiter")
        limiterOn = value == 1.0f;
}

void NisrelChannel::prepare (double sampleRate, int maximumBlockSize)
{
    // This overload is told no channel count and assumes stereo. The length is raised to 1 before
    // the cast, which would turn a negative number into a huge one.
    prepare ({ sampleRate, (juce::uint32) std::max (1, maximumBlockSize), 2 });
}

void NisrelChannel::prepare (const juce::dsp::ProcessSpec& spec)
{
    // At least 1, because process steps by this length and reads 0 as never prepared.
    preparedLength = (int) std::max (1u, spec.maximumBlockSize);
    preparedChannels = (int) std::max (1u, spec.numChannels);

    prepareCores (spec.sampleRate, preparedLength);
    toneStack.prepare ((float) spec.sampleRate);
    for (auto* list : { &inputList, &preCoreList, &postList })
        prepareBiquadList (*list, (float) spec.sampleRate);

    // The last argument lets a smaller request reuse the memory already held. Without mixing the
    // buffer keeps zero channels.
    if (data.mixesDry)
        dry.setSize (preparedChannels, preparedLength, false, false, true);

    // Rebuilt from the raised values, so the limiter and master are set up for the same sizes as
    // the dry buffer.
    const juce::dsp::ProcessSpec prepared { spec.sampleRate, (juce::uint32) preparedLength, (juce::uint32) preparedChannels };
    limiter.prepare (prepared);
    limiter.setThreshold (-3.0f);  // dB
    limiter.setRelease (500.0f);   // ms
    // Preparing puts the gain straight at its target, so playback starts at the set level; later
    // moves glide, over 960 samples at 48 kHz.
    master.prepare (prepared);
    master.setRampDurationSeconds (0.02);
}

void NisrelChannel::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (preparedLength == 0)
        return; // never prepared: no dry buffer and no limiter state yet

    const auto& block = context.getOutputBlock();
    const size_t total = block.getNumSamples();
    const auto chunkLength = (size_t) preparedLength;

    // Longer blocks are cut up because the dry buffer holds only preparedLength samples: 1200
    // samples at 512 run as 512, 512 and 176. An empty block runs no chunk.
    for (size_t start = 0; start < total; start += chunkLength)
        processChunk (block.getSubBlock (start, std::min (chunkLength, total - start)));
}

void NisrelChannel::processChunk (const juce::dsp::AudioBlock<float>& chunk) noexcept
{
    // Copies the view, not the samples: the context needs a non-const block, and writes through it
    // still land in the caller's audio.
    auto block = chunk;
    const juce::dsp::ProcessContextReplacing<float> context (block);
    const int length = (int) block.getNumSamples();
    // Bounded by both sides, so a block with more channels than were prepared does not reach past
    // the dry buffer; the extra channels get no dry signal.
    const size_t dryChannels = std::min (block.getNumChannels(), (size_t) dry.getNumChannels());

    processBiquadList (inputList, context);

    if (data.mixesDry)
        for (size_t ch = 0; ch < dryChannels; ++ch)
            juce::FloatVectorOperations::copy (dry.getWritePointer ((int) ch), block.getChannelPointer (ch), length);

    processBiquadList (preCoreList, context);

    // Sits ahead of the cores, so the knob changes the level they are fed. At knob 5 the factor is
    // 3.98 x 0.003, about 0.012.
    if (data.gainDrivesInput)
        block.multiplyBy (inputGain * 0.003f);

    processCores (context);

    if (data.mixesDry)
    {
        // Has to come before the add: only the core's output is turned down, and the dry copy
        // joins at full level.
        block.multiplyBy (0.03f);
        for (size_t ch = 0; ch < dryChannels; ++ch)
            juce::FloatVectorOperations::add (block.getChannelPointer (ch), dry.getReadPointer ((int) ch), length);
    }

    toneStack.process (block);
    processBiquadList (postList, context);
    master.process (context);

    if (limiterOn)
    {
        // The limiter keeps state for the prepared channels only.
        auto limited = block.getSubsetChannelBlock (0, std::min (block.getNumChannels(), (size_t) preparedChannels));
        if (limited.getNumChannels() > 0)
            limiter.process (juce::dsp::ProcessContextReplacing<float> (limited));
        // Covers the whole block, including channels the limiter skipped, so the switch changes
        // the level of every channel by the same half.
        block.multiplyBy (0.5f);
    }

    // Metal keeps the default of 1 and skips this. Funk's 0.5 follows the limiter's half, so a
    // peak of 1 leaving the limiter ends at 0.25.
    if (data.outputLevel != 1.0f)
        block.multiplyBy (data.outputLevel);
}

//==============================================================================
NisrelUnit::NisrelUnit (const Amps::AmpModel& model, const NisrelChannelData& data)
    : AmpUnit (model, [&]
               {
                   // Filled by push_back inside a lambda, since a unique_ptr cannot be copied out
                   // of an initialiser list.
                   Channels list;
                   list.push_back (std::make_unique<NisrelChannel> (data));
                   return list;
               }())
{
}

void NisrelUnit::prepareChannels (const juce::dsp::ProcessSpec& spec)
{
    // Hands over the whole spec, so the real channel count is used instead of the other overload's
    // fixed two. The cast throws std::bad_cast if the first channel is of another type.
    dynamic_cast<NisrelChannel&> (*channels.front()).prepare (spec);
}

NisrelMetalProcessor::NisrelMetalProcessor() : NisrelUnit (nisrel::nisrelMetal, nisrel::metal) {}
NisrelFunkProcessor::NisrelFunkProcessor() : NisrelUnit (nisrel::nisrelFunk, nisrel::funk) {}

//==============================================================================
namespace nisrel
{
    namespace
    {
        using GearTexts::knobRow;
        using GearTexts::switchRow;

        constexpr GearTexts::ParameterRow parameters[] = {
            switchRow ("channel", 1.0f), switchRow ("power", 1.0f),
            knobRow ("gain"), knobRow ("bass"), knobRow ("mid"), knobRow ("treble"), knobRow ("master"),
            switchRow ("limiter", 0.0f),
        };

        // Shared by both amps. In Metal the dry copy is taken right after these bands, so a change
        // here also colours the part that bypasses the cores.
        constexpr BiquadBand inputBands[] = { { 4, 555.4, 0.7, 0.0 }, { 0, 13044.725, 0.9, 0.0 } };

        constexpr BiquadBand metalPreCore[] = { { 3, 6042.51, 0.53, 0.0 }, { 6, 31.82, 0.58, -10.91 }, { 0, 4200.56, 0.9, 0.0 } };
        constexpr BiquadBand metalPost[] = { { 6, 106.466, 0.953007, 19.9384 },
                                             { 6, 3267.184, 0.292978, 7.7726 },
                                             { 6, 399.177, 0.929289, -11.4344 },
                                             { 7, 24.705, 0.495763, -20.2104 },
                                             { 0, 11253.709, 0.7, 0.0 } };

        constexpr BiquadBand funkPreCore[] = { { 3, 842.51, 0.53, 0.0 }, { 0, 8200.56, 0.9, 0.0 } };
        // Matches metalPost except that the 24.705 band is absent and the 399.177 band has -2.4344
        // instead of -11.4344.
        constexpr BiquadBand funkPost[] = { { 6, 106.466, 0.953007, 19.9384 },
                                            { 6, 3267.184, 0.292978, 7.7726 },
                                            { 6, 399.177, 0.929289, -2.4344 },
                                            { 0, 11253.709, 0.7, 0.0 } };

        constexpr Amps::AmpModel model (const char* name, const char* displayName, const char* packName, GearLayouts::Lookup layouts)
        {
            return { .unit = { .catalogueName = name, .displayName = displayName, .packName = packName, .parameters = parameters,
                               .layouts = layouts },
                     .choice = Amps::ChannelChoice::single };
        }
    } // namespace

    // The extern declaration in the header gives this constexpr object external linkage.
    // gainDrivesInput stays false, so "gain" goes to cores.setGain.
    constexpr NisrelChannelData metal {
        .input = inputBands,
        .preCore = metalPreCore,
        .post = metalPost,
        .mixesDry = true,
        .core = { { .maxGain = 12.0f, .capEnabled = false, .capFreq = 2935.0f, .inputTrimDB = 0.0f } },
    };

    // mixesDry stays false, so only what has passed the cores is heard.
    constexpr NisrelChannelData funk {
        .input = inputBands,
        .preCore = funkPreCore,
        .post = funkPost,
        .gainDrivesInput = true,
        .outputLevel = 0.5f,
        .core = { { .maxGain = 0.0f, .capEnabled = false, .capFreq = 2935.0f, .inputTrimDB = -12.0f },
                  { .gridAmount = 0.0f, .biasPoint = 0.0f } },
    };

    constexpr Amps::AmpModel nisrelMetal = model ("NisrelMetal", "Nisrel Metal", "NISREL METAL", &CoreBasedLayouts::texts);
    constexpr Amps::AmpModel nisrelFunk = model ("NisrelFunk", "Nisrel Funk", "NISREL FUNK", &CoreBasedLayouts::texts);
} // namespace nisrel
} // namespace CoreBased
