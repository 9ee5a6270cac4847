/*
 * Ties gear names to the functions that build their processors, and hands the result out as one
 * constant table and one shared factory. A row pairs a name with a creator, which takes a
 * GearRequest and returns a new GearProcessor owned by the caller; the IRLoader and SnapshotPlayer
 * rows add a prefetch function. The create template serves units with a default constructor, and
 * rows that build their unit another way name their own function or a lambda. The factory is made
 * from the same table that builtInGearTable() exposes, together with two lists of korvane names,
 * so an edited row reaches users of either.
 */
#include "gear/GearCatalogue.h"

#include "dsp/LinearRampStep.h"
#include "dsp/SimpleBlockSteps.h"
#include "cabinet/CabLoaderProcessor.h"
#include "cabinet/IRLoaderProcessor.h"
#include "core/GearNames.h"
#include "gear/amps/core_based/BassUnits.h"
#include "gear/amps/core_based/Brovel.h"
#include "gear/amps/core_based/Bumfen.h"
#include "gear/amps/core_based/Mutzel.h"
#include "gear/amps/core_based/Nisrel.h"
#include "gear/amps/core_based/Prarsor.h"
#include "gear/amps/core_based/Sitli.h"
#include "gear/amps/core_based/Skumnis.h"
#include "gear/amps/core_based/Spatla.h"
#include "gear/amps/core_based/Stimlex.h"
#include "gear/amps/core_based/Tultis.h"
#include "gear/amps/core_based/Vildar.h"
#include "gear/amps/fixed_chain/Ditnel.h"
#include "gear/amps/fixed_chain/Flotrel.h"
#include "gear/amps/fixed_chain/Drokzel.h"
#include "gear/amps/fixed_chain/Hovdar.h"
#include "gear/amps/fixed_chain/Klakni.h"
#include "gear/amps/fixed_chain/Klukra.h"
#include "gear/amps/fixed_chain/Klanma.h"
#include "gear/amps/fixed_chain/Kosdor.h"
#include "gear/amps/fixed_chain/Narlo.h"
#include "gear/amps/fixed_chain/Skokzor.h"
#include "gear/amps/fixed_chain/Statvak.h"
#include "gear/amps/fixed_chain/Tovnis.h"
#include "gear/amps/fixed_chain/Tutkel.h"
#include "gear/amps/fixed_chain/Zevros.h"
#include "gear/amps/heads/Brenvi.h"
#include "gear/amps/heads/Sitvik.h"
#include "gear/amps/heads/Tulvo.h"
#include "gear/effects/DelayUnits.h"
#include "gear/effects/Drenmar.h"
#include "gear/effects/Kenzel.h"
#include "gear/effects/MutzelPedals.h"
#include "gear/effects/NelrekA.h"
#include "gear/effects/NelrekB.h"
#include "gear/effects/RackChorus.h"
#include "gear/effects/RackCompressors.h"
#include "gear/effects/RackEqualisers.h"
#include "gear/effects/ShimmerPedals.h"
#include "gear/effects/Skiswen.h"
#include "gear/effects/Sletvan.h"
#include "gear/effects/Slivash.h"
#include "gear/effects/Spelzor.h"
#include "gear/effects/SpringUnits.h"
#include "gear/effects/StimlexPedals.h"
#include "gear/effects/StompPedals.h"
#include "gear/effects/Vumun.h"
#include "gear/effects/Wah.h"
#include "gear/effects/ZQVerb.h"
#include "gear/impulse_pair/KorvaneProcessor.h"
#include "gear/mixing/Barlum.h"
#include "gear/mixing/DrumGate.h"
#include "gear/mixing/Gate.h"
#include "gear/mixing/Grorven.h"
#include "gear/mixing/Kadun.h"
#include "gear/mixing/HPLP.h"
#include "gear/mixing/Kliklis.h"
#include "gear/mixing/Krastis.h"
#include "gear/mixing/Livrix.h"
#include "gear/mixing/Nuvnel.h"
#include "gear/mixing/Rotlan.h"
#include "gear/mixing/Deesser.h"
#include "gear/mixing/Savper.h"
#include "gear/mixing/Spura.h"
#include "gear/mixing/Trekmar.h"
#include "gear/mixing/TransientPlus.h"
#include "gear/mixing/Trusdar.h"
#include "gear/mixing/Vraksel.h"
#include "players/namplayer/NAMPlayerProcessor.h"
#include "players/snapshot/SnapshotProcessor.h"
#include "players/snapshot/TessmarkExtraProcessor.h"

