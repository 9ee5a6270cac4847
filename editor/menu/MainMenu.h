#pragma once

#include "core/ZevoZeveviz.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class HeaderComponent;

// The editor's main menus (routing, oversampling, help, settings) and the views they open in one
// window inside `viewParent`. What the editor's frame sets up: the "routing" parameter link, the size
// that "Reset Size" restores and the slots the oversampling menu lists. [message thread]
class MainMenu
{
public:
    MainMenu (HeaderComponent& header, juce::Component& viewParent);

    // Links the global "routing" parameter; routingValue follows it from now on (truncated to int).
    void addParameter (juce::RangedAudioParameter& routing);

    HeaderComponent& header;
    juce::Component& viewParent;
    std::function<void()> onResetSize;
    int routingValue = 2;
    int resetWidth = 922, resetHeight = 518;
    std::function<void (juce::PopupMenu&)> addSettingsItems;
    std::unique_ptr<juce::ParameterAttachment> routingAttachment;
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>* preSlots = nullptr;
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz>* postSlots = nullptr;
    RadeRedavuvo2::ZevoZeveviz* ampSlot = nullptr;
};
