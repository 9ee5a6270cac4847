/*
 * Computes amp panel layouts from widget sizes alone. Each model function gives its name and knob
 * size to mutzel, which lists nine widgets from left to right; writeRow places them and has
 * GearTexts write the text. A changed width therefore shifts the whole row.
 */
#include "core/CoreBasedLayouts.h"

#include "core/GearTexts.h"

#include <cmath>
#include <deque>
#include <vector>

namespace CoreBasedLayouts
{
namespace
{
    constexpr float panelWidth = 922.0f, panelHeight = 518.0f;
    constexpr float rowLine = 327.0f; // y of the row's centre line
    constexpr float gap = 14.0f;

    // The Mutzel panels: power and channel toggles, then the seven knobs; images named after the model.
    juce::String mutzel (const juce::String& model, float knobWidth, float knobHeight)
    {
        std::vector<RowWidget> row { { "toggle", "power", model + "Power.png", 32.0f, 58.0f },
                                     { "toggle", "channel", model + "Switch.png", 36.0f, 44.0f } };
        for (const char* id : { "gain", "bass", "mid", "treble", "presence", "depth", "master" })
            row.push_back ({ "knob", id, model + "Knob.png", knobWidth, knobHeight });
        return writeRow (model + "BG.png", row);
    }
} // namespace

juce::String writeRow (const juce::String& backgroundImage, std::span<const RowWidget> widgets)
{
    // A deque leaves its strings in place as it grows, so the pointers taken from it hold.
    std::deque<juce::String> texts; // the rows point into these until the text is written
    const auto keep = [&texts] (const juce::String& s) { return texts.emplace_back (s).toRawUTF8(); };
    const auto number = [&keep] (float v) { return keep (GearTexts::formatNumber (v)); };

    // Starting at minus one gap cancels the one added after the last widget. Strusnar: 432 of
    // widgets and 8 gaps make 544, so the row starts at x = 189.
    float rowWidth = -gap;
    for (const auto& w : widgets)
        rowWidth += w.width + gap;
    jassert (rowWidth <= panelWidth);

    std::vector<GearTexts::WidgetRow> rows;
    rows.push_back ({ "background", "AmpPanel", "", "0", "0", number (panelWidth), number (panelHeight), keep (backgroundImage) });

    float x = std::round ((panelWidth - rowWidth) / 2.0f);
    for (const auto& w : widgets)
    {
        // Positions are rounded to whole pixels: a knob 53 high gets y = 301, from 300.5.
        rows.push_back ({ w.element, w.id, "", number (x), number (std::round (rowLine - w.height / 2.0f)), number (w.width),
                          number (w.height), keep (w.image), "AmpPanel" });
        x += w.width + gap;
    }

    return GearTexts::writeLayout ({ .widgets = rows });
}

juce::String strusnar() { return mutzel ("Strusnar", 52.0f, 54.0f); }
juce::String lutwen() { return mutzel ("Lutwen", 48.0f, 47.0f); }
juce::String slisper() { return mutzel ("Slisper", 51.0f, 53.0f); }
} // namespace CoreBasedLayouts
