/*
 * Turns a gear name into a new unit in two steps: resolve() picks a key with its extra data, then
 * the creator in that key's row builds the unit. The constructor splits the rows into parallel
 * arrays joined by index. prefetch() uses the same resolve(), so it runs the row that create()
 * would use.
 */
#include "core/GearFactory.h"

#include "core/GearNames.h"
#include "core/OnDemandPool.h"

namespace RadeRedavuvo2
{
namespace
{

    // Names compared exactly, before blanks are removed.
    const char* const exactNames[] = { "IRLoader", "CabLoader", "NAMPlayer", "NAMPlayerPedal" };
} // namespace

GearFactory::GearFactory (std::span<const GearRegistration> table,
                          const juce::StringArray& secondGenAmpNames,
                          const juce::StringArray& secondGenPedalNames)
    : ampNames (secondGenAmpNames), pedalNames (secondGenPedalNames)
{
    for (const auto& row : table)
    {
        // A refused row adds to none of the three arrays, which keeps their indexes in step.
        if (tableKeys.contains (row.key))
        {
            jassertfalse;  // one id, one unit
            refused.add (row.key);
            continue;
        }
        tableKeys.add (row.key);
        creators.add (row.create);
        prefetchers.add (row.prefetch);
    }
}

const GearFactory& GearFactory::emptyOnly()
{
    static const GearFactory factory ({}, GearNames::korvaneAmpNames(), GearNames::korvanePedalNames());
    return factory;
}

bool GearFactory::hasKey (const juce::String& key) const
{
    return tableKeys.contains (key);
}

GearCreator GearFactory::creatorFor (const juce::String& key) const
{
    const int index = tableKeys.indexOf (key);
    return index >= 0 ? creators[index] : nullptr;
}

void GearFactory::prefetch (const juce::String& name, const juce::ValueTree* settings, double sampleRate) const
{
    const int index = tableKeys.indexOf (resolve (name).key);
    const auto run = index >= 0 ? prefetchers[index] : nullptr;
    // Written as a negated comparison so that NaN is turned away too.
    if (run == nullptr || ! (sampleRate > 0.0))
        return;
    // The deep copy is made on the calling thread, so the worker never touches the caller's tree.
    vandrel::runInBackground ([run, copy = settings != nullptr ? settings->createCopy() : juce::ValueTree(), sampleRate]
                              { run (copy, sampleRate); });
}

GearRequest GearFactory::resolve (const juce::String& name) const
{
    for (auto* exact : exactNames)
        if (name == exact)
            return { exact, {}, nullptr };

    // Only this step reads "_" as a blank; the later ones start again from the original name.
    const auto displayName = name.replace ("_", " ");
    if (ampNames.contains (displayName) || pedalNames.contains (displayName))
        return { korvaneKey, displayName, nullptr };

    const auto compact = name.removeCharacters (" ");
    // "NAM Player" fails the exact step, becomes "NAMPlayer" here and is then refused below.
    if (compact.isEmpty() || compact == "none" || compact == "None" || compact == "blank")
        return {};

    // The exact-only names and the family key are not catalogue names of this step.
    for (auto* exact : exactNames)
        if (compact == exact)
            return {};
    // Without this the bare key would reach its creator with no display name.
    if (compact == korvaneKey)
        return {};

    for (const auto& unit : snapshotUnits)
        if (compact == unit.name)
            return { compact, {}, &unit };

    if (hasKey (compact))
        return { compact, {}, nullptr };

    return {};
}

std::unique_ptr<GearProcessor> GearFactory::create (const juce::String& name) const
{
    const auto request = resolve (name);
    // A null creator and a creator that returns null both fall through to the empty unit.
    if (auto creator = creatorFor (request.key))
        if (auto unit = creator (request))
            return unit;

    return std::make_unique<BlankFXProcessor>();
}
} // namespace RadeRedavuvo2
