/*
 * Gives gear units their shared plumbing: a stereo bus pair, automation forwarding and delivery of
 * recorded parameter changes. Automation goes to whatever the virtual getDirtManager() returns,
 * while delivery uses the pointer stored by attachParameterListeners(). The two are independent:
 * the blank unit owns a manager, yet it neither returns nor attaches it, so both paths do nothing
 * there.
 */
#include "core/GearProcessor.h"

#include "core/GearLayouts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ModellingDSP
{
ProcessorBase::ProcessorBase()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}
} // namespace ModellingDSP

// Out of line: panelComponents needs the complete Component type to delete its items.
GearProcessor::~GearProcessor() = default;

void GearProcessor::setAutomationValue (int automationNumber, float value)
{
    if (auto* manager = getDirtManager())
        manager->setAutomationValue (automationNumber, value);
}

void GearProcessor::attachParameterListeners (BrastokGUI::DirtManager& manager)
{
    // One attachment per unit: a second call would replace the pointer, and the first manager's
    // changes would no longer be delivered from here.
    jassert (listenedManager == nullptr);
    listenedManager = &manager;
    manager.addOwnerListener (*this);
}

void GearProcessor::deliverPendingParameterChanges() noexcept
{
    if (listenedManager != nullptr)
        listenedManager->deliverPendingParameterChanges();
}

//==============================================================================
BlankFXProcessor::BlankFXProcessor()
    : parameterXml (R"(<Parameters>
  <parameter id="power" type="int" min="-1" max="1" default="-1" label="Pawerewrameter 2"/>
</Parameters>)"),
      dirtManager (*this, "none", parameterXml)
{
}

BlankFXProcessor::~BlankFXProcessor() = default;

juce::String BlankFXProcessor::getGuiXml()
{
    return GearLayouts::blankFX();
}
