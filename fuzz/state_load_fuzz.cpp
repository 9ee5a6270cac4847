// Fuzz entry point for loading plug-in state bytes into a rig: the binary value tree, the sibling
// product's XML-in-binary form, slot texts, cabinet blocks and the global values.

#include "core/ZevoZeveviz.h"
#include "presets/PresetManager.h"

#include <cstddef>
#include <cmath>
#include <cstdint>

namespace
{
struct Rig
{
    Rig()
    {
        for (int i = 0; i < 5; ++i)
        {
            pre.add (new RadeRedavuvo2::ZevoZeveviz ({}, true));
            post.add (new RadeRedavuvo2::ZevoZeveviz ({}, true));
        }
        cabs.add (new RadeRedavuvo2::ZevoZeveviz ({}, false));
        cabs.add (new RadeRedavuvo2::ZevoZeveviz ({}, false));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ModellingDSP::ProcessorBase owner;
    BrastokGUI::DirtManager parameters { owner, "RadeRedavuvo2", R"(<Parameters>
  <parameter id="inVolume" label="Input Volume" min="-70" max="26" default="0" centre="0"/>
  <parameter id="routing" label="Routing" type="int" min="0" max="4" default="2"/>
  <parameter id="cabmix" label="Cab Mix" min="-100" max="100" default="0"/>
</Parameters>)" };
    RadeRedavuvo2::ZevoZeveviz amp { {}, false };
    juce::OwnedArray<RadeRedavuvo2::ZevoZeveviz> pre, post, cabs;
    PresetManager presets { parameters, amp, pre, post, cabs, {} };
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Rig* rig = new Rig();  // lives for the whole run; the slots' gear changes need the loop
    const juce::uint32 keep = size > 0 ? data[0] : 0;
    rig->presets.loadState (data, (int) size, "fuzz", (keep & 1) | ((keep & 2) << 7) | ((keep & 4) << 14));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    for (const char* id : { "inVolume", "routing", "cabmix" })
        if (! std::isfinite (rig->parameters.parameterState.getRawParameterValue (id)->load()))
            __builtin_trap();
    return 0;
}
