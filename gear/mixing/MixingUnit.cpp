/*
 * Runs a mixing unit's audio and parameters around hooks that the units fill in. process cuts a
 * block into pieces no longer than the prepared size, and processPiece takes each through the
 * input meter, the host-rate hook, the oversampler, a last hook, the output meter and the output
 * gain. parameterChanged keeps power, output level and oversampling for itself and hands other ids
 * to the unit. prepare has to come before audio, since the meters, the ramp and the oversampler
 * take their rate from it.
 */
#include "gear/mixing/MixingUnit.h"

#include "dsp/BlockRamps.h"
#include "dsp/Compressors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace Mixing
{
// Members are built in the order the class declares them, so parameterXml has to be declared ahead
// of dirtManager, which reads it.
MixingUnit::MixingUnit (const MixingUnitData& unitData)
    : data (unitData),
      layoutText (unitData.layouts != nullptr ? unitData.layouts().find (unitData.catalogueName) : juce::String()),
      parameterXml (GearTexts::writeParameterList (unitData.parameters)),
      dirtManager (*this, unitData.catalogueName, parameterXml)
{
    jassert (data.menu != MixingMenu::oversampling || data.largestStageCount >= 0);

    attachParameterListeners (dirtManager);
    outputGain.setCurrentAndTarget (1.0f);

    // A negative stage count means no oversampler, and the code below tests for that. The
    // callbacks hold this, so the unit must stay at its address.
    if (data.largestStageCount >= 0)
    {
        oversampler.emplace (data.largestStageCount);
        oversampler->prepareCallback = [this] (const juce::dsp::ProcessSpec& spec) { prepareOversampled (spec); };
        oversampler->processCallback = [this] (const juce::dsp::ProcessContextReplacing<float>& context)
        { processOversampled (context.getOutputBlock()); };
    }
}

MixingUnit::~MixingUnit()
{
    alive.revoke();
}

void MixingUnit::prepare (juce::dsp::ProcessSpec spec)
{
    maximumBlockSize = spec.maximumBlockSize;
    prepareHostRate (spec);

    inputMeter.prepare ((float) spec.sampleRate);
    outputMeter.prepare ((float) spec.sampleRate);

    // floor (rate x the float seconds widened to double): 881 samples at 44.1 kHz for 0.02 s. The gain lands
    // on its target.
    outputGain.reset (spec.sampleRate, (double) data.outputRampSeconds);

    if (oversampler)
        oversampler->prepare (spec);
}

void MixingUnit::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto length = block.getNumSamples();
    // With no prepared size the loop's step would be 0 and it would never end, so the block goes
    // through whole. With 512 prepared, 1200 samples go as 512, 512 and 176.
    if (maximumBlockSize == 0 || length <= maximumBlockSize)
    {
        processPiece (context);
        return;
    }

    for (size_t start = 0; start < length; start += maximumBlockSize)
    {
        auto piece = block.getSubBlock (start, std::min (maximumBlockSize, length - start));
        processPiece (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

void MixingUnit::processPiece (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    // Read once, so a power change during a piece takes effect at the next one.
    const bool on = power.load (std::memory_order_relaxed);

    if (oversampler)
    {
        if (! on)
        {
            oversampler->processLatencyDelay (block);
            wasPoweredOff = true;
            return;
        }

        // Every block's input goes into the delay, so a power-off plays this audio, delayed, not older.
        oversampler->feedLatencyDelay (block);
        // Resets only on the first piece after a power-off, never while audio is running.
        if (wasPoweredOff)
        {
            oversampler->resetCurrentStages();
            wasPoweredOff = false;
        }
    }
    else if (! on)
    {
        return;
    }

    if (data.hasMeter)
        inputMeter.process (block, true, false);

    processHostRate (block);

    if (oversampler)
        oversampler->process (context);

    processAfterOversampler (block);

    // Measured ahead of the output ramp, so the output knob doesn't move the meter.
    if (data.hasMeter)
        outputMeter.process (block, true, false);

    if (data.outputParameter != nullptr)
        applyRamp (outputGain, block);
}

void MixingUnit::parameterChanged (const juce::String& id, float value)
{
    if (id == "power")
        power.store (value == 1.0f, std::memory_order_relaxed);
    else if (data.outputParameter != nullptr && id == data.outputParameter)
        outputGain.setTarget (ModellingDSP::BrastokDSP::dbToGain (value));
    else if (id == "dvoversampling")
    {
        // The id is taken here even without an oversampler, so it never reaches the unit.
        if (oversampler)
            oversampler->setRequestedStageCount ((int) value);
    }
    else
        unitParameterChanged (id, value);
}

float outputOverInputMeter (float inputLevel, float outputLevel) noexcept
{
    // Negated so that a NaN level also returns 0.
    if (! (inputLevel > 0.0f))
        return 0.0f;

    // Equal levels give r = 0.6 and a reading of about 0.23; half the output gives 0.3 and about
    // 0.45. An output of input / 0.6 or more reads 0.
    const float r = juce::jlimit (0.0f, 1.0f, 0.6f * outputLevel / inputLevel);
    return (float) (1.0 - std::sqrt ((double) r));
}

float MixingUnit::meterValue (float, float) const
{
    return 0.0f;
}

float MixingUnit::getMeterValue()
{
    if (! data.hasMeter || ! isPowered())
        return 0.0f;

    return meterValue (inputMeter.levels[0], outputMeter.levels[0]);
}

int MixingUnit::getLatencySamples()
{
    return oversampler ? oversampler->getLatencySamples() : 0;
}

void MixingUnit::makeDrovaskMenu (juce::PopupMenu& menu)
{
    if (data.menu != MixingMenu::oversampling || ! oversampler)
        return;

    const auto* current = dirtManager.parameterState.getRawParameterValue ("dvoversampling");
    const int chosen = current != nullptr ? (int) current->load() : 0;

    menu.addSectionHeader (data.menuHeader != nullptr ? juce::String (data.menuHeader) : getName());
    menu.addSeparator();
    menu.addSectionHeader ("Oversampling");

    // A largest count of 3 gives four entries with ids 1 to 4. The count also indexes factorTable,
    // which has to reach that far.
    for (int count = 0; count <= oversampler->getLargestStageCount(); ++count)
    {
        const auto text = count == 0 ? juce::String ("No Oversampling")
                                     : juce::String (ModellingDSP::BrastokDSP::LinearPhaseOversampler::factorTable[(size_t) count]) + "x Linear Phase";
        juce::PopupMenu::Item item (text);
        item.itemID = count + 1; // 0 means "nothing chosen" to a menu
        item.setTicked (count == chosen);
        item.setEnabled (true);
        item.setAction (menuAction ([this, count] { setParameterInGesture ("dvoversampling", (float) count); }));
        menu.addItem (std::move (item));
    }
}

void MixingUnit::setParameterInGesture (const juce::String& id, float plainValue)
{
    auto* parameter = dirtManager.parameterState.getParameter (id);
    if (parameter == nullptr)
        return;

    // The host works with normalised values, hence the conversion. The gesture calls frame the
    // change as one user action and must stay paired.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}
} // namespace Mixing
