/*
 * Holds fixed name lists, each built on the first call of its function and returned by reference
 * from then on.
 */
#include "core/GearNames.h"

namespace GearNames
{
const juce::StringArray& cabMicNames()
{
    static const juce::StringArray names { "Dynamic 57V", "Dynamic 57M", "Condenser U47F", "Ribbon 160",
                                           "Dynamic 906", "Dynamic 545", "Dynamic 421M", "Condenser 87",
                                           "Condenser 414", "Dynamic 7B", "Ribbon 121" };
    return names;
}

// Runs parallel to cabMicNames() by number: index 6 is "SC-421" here and "Dynamic 421M" there.
// Keep the order in step.
const juce::StringArray& tessmarkMicNames()
{
    static const juce::StringArray names { "Dynamic 57V", "SC-57", "Condenser U47F", "Ribbon 160",
                                           "Dynamic 906", "Dynamic 545", "SC-421", "SC-87",
                                           "SC-414", "SC-7B", "SC-121" };
    return names;
}

// GearFactory::resolve() compares these case-sensitively after turning "_" into a blank, so an
// entry containing "_" would never match. A name added here goes to the shared Korvane key before
// the table's own keys are tried.
const juce::StringArray& korvaneAmpNames()
{
    static const juce::StringArray names {
        "Skanfen", "Flokgan", "Kranzor", "Norlex", "Slesla", "Flalsor", "Vrosno", "Navdax", "Brelrest",
        "Krolmar", "Privran", "Gravlor", "Lensan", "Tritkor", "Gusren", "Benrik", "Hunkan", "Dovgan",
        "Huvma", "Bikgar", "Klesril", "Striktun", "Gremgan", "Treskus", "Plursul", "Vrulkel", "Sustun",
        "Vromzan", "Skosnok", "Kitvel", "Trilor", "Gimtel", "Streklen", "Zamdil", "Givlis", "Brulvak",
        "Strovlen", "Tildil", "Pumli", "Sleli", "Truvor", "Velsa", "Grulnel", "Klitkan", "Flemla",
        "Numro", "Rikvik", "Lumbel", "Himli", "Krotren", "Dreslen"
    };
    return names;
}

// Resolved exactly like the amp names, so the request does not tell which list matched.
const juce::StringArray& korvanePedalNames()
{
    static const juce::StringArray names { "Gusvo", "Netvi", "Kavsel", "Bovro", "Folros",
                                           "Brivgar", "Vrorpol", "Vitvor", "Skadar", "Domtash" };
    return names;
}
} // namespace GearNames
