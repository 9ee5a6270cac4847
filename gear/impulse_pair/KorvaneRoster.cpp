#include "gear/impulse_pair/KorvaneRoster.h"

#include "gear/impulse_pair/KorvaneAmpsBrulvakToFlemla.h"
#include "gear/impulse_pair/KorvaneAmpsFlalsorToGusren.h"
#include "gear/impulse_pair/KorvaneAmpsNumroToDreslen.h"
#include "gear/impulse_pair/KorvaneInlineModels.h"
#include "gear/impulse_pair/KorvanePedals.h"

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
        { "Brulvak", Kind::amp, &makeModel<Amps::Brulvak> },
        { "Strovlen", Kind::amp, &makeModel<Amps::Strovlen> },
        { "Tildil", Kind::amp, &makeModel<Amps::Tildil> },
        { "Pumli", Kind::amp, &makeModel<Amps::Pumli> },
        { "Sleli", Kind::amp, &makeModel<Amps::Sleli> },
        { "Truvor", Kind::amp, &makeModel<Amps::Truvor> },
        { "Velsa", Kind::amp, &makeModel<Amps::Velsa> },
        { "Grulnel", Kind::amp, &makeModel<Amps::Grulnel> },
        { "Klitkan", Kind::amp, &makeModel<Amps::Klitkan> },
        { "Flemla", Kind::amp, &makeModel<Amps::Flemla> },
        { "Numro", Kind::amp, &makeModel<Amps::Numro> },
        { "Rikvik", Kind::amp, &makeModel<Amps::Rikvik> },
        { "Lumbel", Kind::amp, &makeModel<Amps::Lumbel> },
        { "Himli", Kind::amp, &makeModel<Amps::Himli> },
        { "Krotren", Kind::amp, &makeModel<Amps::Krotren> },
        { "Dreslen", Kind::amp, &makeModel<Amps::Dreslen> },
        { "Gusvo", Kind::pedal, &makeModel<Pedals::Gusvo> },
        { "Netvi", Kind::pedal, &makeModel<Pedals::Netvi> },
        { "Kavsel", Kind::pedal, &makeModel<Pedals::Kavsel> },
        { "Bovro", Kind::pedal, &makeModel<Pedals::Bovro> },
        { "Folros", Kind::pedal, &makeModel<Pedals::Folros> },
        { "Brivgar", Kind::pedal, &makeModel<Pedals::Brivgar> },
        { "Vrorpol", Kind::pedal, &makeModel<Pedals::Vrorpol> },
        { "Vitvor", Kind::pedal, &makeModel<Pedals::Vitvor> },
        { "Skadar", Kind::pedal, &makeModel<Pedals::Skadar> },
        { "Domtash", Kind::pedal, &makeModel<Pedals::Domtash> },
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
