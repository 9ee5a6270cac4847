/*
 * Runs the first two channels through separate equalisers at the host rate, then passes the
 * oversampled block to the shapers. The voicing is applied once, in the constructor, and the two
 * stages are prepared separately, each from its own spec.
 */
#include "gear/mixing/EqualiserUnit.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/BarlumBand.h"
#include "gear/mixing/Kadun.h"
#include "gear/mixing/Krastis.h"
#include "gear/mixing/Livrix.h"

namespace Mixing
{
template <typename Equaliser>
EqualiserUnit<Equaliser>::EqualiserUnit (const MixingUnitData& unitData, std::span<const NamedSetting> voicing)
    : MixingUnit (unitData)
{
    for (const auto& setting : voicing)
        shapers.setParameter (setting.name, setting.value);
}

template <typename Equaliser>
void EqualiserUnit<Equaliser>::prepareHostRate (const juce::dsp::ProcessSpec& spec)
{
    for (auto& eq : equalisers)
        eq.prepare ((float) spec.sampleRate);
}

template <typename Equaliser>
void EqualiserUnit<Equaliser>::processHostRate (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = std::min<size_t> (block.getNumChannels(), 2);
    for (size_t ch = 0; ch < channels; ++ch)
    {
        auto* samples = block.getChannelPointer (ch);
        // Each channel keeps its own equaliser, so filter history never mixes between left and
        // right.
        auto& eq = equalisers[ch];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = eq.processSample (samples[i]);
    }
}

template <typename Equaliser>
void EqualiserUnit<Equaliser>::prepareOversampled (const juce::dsp::ProcessSpec& spec)
{
    // This rate comes from the oversampled spec, not the one the equalisers were given.
    shapers.prepare (spec.sampleRate);
}

template <typename Equaliser>
void EqualiserUnit<Equaliser>::processOversampled (const juce::dsp::AudioBlock<float>& block) noexcept
{
    shapers.process (block);
}

// The member definitions live in this source, so a new Equaliser type needs its own line here or
// its unit will not link.
template class EqualiserUnit<ModellingDSP::BrastokDSP::BarlumEqualiser>;
template class EqualiserUnit<Kadun::Equaliser>;
template class EqualiserUnit<LivrixEqualiser>;
template class EqualiserUnit<KrastisEQChannel>;
} // namespace Mixing
