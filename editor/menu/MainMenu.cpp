#include "editor/menu/MainMenu.h"

MainMenu::MainMenu (HeaderComponent& h, juce::Component& parent) : header (h), viewParent (parent) {}

void MainMenu::addParameter (juce::RangedAudioParameter& routing)
{
    routingAttachment = std::make_unique<juce::ParameterAttachment> (routing, [this] (float value) { routingValue = (int) value; });
    routingAttachment->sendInitialUpdate();
}
