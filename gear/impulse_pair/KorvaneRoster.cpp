#include "gear/impulse_pair/KorvaneRoster.h"

#include "gear/impulse_pair/KorvaneAmpsFlalsorToGusren.h"
#include "gear/impulse_pair/KorvaneInlineModels.h"

namespace Korvane
{
namespace
{
    // One row per model, in model-list order. A model's data add its class and fill in its creator here.
    constexpr RosterRow rows[] = {
        { "Skanfen", Kind::amp, &makeModel<Amps::Skanfen> },
        { "Flokgan", Kind::amp, &makeModel<Amps::Flokgan> },
        { "Kranzor", Kind::amp, &makeModel<Amps::Kranzor> },
        { "Norlex", Kind::amp, &makeModel<Amps::Norlex> },
        { "Slesla", Kind::amp, &makeModel<Amps::Slesla> },
        { "Flalsor", Kind::amp, &makeModel<Amps::Flalsor> },
        { "Vrosno", Kind::amp, &makeModel<Amps::Vrosno> },
        { "Navdax", Kind::amp, &makeModel<Amps::Navdax> },
        { "Brelrest", Kind::amp, &makeModel<Amps::Brelrest> },
        { "Krolmar", Kind::amp, &makeModel<Amps::Krolmar> },
        { "Privran", Kind::amp, &makeModel<Amps::Privran> },
        { "Gravlor", Kind::amp, &makeModel<Amps::Gravlor> },
        { "Lensan", Kind::amp, &makeModel<Amps::Lensan> },
        { "Tritkor", Kind::amp, &makeModel<Amps::Tritkor> },
        { "Gusren", Kind::amp, &makeModel<Amps::Gusren> },
        { "Benrik", Kind::amp, nullptr },
        { "Hunkan", Kind::amp, nullptr },
        { "Dovgan", Kind::amp, nullptr },
        { "Huvma", Kind::amp, nullptr },
        { "Bikgar", Kind::amp, nullptr },
        { "Klesril", Kind::amp, nullptr },
        { "Striktun", Kind::amp, nullptr },
        { "Gremgan", Kind::amp, nullptr },
        { "Treskus", Kind::amp, nullptr },
        { "Plursul", Kind::amp, nullptr },
        { "Vrulkel", Kind::amp, nullptr },
        { "Sustun", Kind::amp, nullptr },
        { "Vromzan", Kind::amp, nullptr },
        { "Skosnok", Kind::amp, nullptr },
        { "Kitvel", Kind::amp, nullptr },
        { "Trilor", Kind::amp, nullptr },
        { "Gimtel", Kind::amp, nullptr },
        { "Streklen", Kind::amp, nullptr },
        { "Zamdil", Kind::amp, nullptr },
        { "Givlis", Kind::amp, nullptr },
        { "Brulvak", Kind::amp, nullptr },
        { "Strovlen", Kind::amp, nullptr },
        { "Tildil", Kind::amp, nullptr },
        { "Pumli", Kind::amp, nullptr },
        { "Sleli", Kind::amp, nullptr },
        { "Truvor", Kind::amp, nullptr },
        { "Velsa", Kind::amp, nullptr },
        { "Grulnel", Kind::amp, nullptr },
        { "Klitkan", Kind::amp, nullptr },
        { "Flemla", Kind::amp, nullptr },
        { "Numro", Kind::amp, nullptr },
        { "Rikvik", Kind::amp, nullptr },
        { "Lumbel", Kind::amp, nullptr },
        { "Himli", Kind::amp, nullptr },
        { "Krotren", Kind::amp, nullptr },
        { "Dreslen", Kind::amp, nullptr },
        { "Gusvo", Kind::pedal, nullptr },
        { "Netvi", Kind::pedal, nullptr },
        { "Kavsel", Kind::pedal, nullptr },
        { "Bovro", Kind::pedal, nullptr },
        { "Folros", Kind::pedal, nullptr },
        { "Brivgar", Kind::pedal, nullptr },
        { "Vrorpol", Kind::pedal, nullptr },
        { "Vitvor", Kind::pedal, nullptr },
        { "Skadar", Kind::pedal, nullptr },
        { "Domtash", Kind::pedal, nullptr },
    };
} // namespace

std::span<const RosterRow> roster()
{
    return rows;
}

const RosterRow* findRosterRow (std::span<const RosterRow> table, const juce::String& displayName) noexcept
{
    for (const auto& row : table)
        if (displayName == row.displayName)
            return &row;

    return nullptr;
}
} // namespace Korvane
