// vandrel-demo-state OUT
// Writes the demo's saved plug-in state: the default rig with its output level set so that the demo phrase
// (vandrel-di-synth) peaks below -1 dBFS. The level lives here, in the demo's own state, not in the DSP.

#include "dsp/FileAccess.h"

#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

namespace
{
// dB; the default rig plays the phrase at +1.4 dBFS at 0 dB.
constexpr float demoOutputVolume = -4.0f;
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vandrel-demo-state OUT" << std::endl;
        return 2;
    }

    // A state names only what it changes: the slots and the other globals keep the defaults.
    juce::ValueTree state ("RadeRedavuvo2");
    state.appendChild (juce::ValueTree ("PARAM", { { "id", "outVolume" }, { "value", demoOutputVolume } }), nullptr);
    juce::MemoryOutputStream bytes;
    state.writeToStream (bytes);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    file.getParentDirectory().createDirectory();
    if (const auto problem = vandrel::files::replaceFile (file.getFullPathName().toStdString(), bytes.getData(), bytes.getDataSize());
        ! problem.empty())
    {
        std::cerr << "vandrel-demo-state: " << problem << std::endl;
        return 1;
    }
    return 0;
}
