#include "processor/RadeRedavuvo2AudioProcessor.h"

// The one entry point every plug-in wrapper calls to build the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new RadeRedavuvo2AudioProcessor();
}
