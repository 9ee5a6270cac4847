#include "cabinet/CabLoaderProcessor.h"

#include "cabinet/Cab3DComponent.h"

CabLoaderProcessor::CabLoaderProcessor() : internal (*this), manager (&internal.dirtManager)
{
    attachParameterListeners (internal.dirtManager);

    // A cabinet change changes the unit's saved state: the slot's change notification tells the host.
    internal.changeCallback = [this] (juce::String) {
        if (manager->onParameterChanged)
            manager->onParameterChanged();
    };
}

CabLoaderProcessor::~CabLoaderProcessor()
{
    // The panel is bound to the parameters of `internal` and reads its state: it goes first.
    panelComponents.clear();
}

juce::Component* CabLoaderProcessor::createCustomComponent()
{
    if (panel == nullptr)
        panel = panelComponents.add (new Cab3DComponent (internal));
    return panel;
}

std::unique_ptr<GearProcessor> CabLoaderProcessor::create (const RadeRedavuvo2::GearRequest&)
{
    return std::make_unique<CabLoaderProcessor>();
}

juce::String CabLoaderProcessor::getGuiXml()
{
    static const GearTexts::WidgetRow widgets[] = {
        { .element = "background", .id = "AmpPanel", .x = "0", .y = "0", .w = "922.0", .h = "518.0", .image = "" },
    };
    static const juce::String text = GearTexts::writeLayout ({ .widgets = widgets });
    return text;
}

void CabLoaderProcessor::saveExtraState (juce::ValueTree& tree)
{
    tree.setProperty ("factory", true, nullptr);
    tree.setProperty ("cabfile", internal.getDisplayName(), nullptr);
    tree.setProperty ("newcabdata", juce::String(), nullptr);
}

void CabLoaderProcessor::loadExtraState (const juce::ValueTree& tree)
{
    const auto name = tree.getProperty ("cabfile").toString();
    if (name.isNotEmpty())
        internal.loadCab (name, false);
}
