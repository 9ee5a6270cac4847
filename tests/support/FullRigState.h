#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace vandrel::test
{
// The bytes of a saved state with the amp's settings `amp` and the two cabinets' `cabs` (kept as binary trees),
// after what `fill` adds.
template <typename Fill>
juce::MemoryBlock savedRigState (const juce::ValueTree& amp, const juce::ValueTree (&cabs)[2], Fill&& fill)
{
    juce::ValueTree state ("RadeRedavuvo2");
    state.setProperty ("version", 129, nullptr);
    state.setProperty ("amp", amp.toXmlString(), nullptr);
    for (int i = 0; i < 2; ++i)
    {
        juce::MemoryOutputStream block;
        cabs[i].writeToStream (block);
        state.setProperty ("cab" + juce::String (i), block.getMemoryBlock(), nullptr);
    }
    fill (state);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    return out.getMemoryBlock();
}

// The plug-in's saved state (a binary "RadeRedavuvo2" tree) with a unit in every one of the thirteen
// slots, among them every unit that loads or analyses off the audio thread (the neural-model player
// with `model`, the Skiswen harmoniser, the Snapshot Player, the 3D cabinet and the IR loader) and two
// oversampled ones. `other` names other units in five slots (three pre, two post), for tests that swap
// between the two. `automated` binds the amp's "gain" and "treble" to the host's automation parameters
// 1 and 2. Globals the tree does not name keep their values when it is restored. Header only: the host
// tests, which link no code of the plug-in, use it too.
inline juce::MemoryBlock fullRigState (const juce::String& model, bool other = false, bool automated = false)
{
    const auto unit = [] (const char* name, std::initializer_list<std::pair<const char*, juce::var>> properties = {}) {
        juce::ValueTree tree (name);
        for (const auto& [key, value] : properties)
            tree.setProperty (key, value, nullptr);
        return tree;
    };
    const juce::ValueTree pre[] = { unit ("NAMPlayerPedal", { { "filename", model } }), unit (other ? "Pruksor" : "Screamer"),
                                    unit (other ? "Chorus" : "ChorusTrolnor"), unit (other ? "Vumun" : "Skiswen"),
                                    unit ("SnapshotPlayer") };
    const juce::ValueTree post[] = { unit ("Grilen"), unit (other ? "Plunli" : "ZQVerb"), unit ("Trekmar", { { "os", 2 } }),
                                     unit (other ? "Kadun" : "BarlumEQ"), unit ("GrorvenTape", { { "os", 1 } }) };
    const juce::ValueTree cabs[] = { unit ("CabLoader"), unit ("IRLoader") };
    return savedRigState (automated ? unit ("Kosdor1959", { { "automationData", "gain;1;treble;2" } }) : unit ("Kosdor1959"), cabs,
                          [&] (juce::ValueTree& state) {
                              for (int i = 0; i < 5; ++i)
                              {
                                  state.setProperty ("pedal" + juce::String (i), pre[i].toXmlString(), nullptr);
                                  state.setProperty ("fx" + juce::String (i), post[i].toXmlString(), nullptr);
                              }
                          });
}

// The second cabinet's trim in cabinetPowerRigState, and how much louder the rig plays with that cabinet
// out of the mix (the first then plays alone and whole, instead of half of each): +4.08 dB.
inline constexpr float cabinetPowerRigTrimDb = -12.0f;
inline float cabinetOutOfTheMixDb()
{
    const float trim = std::pow (10.0f, cabinetPowerRigTrimDb / 20.0f);
    return 20.0f * std::log10 (1.0f / (0.5f + 0.5f * trim));
}

// A saved state of the default amp and two cabinet loaders with their built-in cabinet, the second at
// cabinetPowerRigTrimDb with its "power" bound to the host's automation parameter `automationNumber`; the
// pedal and effect slots empty. Header only (see fullRigState).
inline juce::MemoryBlock cabinetPowerRigState (int automationNumber)
{
    juce::ValueTree cabs[] = { juce::ValueTree ("CabLoader"), juce::ValueTree ("CabLoader") };
    cabs[1].setProperty ("automationData", "power;" + juce::String (automationNumber), nullptr);
    cabs[1].appendChild (juce::ValueTree ("PARAM", { { "id", "level" }, { "value", cabinetPowerRigTrimDb } }), nullptr);
    return savedRigState (juce::ValueTree ("Kosdor1959"), cabs, [] (juce::ValueTree&) {});
}
} // namespace vandrel::test
