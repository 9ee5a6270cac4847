#include "gear/GearLayoutTable.h"

#include "gear/amps/core_based/CoreBasedLayouts.h"
#include "gear/amps/fixed_chain/FixedChainLayouts.h"
#include "gear/amps/heads/HeadLayouts.h"
#include "gear/effects/DrivePedalLayouts.h"
#include "gear/effects/EffectPedalLayouts.h"
#include "gear/effects/RackEffectLayouts.h"
#include "gear/impulse_pair/KorvaneLayouts.h"
#include "gear/mixing/MixingLayouts.h"
#include "players/snapshot/SnapshotLayouts.h"

#include <vector>

namespace GearLayouts
{
namespace
{
    // In build order of the panels; one row per gear.
    constexpr LayoutText layoutTable[] = {
        { "BlankFXProcessor", nullptr, [] { return blankFX(); } },
        { "TulvoProcessor", nullptr, &HeadLayouts::tulvo },
        { "SitvikProcessor", nullptr, &HeadLayouts::sitvik },
        { "BrenviProcessor", nullptr, &HeadLayouts::brenvi },
        { "HovdarProcessor", nullptr, &FixedChainLayouts::hovdar },
        { "KosdorProcessor", nullptr, &FixedChainLayouts::kosdor },
        { "TutkelProcessor", nullptr, &FixedChainLayouts::tutkel },
        { "NarloProcessor", nullptr, &FixedChainLayouts::narlo },
        { "SkokzorProcessor", nullptr, &FixedChainLayouts::skokzor },
        { "ZevrosProcessor", nullptr, &FixedChainLayouts::zevros },
        { "TovnisProcessor", nullptr, &FixedChainLayouts::tovnis },
        { "DitnelProcessor", nullptr, &FixedChainLayouts::ditnel },
        { "StatvakProcessor", nullptr, &FixedChainLayouts::statvak },
        { "KlakniProcessor", nullptr, &FixedChainLayouts::klakni },
        { "KlukraProcessor", nullptr, &FixedChainLayouts::klukra },
        { "FlotrelProcessor", nullptr, &FixedChainLayouts::flotrel },
        { "DrokzelProcessor", nullptr, &FixedChainLayouts::drokzel },
        { "KlanmaProcessor", nullptr, &FixedChainLayouts::klanma },
        { "StrusnarProcessor", nullptr, &CoreBasedLayouts::strusnar },
        { "LutwenProcessor", nullptr, &CoreBasedLayouts::lutwen },
        { "SlisperProcessor", nullptr, &CoreBasedLayouts::slisper },
        { "BrovelProcessor", nullptr, &CoreBasedLayouts::brovel },
        { "HetlundProcessor", nullptr, &CoreBasedLayouts::hetlund },
        { "NisrelMetalProcessor", nullptr, &CoreBasedLayouts::nisrelMetal },
        { "NisrelFunkProcessor", nullptr, &CoreBasedLayouts::nisrelFunk },
        { "VildarProcessor", nullptr, &CoreBasedLayouts::vildar },
        { "PrarsorProcessor", nullptr, &CoreBasedLayouts::prarsor },
        { "StimlexHeavyProcessor", nullptr, &CoreBasedLayouts::stimlexHeavy },
        { "SkumnisProcessor", nullptr, &CoreBasedLayouts::skumnis },
        { "SitliProcessor", nullptr, &CoreBasedLayouts::sitli },
        { "BumfenProcessor", nullptr, &CoreBasedLayouts::bumfen },
        { "SpatlaProcessor", nullptr, &CoreBasedLayouts::spatla },
        { "TultisProcessor", nullptr, &CoreBasedLayouts::tultis },
        { "RemnelProcessor", nullptr, &CoreBasedLayouts::remnel },
        { "SlekusProcessor", nullptr, &CoreBasedLayouts::slekus },
        { "StimlexCleanProcessor", nullptr, &CoreBasedLayouts::stimlexClean },
        { "StimlexCrunchProcessor", nullptr, &CoreBasedLayouts::stimlexCrunch },
        { "VrakselProcessor", nullptr, &MixingLayouts::vraksel },
        { "BarlumProcessor", nullptr, &MixingLayouts::barlum },
        { "KadunProcessor", nullptr, &MixingLayouts::kadun },
        { "LivrixProcessor", nullptr, &MixingLayouts::livrix },
        { "KrastisProcessor", nullptr, &MixingLayouts::krastis },
        { "SpelzorBoostProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SpelzorOverdriveProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SpelzorDistortionProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "KlilriProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "FemvoProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "VrivrikProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "FlogarProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SletvanProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "SletvanProcessorX", nullptr, nullptr, &DrivePedalLayouts::write },
        { "ScreamerProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "ZefenPedalProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "KutvardProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "NumlenProcessor", nullptr, nullptr, &DrivePedalLayouts::write },
        { "NuvnelProcessor", nullptr, &MixingLayouts::nuvnel },
        { "RotlanProcessor", nullptr, &MixingLayouts::rotlan },
        { "KliklisProcessor", nullptr, &MixingLayouts::kliklis },
        { "GrorvenProcessor", nullptr, &MixingLayouts::grorven },
        { "SnapshotProcessor", nullptr, &SnapshotLayouts::snapshotPlayer },
        { "Benmel", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Gelex", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Kunsor", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Letmek", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "Razel", nullptr, nullptr, &SnapshotLayouts::embeddedUnit },
        { "GrilenProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "GrilenProcessorTS", nullptr, nullptr, &RackEffectLayouts::write },
        { "RackDelayProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "RackDelayProcessorTS", nullptr, nullptr, &RackEffectLayouts::write },
        { "PlunliProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "GrikrosProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "PuvtisProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "ZQVerbProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "RackChorusProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "TrutdorProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "LomrenProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "RackCompressorProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "RedRackCompressorProcessor", nullptr, nullptr, &RackEffectLayouts::write },
        { "TrekmarProcessor", nullptr, &MixingLayouts::trekmar },
        { "SpuraProcessor", nullptr, &MixingLayouts::spura },
        { "SavperProcessor", nullptr, &MixingLayouts::savper },
        { "TrusdarProcessor", nullptr, &MixingLayouts::trusdar },
        { "DeessProcessor", nullptr, &MixingLayouts::deessor },
        { "GrisfisProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "MikdaxProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "SlivashProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "TremoloProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "ChorusProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "WahProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "VrurniProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "PruksorProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "SkiswenProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "VumunProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "PedalEQProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "BriszelProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "BrostaProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "SisvaProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "LivwenProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "MetselProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexCompProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexDelayProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StimlexSpectrumProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "NamdarProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "VremtorProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "StulnestProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "FekfelProcessor", nullptr, nullptr, &EffectPedalLayouts::write },
        { "GateProcessor", nullptr, &MixingLayouts::gate },
        { "HPLPProcessor", nullptr, &MixingLayouts::hplp },
        { "DrumGateProcessor", nullptr, &MixingLayouts::drumGate },
        { "TransientPlusProcessor", nullptr, &MixingLayouts::transientPlus },
    };

    // The table's rows, then one row per second-generation model (by display name).
    const std::vector<LayoutText>& rows()
    {
        static const std::vector<LayoutText> all = []
        {
            std::vector<LayoutText> r (std::begin (layoutTable), std::end (layoutTable));
            for (const auto& panel : KorvaneLayouts::panels())
                r.push_back ({ panel.model, nullptr, nullptr, &KorvaneLayouts::write });
            return r;
        }();
        return all;
    }

    juce::String textOf (const LayoutText& row)
    {
        if (row.write != nullptr)
            return row.write();
        if (row.writeFor != nullptr)
            return row.writeFor (row.gear);
        return juce::String::fromUTF8 (row.text);
    }

    struct Built
    {
        Built()
        {
            for (const auto& row : rows())
            {
                jassert (! gears.contains (row.gear));  // one text per gear
                gears.add (row.gear);
                texts.push_back (textOf (row));
            }
        }
        juce::StringArray gears;
        std::vector<juce::String> texts;
    };

    const Built& built()
    {
        static const Built b;
        return b;
    }
} // namespace

std::span<const LayoutText> registry()
{
    return rows();
}

const juce::String& find (const juce::String& gear)
{
    static const juce::String none;
    const auto& b = built();
    const int index = b.gears.indexOf (gear);
    return index >= 0 ? b.texts[(size_t) index] : none;
}
} // namespace GearLayouts
