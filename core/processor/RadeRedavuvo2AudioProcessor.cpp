/*
 * Passes the host's audio through in place: input samples stay in the shared buffer untouched, and
 * no state is kept between blocks.
 */
#include "core/processor/RadeRedavuvo2AudioProcessor.h"

RadeRedavuvo2AudioProcessor::RadeRedavuvo2AudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

RadeRedavuvo2AudioProcessor::~RadeRedavuvo2AudioProcessor() = default;

void RadeRedavuvo2AudioProcessor::prepareToPlay (double, int) {}

// With mono in and stereo out the loop runs once, clearing channel 1; with equal counts it doesn't
// run.
void RadeRedavuvo2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Outputs without a matching input carry silence.
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

bool RadeRedavuvo2AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled main bus gives an empty set, which fails both checks below.
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    if (in != juce::AudioChannelSet::mono() && in != juce::AudioChannelSet::stereo())
        return false;
    // Leaves mono to mono, mono to stereo and stereo to stereo, so no block needs a downmix.
    return ! (in == juce::AudioChannelSet::stereo() && out == juce::AudioChannelSet::mono());
}
