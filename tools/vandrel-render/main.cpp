#include "tools/vandrel-render/RenderSession.h"

#include <iostream>

// vandrel-render IN.wav OUT.wav [--state FILE] [--block N] [--rate HZ]
// Plays an audio file through the plug-in as a host would and writes the result as a float WAV.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = vandrel::render::parseArguments (args, error);
    if (! options)
    {
        std::cerr << "vandrel-render: " << error << std::endl;
        return 2;
    }

    float peak = 0.0f;
    error = vandrel::render::renderFile (*options, peak);
    if (error.isNotEmpty())
    {
        std::cerr << "vandrel-render: " << error << std::endl;
        return 1;
    }

    std::cout << options->output.getFullPathName() << " peak " << juce::String (juce::Decibels::gainToDecibels (peak), 2)
              << " dBFS" << std::endl;
    return 0;
}
