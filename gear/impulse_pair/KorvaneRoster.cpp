/*
 * Ties every model's display name to its kind and to a function that builds it, and finds a row by
 * name. KorvaneProcessor's public constructor takes the table from roster() unless it is given
 * another, passes it to findRosterRow, then reads the kind and calls the creator of the row it
 * gets back. The table holds only names, kinds and function addresses, so no model exists until a
 * creator is called, and each call makes a new one for the caller to own. Nothing here changes at
 * run time.
 */
#include "gear/impulse_pair/KorvaneRoster.h"

#include "gear/impulse_pair/KorvaneAmpsBenrikToPlursul.h"
#include "gear/impulse_pair/KorvaneAmpsBrulvakToFlemla.h"
#include "gear/impulse_pair/KorvaneAmpsFlalsorToGusren.h"
#include "gear/impulse_pair/KorvaneAmpsNumroToDreslen.h"
#include "gear/impulse_pair/KorvaneAmpsVrulkelToGivlis.h"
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
        { "Benrik", Kind::amp, &makeModel<Amps::Benrik> },
        { "Hunkan", Kind::amp, &makeModel<Amps::Hunkan> },
        { "Dovgan", Kind::amp, &makeModel<Amps::Dovgan> },
        { "Huvma", Kind::amp, &makeModel<Amps::Huvma> },
        { "Bikgar", Kind::amp, &makeModel<Amps::Bikgar> },
        { "Klesril", Kind::amp, &makeModel<Amps::Klesril> },
        { "Striktun", Kind::amp, &makeModel<Amps::Striktun> },
        { "Gremgan", Kind::amp, &makeModel<Amps::Gremgan> },
        { "Treskus", Kind::amp, &makeModel<Amps::Treskus> },
        { "Plursul", Kind::amp, &makeModel<Amps::Plursul> },
        { "Vrulkel", Kind::amp, &makeModel<Amps::Vrulkel> },
        { "Sustun", Kind::amp, &makeModel<Amps::Sustun> },
        { "Vromzan", Kind::amp, &makeModel<Amps::Vromzan> },
        { "Skosnok", Kind::amp, &makeModel<Amps::Skosnok> },
        { "Kitvel", Kind::amp, &makeModel<Amps::Kitvel> },
        { "Trilor", Kind::amp, &makeModel<Amps::Trilor> },
        { "Gimtel", Kind::amp, &makeModel<Amps::Gimtel> },
        { "Streklen", Kind::amp, &makeModel<Amps::Streklen> },
        { "Zamdil", Kind::amp, &makeModel<Amps::Zamdil> },
        { "Givlis", Kind::amp, &makeModel<Amps::Givlis> },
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

// The span is a view of the constant table, not a copy. The table has static storage, so the view
// and row pointers taken from it stay valid as long as the program runs.
std::span<const RosterRow> roster()
{
    // The span takes its length from the array type, so adding a row needs no count changed here.
    return rows;
}

// Compares names from the front of the table and stops at the first match, so of two rows with one
// name the later is never reached. "Flalsor" is found at the sixth row of the roster; "flalsor" is
// compared with all 61 and gives null. The result points into the caller's table and must not be
// used after that table is gone.
const RosterRow* findRosterRow (std::span<const RosterRow> table, const juce::String& displayName) noexcept
{
    // The loop variable has to stay a reference: the address returned below must be that of the
    // table's row, and the address of a copy would dangle.
    for (const auto& row : table)
        if (displayName == row.displayName)
            return &row;

    // An empty table also ends here. Null is an ordinary answer: KorvaneProcessor then counts the
    // unit as no pedal and holds no model.
    return nullptr;
}
} // namespace Korvane
