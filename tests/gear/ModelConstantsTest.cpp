// The amp models' constant tables (the second-generation models' block constants, the fixed-chain voicings'
// indexed values), printed row by row in list order as block, parameter number, value bits and stage, against
// the print recorded in tests/gear/reference/ModelConstants.txt. A rewrite of how the tables are written must
// leave every number in its place. VANDREL_RECORD_REFERENCES=1 writes the current print instead of comparing.

#include "gear/amps/fixed_chain/Ditnel.h"
#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/amps/fixed_chain/Flotrel.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Klakni.h"
#include "gear/amps/fixed_chain/Klanma.h"
#include "gear/amps/fixed_chain/Klukra.h"
#include "gear/amps/fixed_chain/Narlo.h"
#include "gear/amps/fixed_chain/Skokzor.h"
#include "gear/amps/fixed_chain/Statvak.h"
#include "gear/amps/fixed_chain/Tovnis.h"
#include "gear/amps/fixed_chain/Tutkel.h"
#include "gear/amps/fixed_chain/Zevros.h"
#include "gear/GearCatalogue.h"
#include "gear/impulse_pair/KorvaneAmpsBenrikToPlursul.h"
#include "gear/impulse_pair/KorvaneAmpsBrulvakToFlemla.h"
#include "gear/impulse_pair/KorvaneAmpsFlalsorToGusren.h"
#include "gear/impulse_pair/KorvaneAmpsNumroToDreslen.h"
#include "gear/impulse_pair/KorvaneAmpsVrulkelToGivlis.h"
#include "gear/impulse_pair/KorvaneInlineModels.h"
#include "gear/impulse_pair/KorvanePedals.h"
#include "gear/impulse_pair/KorvaneRoster.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <typeinfo>
#include <memory>
#include <span>
#include <sstream>
#include <string>

