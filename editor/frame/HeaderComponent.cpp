/*
 * Lays out the top bar and moves through the preset list. A timer calls poll, which copies the
 * preset manager's current name to the button and runs presetListHook until readyFlag is seen set.
 * The arrows find their place by looking up the button's text in the lists, then load reads the
 * chosen file and hands its bytes to the preset manager. The button is not changed by load; a new
 * name shows at a later poll.
 */
#include "editor/frame/HeaderComponent.h"

#include "core/FileReading.h"
#include "core/StateReading.h"
#include "presets/PresetManager.h"

namespace
{
// loadState's keep flags: byte 0 levels, byte 1 routing, byte 2 double tracker.
constexpr juce::uint32 keepRoutingAndDoubler = 0x10100, keepAll = 0x10101;
} // namespace

HeaderComponent::HeaderComponent (std::atomic<bool>& presetListReady) : readyFlag (&presetListReady)
{
    inputKnob.arcMode = 1;
    outputKnob.arcMode = 1;
    gateKnob.arcMode = 0;
    for (auto* k : { &inputKnob, &gateKnob, &outputKnob })
        k->showAutomationSubmenu = false;

    for (juce::Component* c : std::initializer_list<juce::Component*> { &inLabel, &outLabel, &inputKnob, &gateKnob, &tunerIcon,
                                                                         &gateLabel, &wideIcon, &outputKnob, &jackIcon, &midiIcon,
                                                                         &hqIcon, &helpIcon, &cogIcon, &presetButton })
        addAndMakeVisible (c);
    presetButton.setText ("PRESETS", juce::Justification::centred);
    nextArrow.onClick = [this] { nextPreset(); };
    previousArrow.onClick = [this] { previousPreset(); };
    startTimer (33);
}

HeaderComponent::~HeaderComponent() { stopTimer(); }

void HeaderComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xFF222222));
}

void HeaderComponent::resized()
{
    // Editor coordinates, moved into ours.
    const auto place = [this] (juce::Component& c, juce::Rectangle<int> r) { c.setBounds (r - getPosition()); };
    // With the header at (10, 5), the input knob's editor position (38, 14) becomes (28, 9) here.
    place (inputKnob, { 38, 14, 39, 43 });
    place (gateKnob, { 126, 14, 39, 43 });
    place (outputKnob, { 869, 14, 39, 43 });
    place (inLabel, { 15, 8, 47, 47 });
    place (gateLabel, { 85, 8, 47, 47 });
    place (outLabel, { 833, 8, 47, 47 });
    place (jackIcon, { 195, 14, 35, 39 });
    place (tunerIcon, { 235, 14, 35, 39 });
    place (midiIcon, { 275, 14, 35, 39 });
    place (hqIcon, { 647, 14, 35, 39 });
    place (wideIcon, { 687, 14, 35, 39 });
    place (helpIcon, { 731, 14, 35, 39 });
    place (cogIcon, { 771, 14, 35, 39 });
    const juce::Rectangle<int> preset { 344, 17, 250, 33 };
    place (presetButton, preset);
    place (previousArrow, { preset.getX(), preset.getY(), preset.getHeight(), preset.getHeight() });
    place (nextArrow, { preset.getRight() - preset.getHeight(), preset.getY(), preset.getHeight(), preset.getHeight() });
}

void HeaderComponent::poll()
{
    // Compared with shownPresetName, not with the button's text, so "PRESETS" stays until the
    // manager has a name that is not empty.
    if (presetManager != nullptr && presetManager->currentPresetName != shownPresetName)
    {
        shownPresetName = presetManager->currentPresetName;
        presetButton.setText (shownPresetName, juce::Justification::centred);
        presetButton.repaint();
    }

    if (ready || ! presetListHook)
        return;
    presetListHook();
    if (readyFlag->load())
        ready = true;
    // The arrows appear after the first hook call even if the flag is not set yet; their handlers
    // ignore clicks until ready is true. They lie over the ends of presetButton, so they have to
    // be in front of it.
    addAndMakeVisible (previousArrow);
    addAndMakeVisible (nextArrow);
    previousArrow.toFront (false);
    nextArrow.toFront (false);
}

void HeaderComponent::nextPreset()
{
    if (! ready || lists == nullptr || lists->presetPathNames.isEmpty())
        return;
    // A name that is not in the list gives -1 + 1 = 0, the first preset. With 3 presets, the last
    // one gives 3, which is out of range and wraps to 0; a missing file also leads to 0.
    const int n = lists->presetPathNames.indexOf (presetButton.text) + 1;
    const bool nextExists = n < lists->presetPaths.size() && juce::File (lists->presetPaths[n]).existsAsFile();
    load (nextExists ? n : 0, keepRoutingAndDoubler);
}

void HeaderComponent::previousPreset()
{
    if (! ready || lists == nullptr || lists->presetPathNames.isEmpty())
        return;
    const int i = lists->presetPathNames.indexOf (presetButton.text);
    // Both the first preset and an unknown name (index -1) go to the last one.
    load (i >= 1 ? i - 1 : lists->presetPathNames.size() - 1, keepAll);
}

void HeaderComponent::load (int target, juce::uint32 keepFlags)
{
    // The callers have already checked that lists is not null.
    const juce::File file (lists->presetPaths[target]);
    if (presetManager == nullptr || ! file.existsAsFile())
        return;
    // The bounded reader: a preset is a state, never larger than the state reader accepts. An unreadable
    // file gives empty bytes, which the preset manager refuses.
    juce::MemoryBlock bytes;
    vandrel::readFileBytes (file, vandrel::state::maxStateBytes, bytes);
    presetManager->loadState (bytes.getData(), (int) bytes.getSize(), file.getFileNameWithoutExtension(), keepFlags);
}