namespace RadeRedavuvo2
{
namespace
{
    // The creator of a unit that needs nothing from the request.
    template <typename Unit>
    std::unique_ptr<GearProcessor> create (const GearRequest&)
    {
        // Each row that writes &create<X> makes the compiler generate a separate function for X,
        // and its address goes into the table. X must therefore have a constructor that takes no
        // arguments and must derive from GearProcessor, or the row does not compile. The request
        // is dropped here, so a unit that depends on the display name needs its own creator. The
        // two NAMPlayer rows use lambdas for a similar reason: they pass false or true to the same
        // class, which this template cannot do.
        return std::make_unique<Unit>();
    }

    // Every second-generation model: the unit hosts the one the display name picks.
    std::unique_ptr<GearProcessor> createKorvane (const GearRequest& request)
    {
        // One row, under korvaneKey, covers all these models, so the display name is the only
        // thing passed on here that tells them apart. It goes to the constructor as it came, with
        // no check at this point, so a caller must fill in displayName before asking for this
        // unit. Building by the row's key alone does not say which model is meant. The units made
        // by create<Unit> differ in this: for them the row alone settles the class.
        return std::make_unique<KorvaneProcessor> (request.displayName);
    }

    // Every catalogue name, one row each. A row's creator is filled in when its unit exists; until then
    // the name builds the empty unit.
    const GearRegistration gearTable[] = {
    // Cabinet and impulse-response loaders, model players (exact names).
    { "IRLoader", &IRLoaderProcessor::create, &IRLoaderProcessor::prefetch },
    { "CabLoader", &CabLoaderProcessor::create },
    { "NAMPlayer", [] (const GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<NAMPlayerProcessor> (false); } },
    { "NAMPlayerPedal", [] (const GearRequest&) -> std::unique_ptr<GearProcessor> { return std::make_unique<NAMPlayerProcessor> (true); } },
    { "SnapshotPlayer", &create<SnapshotProcessor>, &SnapshotProcessor::prefetch },
    // Second-generation models, one creator for all.
    { korvaneKey, &createKorvane },
    // Fixed-chain amp models.
    { "Klanma", &create<FixedChain::KlanmaProcessor> },
    { "Narlo", &create<FixedChain::NarloProcessor> },
    { "Tutkel", &create<FixedChain::TutkelProcessor> },
    { "Hovdar", &create<FixedChain::HovdarProcessor> },
    { "Statvak", &create<FixedChain::StatvakProcessor> },
    { "Flotrel", &create<FixedChain::FlotrelProcessor> },
    { "Ditnel", &create<FixedChain::DitnelProcessor> },
    { "Kosdor1959", &create<FixedChain::KosdorProcessor> },
    { "Klakni", &create<FixedChain::KlakniProcessor> },
    { "Drokzel", &create<FixedChain::DrokzelProcessor> },
    { "Zevros", &create<FixedChain::ZevrosProcessor> },
    { "Tovnis", &create<FixedChain::TovnisProcessor> },
    { "Skokzor", &create<FixedChain::SkokzorProcessor> },
    { "Klukra", &create<FixedChain::KlukraProcessor> },
    // Core-based amp models and bass units.
    { "Slisper", &create<CoreBased::SlisperProcessor> },
    { "Lutwen", &create<CoreBased::LutwenProcessor> },
    { "Strusnar", &create<CoreBased::StrusnarProcessor> },
    { "StimlexClean", &create<CoreBased::StimlexCleanProcessor> },
    { "StimlexCrunch", &create<CoreBased::StimlexCrunchProcessor> },
    { "StimlexHeavy", &create<CoreBased::StimlexHeavyProcessor> },
    { "Vildar", &create<CoreBased::VildarProcessor> },
    { "Prarsor", &create<CoreBased::PrarsorProcessor> },
    { "HETLUND", &create<CoreBased::HetlundProcessor> },
    { "Brovel", &create<CoreBased::BrovelProcessor> },
    { "Tultis", &create<CoreBased::TultisProcessor> },
    { "Spatla", &create<CoreBased::SpatlaProcessor> },
    { "Skumnis", &create<CoreBased::SkumnisProcessor> },
    { "Bumfen", &create<CoreBased::BumfenProcessor> },
    { "Sitli", &create<CoreBased::SitliProcessor> },
    { "NisrelMetal", &create<CoreBased::NisrelMetalProcessor> },
    { "NisrelFunk", &create<CoreBased::NisrelFunkProcessor> },
    { "REMNEL", &create<CoreBased::RemnelProcessor> },
    { "SLEKUS", &create<CoreBased::SlekusProcessor> },
    // Modelled amp heads.
    { "_Brenvi", &create<BrenviProcessor> },
    { "Sitvik", &create<SitvikProcessor> },
    { "Tulvo", &create<TulvoProcessor> },
    // Pedals.
    { "Sletvan", &create<Effects::SletvanProcessor> },
    { "SletvanX", &create<Effects::SletvanProcessorX> },
    { "Screamer", &create<Effects::ScreamerProcessor> },
    { "Pruksor", &create<Effects::PruksorProcessor> },
    { "TremoloSpemvak", &create<Effects::TremoloProcessor> },
    { "ChorusTrolnor", &create<Effects::ChorusProcessor> },
    { "Wah", &create<Effects::WahProcessor> },
    { "Drenmar", &create<Effects::PedalEQProcessor> },
    { "Zefen", &create<Effects::ZefenPedalProcessor> },
    { "Kutvard", &create<Effects::KutvardProcessor> },
    { "Numlen", &create<Effects::NumlenProcessor> },
    { "GrilenTS", &create<Effects::GrilenProcessorTS> },
    { "Grilen", &create<Effects::GrilenProcessor> },
    { "Metsel", &create<Effects::MetselProcessor> },
    { "Brosta", &create<Effects::BrostaProcessor> },
    { "Livwen", &create<Effects::LivwenProcessor> },
    { "Sisva", &create<Effects::SisvaProcessor> },
    { "Briszel", &create<Effects::BriszelProcessor> },
    { "Klilri", &create<Effects::KlilriProcessor> },
    { "Femvo", &create<Effects::FemvoProcessor> },
    { "Vrivrik", &create<Effects::VrivrikProcessor> },
    { "FlogarDistortion", &create<Effects::FlogarProcessor> },
    { "SPELZORDistortion", &create<Effects::SpelzorDistortionProcessor> },
    { "SPELZOROverdrive", &create<Effects::SpelzorOverdriveProcessor> },
    { "SPELZORBoost", &create<Effects::SpelzorBoostProcessor> },
    { "Vumun", &create<Effects::VumunProcessor> },
    { "Vrurni", &create<Effects::VrurniProcessor> },
    { "Mikdax", &create<Effects::MikdaxProcessor> },
    { "Slivash", &create<Effects::SlivashProcessor> },
    { "Grisfis", &create<Effects::GrisfisProcessor> },
    { "Skiswen", &create<Effects::SkiswenProcessor> },
    { "Namdar", &create<Effects::NamdarProcessor> },
    { "Vremtor", &create<Effects::VremtorProcessor> },
    { "Stulnest", &create<Effects::StulnestProcessor> },
    { "Fekfel", &create<Effects::FekfelProcessor> },
    { "StimlexSpectrum", &create<Effects::StimlexSpectrumProcessor> },
    { "StimlexDelay", &create<Effects::StimlexDelayProcessor> },
    { "StimlexComp", &create<Effects::StimlexCompProcessor> },
    // Rack effects and spring reverbs.
    { "Trutdor", &create<Effects::TrutdorProcessor> },
    { "Chorus", &create<Effects::RackChorusProcessor> },
    { "Compressor", &create<Effects::RackCompressorProcessor> },
    { "CompressorRed", &create<Effects::RedRackCompressorProcessor> },
    { "ZQVerb", &create<Effects::ZQVerbProcessor> },
    { "Lomren", &create<Effects::LomrenProcessor> },
    { "Delay", &create<Effects::RackDelayProcessor> },
    { "DelayTS", &create<Effects::RackDelayProcessorTS> },
    { "Plunli", &create<Effects::PlunliProcessor> },
    { "Grikros", &create<Effects::GrikrosProcessor> },
    { "Puvtis", &create<Effects::PuvtisProcessor> },
    // Mixing processors.
    { "Trusdar", &create<TrusdarProcessor> },
    { "Kliklis", &create<KliklisProcessor> },
    { "Krastis", &create<KrastisProcessor> },
    { "GrorvenTape", &create<GrorvenProcessor> },
    { "Savper", &create<SavperProcessor> },
    { "Kadun", &create<KadunProcessor> },
    { "Spura", &create<SpuraProcessor> },
    { "Trekmar", &create<TrekmarProcessor> },
    { "Transient", &create<TransientPlusProcessor> },
    { "Rotlan", &create<RotlanProcessor> },
    { "Nuvnel", &create<NuvnelProcessor> },
    { "ChannelLivrix", &create<LivrixProcessor> },
    { "DrumGate", &create<DrumGateProcessor> },
    { "BarlumEQ", &create<BarlumProcessor> },
    { "Vraksel", &create<VrakselProcessor> },
    { "Deessor", &create<DeessProcessor> },
    { "HPLP", &create<HPLPProcessor> },
    { "Gate", &create<GateProcessor> },
    // Snapshot-based extra models (arguments in snapshotUnits).
    { "Benmel", &TessmarkExtraProcessor::create },
    { "Gelex", &TessmarkExtraProcessor::create },
    { "Kunsor", &TessmarkExtraProcessor::create },
    { "Letmek", &TessmarkExtraProcessor::create },
    { "Razel", &TessmarkExtraProcessor::create },
    };
} // namespace

// Gives read access to the rows without building the factory, for code that only needs to walk the
// names or creators. The span is a pointer and a count, not a copy, so returning it by value is
// cheap. The rows sit in an array at namespace scope, which outlives any ordinary caller, so the
// span may be kept. Its elements are const: the set of built-in units changes by editing the
// array, not at run time.
std::span<const GearRegistration> builtInGearTable()
{
    // The array converts to a span that takes its length from the array type. A row added or
    // removed above is counted at the next compile, with no size constant or end marker to keep in
    // step. This works only while gearTable stays a real array; a bare pointer would carry no
    // length.
    return gearTable;
}

// Callers share one factory and get it by const reference, so they must neither delete it nor
// expect a fresh one per call. Code that needs a different set of units has to construct its own
// GearFactory, as this one offers no way to add a row. Bind the result to a reference rather than
// a plain variable, which would ask for a copy.
const GearFactory& builtInGearFactory()
{
    // Built on the first call and kept until the program ends; later calls skip the construction
    // and return the same object. The language makes this first construction safe when several
    // threads arrive together: one builds while the others wait. If the constructor throws, the
    // object does not count as built and the next call tries again. The table and the two name
    // lists are evaluated once, during that construction, and in no fixed order, so none of the
    // three may rely on another having run first. A constructor that called builtInGearFactory()
    // again would re-enter its own initialisation, which is undefined behaviour.
    static const GearFactory factory (builtInGearTable(), GearNames::korvaneAmpNames(), GearNames::korvanePedalNames());
    return factory;
}
} // namespace RadeRedavuvo2