namespace
{
const std::filesystem::path modelConstantsFile = VANDREL_SOURCE_DIR "/tests/gear/reference/ModelConstants.txt";

// Finds a model's descriptor through template deduction: a pointer to M converts to a pointer to
// its Model<D> base, which fixes D. The parameter has no name and is never read, so a null pointer
// will do.
template <const Korvane::ModelDescriptor& D>
const Korvane::ModelDescriptor& descriptorOf (const Korvane::Model<D>*)
{
    return D;
}

// Needs no instance of M, only its complete type, since the conversion to the base must be known
// to the compiler.
template <typename M>
const Korvane::ModelDescriptor& modelDescriptor()
{
    return descriptorOf (static_cast<const M*> (nullptr));
}

// The words are part of the recorded print, so changing one moves every row of that block. A new
// block needs its own case, or its rows print as "?".
const char* blockName (Korvane::Block block)
{
    switch (block)
    {
        case Korvane::Block::tube: return "tube";
        case Korvane::Block::toneStack: return "toneStack";
        case Korvane::Block::powerAmp: return "powerAmp";
        case Korvane::Block::inputCap: return "inputCap";
    }
    return "?";
}

// Writes one row of the print. The value goes out as its 32 bits in hex, so even a change in the
// last bit shows, where decimal output would round it away: 1.0 prints as 0x3f800000 and 1.5 as
// 0x3fc00000. A negative stage means that the constant holds for all stages and prints as "all".
void printRow (std::ostream& out, const std::string& table, const char* block, int index, float value, int stage)
{
    // std::hex stays set on the stream, so std::dec has to follow the value. Without it the next
    // row's index 10 would print as "a".
    out << table << ' ' << block << ' ' << index << ' ' << std::hex << "0x" << std::bit_cast<std::uint32_t> (value)
        << std::dec << ' ' << (stage < 0 ? std::string ("all") : std::to_string (stage)) << '\n';
}

// Takes any range whose rows have an index and a value. These tables have no stage of their own,
// so -1 makes each row end in "all".
template <typename Rows>
void printRows (std::ostream& out, const std::string& table, const char* block, const Rows& rows)
{
    for (const auto& row : rows)
        printRow (out, table, block, (int) row.index, row.value, -1);
}

// Prints the constants of the impulse-pair models. The descriptors hang on C++ types, which the
// roster's display names cannot lead to, so the list pairs each name with its type by hand and is
// then held against the roster. A new model must be added here at the same place as in the roster.
void printKorvaneModels (std::ostream& out)
{
    const std::pair<const char*, const Korvane::ModelDescriptor*> models[] = {
        { "Skanfen", &modelDescriptor<Korvane::Amps::Skanfen>() },
        { "Flokgan", &modelDescriptor<Korvane::Amps::Flokgan>() },
        { "Kranzor", &modelDescriptor<Korvane::Amps::Kranzor>() },
        { "Norlex", &modelDescriptor<Korvane::Amps::Norlex>() },
        { "Slesla", &modelDescriptor<Korvane::Amps::Slesla>() },
        { "Flalsor", &modelDescriptor<Korvane::Amps::Flalsor>() },
        { "Vrosno", &modelDescriptor<Korvane::Amps::Vrosno>() },
        { "Navdax", &modelDescriptor<Korvane::Amps::Navdax>() },
        { "Brelrest", &modelDescriptor<Korvane::Amps::Brelrest>() },
        { "Krolmar", &modelDescriptor<Korvane::Amps::Krolmar>() },
        { "Privran", &modelDescriptor<Korvane::Amps::Privran>() },
        { "Gravlor", &modelDescriptor<Korvane::Amps::Gravlor>() },
        { "Lensan", &modelDescriptor<Korvane::Amps::Lensan>() },
        { "Tritkor", &modelDescriptor<Korvane::Amps::Tritkor>() },
        { "Gusren", &modelDescriptor<Korvane::Amps::Gusren>() },
        { "Benrik", &modelDescriptor<Korvane::Amps::Benrik>() },
        { "Hunkan", &modelDescriptor<Korvane::Amps::Hunkan>() },
        { "Dovgan", &modelDescriptor<Korvane::Amps::Dovgan>() },
        { "Huvma", &modelDescriptor<Korvane::Amps::Huvma>() },
        { "Bikgar", &modelDescriptor<Korvane::Amps::Bikgar>() },
        { "Klesril", &modelDescriptor<Korvane::Amps::Klesril>() },
        { "Striktun", &modelDescriptor<Korvane::Amps::Striktun>() },
        { "Gremgan", &modelDescriptor<Korvane::Amps::Gremgan>() },
        { "Treskus", &modelDescriptor<Korvane::Amps::Treskus>() },
        { "Plursul", &modelDescriptor<Korvane::Amps::Plursul>() },
        { "Vrulkel", &modelDescriptor<Korvane::Amps::Vrulkel>() },
        { "Sustun", &modelDescriptor<Korvane::Amps::Sustun>() },
        { "Vromzan", &modelDescriptor<Korvane::Amps::Vromzan>() },
        { "Skosnok", &modelDescriptor<Korvane::Amps::Skosnok>() },
        { "Kitvel", &modelDescriptor<Korvane::Amps::Kitvel>() },
        { "Trilor", &modelDescriptor<Korvane::Amps::Trilor>() },
        { "Gimtel", &modelDescriptor<Korvane::Amps::Gimtel>() },
        { "Streklen", &modelDescriptor<Korvane::Amps::Streklen>() },
        { "Zamdil", &modelDescriptor<Korvane::Amps::Zamdil>() },
        { "Givlis", &modelDescriptor<Korvane::Amps::Givlis>() },
        { "Brulvak", &modelDescriptor<Korvane::Amps::Brulvak>() },
        { "Strovlen", &modelDescriptor<Korvane::Amps::Strovlen>() },
        { "Tildil", &modelDescriptor<Korvane::Amps::Tildil>() },
        { "Pumli", &modelDescriptor<Korvane::Amps::Pumli>() },
        { "Sleli", &modelDescriptor<Korvane::Amps::Sleli>() },
        { "Truvor", &modelDescriptor<Korvane::Amps::Truvor>() },
        { "Velsa", &modelDescriptor<Korvane::Amps::Velsa>() },
        { "Grulnel", &modelDescriptor<Korvane::Amps::Grulnel>() },
        { "Klitkan", &modelDescriptor<Korvane::Amps::Klitkan>() },
        { "Flemla", &modelDescriptor<Korvane::Amps::Flemla>() },
        { "Numro", &modelDescriptor<Korvane::Amps::Numro>() },
        { "Rikvik", &modelDescriptor<Korvane::Amps::Rikvik>() },
        { "Lumbel", &modelDescriptor<Korvane::Amps::Lumbel>() },
        { "Himli", &modelDescriptor<Korvane::Amps::Himli>() },
        { "Krotren", &modelDescriptor<Korvane::Amps::Krotren>() },
        { "Dreslen", &modelDescriptor<Korvane::Amps::Dreslen>() },
        { "Gusvo", &modelDescriptor<Korvane::Pedals::Gusvo>() },
        { "Netvi", &modelDescriptor<Korvane::Pedals::Netvi>() },
        { "Kavsel", &modelDescriptor<Korvane::Pedals::Kavsel>() },
        { "Bovro", &modelDescriptor<Korvane::Pedals::Bovro>() },
        { "Folros", &modelDescriptor<Korvane::Pedals::Folros>() },
        { "Brivgar", &modelDescriptor<Korvane::Pedals::Brivgar>() },
        { "Vrorpol", &modelDescriptor<Korvane::Pedals::Vrorpol>() },
        { "Vitvor", &modelDescriptor<Korvane::Pedals::Vitvor>() },
        { "Skadar", &modelDescriptor<Korvane::Pedals::Skadar>() },
        { "Domtash", &modelDescriptor<Korvane::Pedals::Domtash>() },
    };

    // Every model of the roster, in its order.
    const auto roster = Korvane::roster();
    // Guards the indexing below, as both lists are walked with one index. A failed ASSERT returns
    // from this function only, so the caller has to look for the failure itself.
    ASSERT_EQ (roster.size(), std::size (models));
    for (size_t i = 0; i < roster.size(); ++i)
    {
        // Compares the text of the names, not their addresses. A swapped pair stops here, before
        // its constants are printed under the wrong name.
        ASSERT_STREQ (roster[i].displayName, models[i].first);
        for (const auto& c : models[i].second->constants)
            printRow (out, std::string ("Korvane/") + models[i].first, blockName (c.block), (int) c.index, c.value, c.stage);
    }
}

// Prints a standard channel's tables in a fixed order that the record depends on: tube, tube per
// stage, tone stack, power amp, input cap.
void printStandardChannel (std::ostream& out, const std::string& table, const FixedChain::StandardChannelData& d)
{
    printRows (out, table, "tube", d.tubeConstants);
    // These rows carry their own stage, so an index that also stands in the shared tube table
    // stays distinct: one row ends in "all", the other in a stage number.
    for (const auto& s : d.stageTubeConstants)
        printRow (out, table, "tube", (int) s.index, s.value, s.stage);
    printRows (out, table, "toneStack", d.toneStackConstants);
    printRows (out, table, "powerAmp", d.powerAmpConstants);
    printRows (out, table, "inputCap", d.inputCapConstants);
}

// Works in two passes: first it proves that the list below covers the catalogue's fixed-chain
// units, then it builds each unit and prints the tables of its channels.
void printFixedChainModels (std::ostream& out)
{
    using namespace FixedChain;
    // Creators return the common AmpUnit base, which is enough to walk the channels. The list
    // order is the print order, so a new unit put in the middle shifts all rows after it.
    const std::pair<const char*, std::function<std::unique_ptr<Amps::AmpUnit>()>> units[] = {
        { "Ditnel", [] { return std::make_unique<DitnelProcessor>(); } },
        { "Drokzel", [] { return std::make_unique<DrokzelProcessor>(); } },
        { "Flotrel", [] { return std::make_unique<FlotrelProcessor>(); } },
        { "Hovdar", [] { return std::make_unique<HovdarProcessor>(); } },
        { "Klakni", [] { return std::make_unique<KlakniProcessor>(); } },
        { "Klukra", [] { return std::make_unique<KlukraProcessor>(); } },
        { "Narlo", [] { return std::make_unique<NarloProcessor>(); } },
        { "Skokzor", [] { return std::make_unique<SkokzorProcessor>(); } },
        { "Statvak", [] { return std::make_unique<StatvakProcessor>(); } },
        { "Tovnis", [] { return std::make_unique<TovnisProcessor>(); } },
        { "Tutkel", [] { return std::make_unique<TutkelProcessor>(); } },
        { "Zevros", [] { return std::make_unique<ZevrosProcessor>(); } },
    };

    // Every fixed-chain unit of the catalogue is in the list (Klanma, whose cascade table is printed below, is
    // a unit of another kind).
    std::set<std::string> listed, catalogued;
    // Applied to a reference to a polymorphic object, typeid gives the class that was really
    // built, not AmpUnit. The text differs between compilers, but it is compared only within this
    // run and not printed to the record.
    const auto typeName = [] (const auto& unit) { return std::string (typeid (unit).name()); };
    for (const auto& [name, create] : units)
        listed.insert (typeName (*create()));
    // Rows without a creator are skipped. The cast gives null both for a unit of another kind and
    // for a null pointer, so neither is counted. Two rows that build the same class count once, as
    // the names go into a set.
    for (const auto& row : RadeRedavuvo2::builtInGearTable())
        if (row.create != nullptr)
            if (const auto unit = row.create ({ row.key, {}, nullptr }); dynamic_cast<const FixedChainUnit*> (unit.get()) != nullptr)
                catalogued.insert (typeName (*unit));
    // Does not stop the print, but the test still ends at its HasFailure check, before anything is
    // written or compared.
    EXPECT_EQ (catalogued, listed);

    for (const auto& [name, create] : units)
    {
        // Has to stay alive through the loop, because the channels are reached by reference
        // through it.
        const auto unit = create();
        for (int index = 0; index < unit->getNumChannels(); ++index)
        {
            // The channel index is part of the table name, so the first channel of Ditnel prints
            // as "FixedChain/Ditnel/0".
            const auto table = std::string ("FixedChain/") + name + "/" + std::to_string (index);
            const auto& channel = unit->getChannel (index);
            // The channel's class decides where its tables come from. A class that neither cast
            // knows is reported as a failure, so that its constants cannot drop out of the print
            // unnoticed.
            if (const auto* standard = dynamic_cast<const StandardChannel*> (&channel))
                printStandardChannel (out, table, standard->getData());
            else if (dynamic_cast<const DrokzelChannel*> (&channel) != nullptr)
            {
                // The tables belong to the class, not to the channel object, so the cast above
                // serves only to recognise the kind.
                const auto tables = DrokzelChannel::constantTables();
                printRows (out, table, "toneStack", tables.toneStack);
                printRows (out, table, "tube", tables.tubes);
                printRows (out, table, "powerAmp", tables.powerAmp);
            }
            else
                ADD_FAILURE() << table << ": a channel whose tables the print does not know";
        }
    }

    printRows (out, "FixedChain/Klanma/cascades", "tube", KlanmaProcessor::cascadeConstantTable());
}
} // namespace

// Builds the whole print in memory first, then either writes it as the new record or compares it
// with the old one.
TEST (ModelConstants, TablesHoldTheirRecordedNumbers)
{
    // Must come before the units are built and outlive them.
    juce::ScopedJuceInitialiser_GUI juce;
    std::ostringstream print;
    printKorvaneModels (print);
    printFixedChainModels (print);
    // A failed check in the helpers leaves the print cut short or in doubt. Stopping here keeps a
    // recording run from replacing a good record with such a print.
    ASSERT_FALSE (HasFailure());

    // The null check has to come first, since a std::string must not be built from a null pointer.
    // Any value other than "1" compares as usual.
    if (const char* record = std::getenv ("VANDREL_RECORD_REFERENCES"); record != nullptr && std::string (record) == "1")
    {
        std::ofstream out (modelConstantsFile, std::ios::trunc);
        out << print.str();
        // A file that could not be opened leaves the stream in a failed state, which shows here
        // after the write.
        ASSERT_TRUE (out.good()) << "cannot write " << modelConstantsFile;
        return;
    }

    std::ifstream in (modelConstantsFile);
    ASSERT_TRUE (in.good()) << modelConstantsFile;
    std::stringstream recorded;
    recorded << in.rdbuf();

    // Line by line, so that a failure names the first row that moved.
    std::istringstream now (print.str()), before (recorded.str());
    std::string nowLine, beforeLine;
    int line = 0;
    // Reads one line from each side per round and ends only when both have run out, so surplus
    // rows on either side are found.
    while (true)
    {
        const bool hasNow = static_cast<bool> (std::getline (now, nowLine));
        const bool hasBefore = static_cast<bool> (std::getline (before, beforeLine));
        ++line;
        if (! hasNow && ! hasBefore)
            break;
        ASSERT_EQ (hasNow ? nowLine : "(end)", hasBefore ? beforeLine : "(end)") << "line " << line;
    }
}
