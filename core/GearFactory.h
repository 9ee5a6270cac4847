#pragma once

#include "core/GearProcessor.h"

#include <memory>
#include <span>

namespace RadeRedavuvo2
{
// A snapshot-based extra model: the arguments its unit is built with.
struct SnapshotUnitInfo
{
    const char* name;     // catalogue name, also its state identifier
    float trimDb;         // level trim; the unit keeps 10^(dB / 20)
    int snapshotBytes;    // size of its embedded snapshot
    struct Band
    {
        float type, frequency, q, gainDb, enabled;
    } band;               // the one band of its filter bank
};

inline constexpr SnapshotUnitInfo snapshotUnits[] = {
    { "Benmel", -2.0f, 10048, { 6.0f, 600.0f, 0.7f, 0.0f, 0.0f } },
    { "Gelex", -5.0f, 10048, { 6.0f, 97.896f, 0.418731242f, -9.164f, 1.0f } },
    { "Kunsor", -7.0f, 10048, { 6.0f, 100.464f, 0.446040154f, -7.0777035f, 1.0f } },
    { "Letmek", -10.0f, 10304, { 6.0f, 52.06f, 0.42f, -9.2f, 1.0f } },
    { "Razel", -12.0f, 10048, { 1.0f, 110.163f, 0.446040154f, -7.0473032f, 1.0f } },
};

// What a catalogue name resolves to: the registration key whose creator builds the unit, and what
// that creator needs beyond it.
struct GearRequest
{
    juce::String key;                           // empty: the empty unit
    juce::String displayName;                   // second-generation models: the model to host
    const SnapshotUnitInfo* snapshot = nullptr; // snapshot-based extra models
};

using GearCreator = std::unique_ptr<GearProcessor> (*) (const GearRequest&);

// [a worker thread] Work that a unit's build repeats and that depends only on its settings (invalid when
// none are given) and the host rate, such as a response converted for that rate: run ahead while earlier
// builds still run, it leaves its results in the caches the build then finds. Uses only its arguments.
using GearPrefetch = void (*) (const juce::ValueTree& settings, double sampleRate);

struct GearRegistration
{
    const char* key;
    GearCreator create;  // null until the unit's subsystem lands: the key then builds the empty unit
    GearPrefetch prefetch = nullptr;
};

// Key under which every second-generation model is registered; the request carries the display name.
inline constexpr const char* korvaneKey = "Korvane";

// Turns catalogue names into new units through a table of {key, creator}. Message thread only.
class GearFactory
{
public:
    // Duplicate keys are refused: the first row wins and the key is listed in refusedKeys().
    explicit GearFactory (std::span<const GearRegistration> table,
                          const juce::StringArray& secondGenAmpNames,
                          const juce::StringArray& secondGenPedalNames);

    // A factory without rows: every name gives the empty unit. The catalogue of real units is
    // builtInGearFactory() in gear/GearCatalogue.h, which sits above every gear family.
    static const GearFactory& emptyOnly();

    // Name → key, in this order: exact "IRLoader", "CabLoader", "NAMPlayer", "NAMPlayerPedal"; a
    // second-generation display name (with '_' for blanks); then the name without blanks against the
    // aliases of the empty unit and the table. Anything else resolves to the empty unit.
    GearRequest resolve (const juce::String& name) const;

    // Never null: unknown names and keys without a creator give the empty unit.
    std::unique_ptr<GearProcessor> create (const juce::String& name) const;

    bool hasKey (const juce::String& key) const;
    GearCreator creatorFor (const juce::String& key) const;
    // [message side] Starts the prefetch of the unit `name` resolves to, when its row has one, on a worker of
    // the process with a copy of `settings` (may be null) and the host rate.
    void prefetch (const juce::String& name, const juce::ValueTree* settings, double sampleRate) const;
    const juce::StringArray& keys() const noexcept { return tableKeys; }
    const juce::StringArray& refusedKeys() const noexcept { return refused; }

private:
    juce::StringArray tableKeys;
    juce::Array<GearCreator> creators;
    juce::Array<GearPrefetch> prefetchers;
    juce::StringArray refused;
    const juce::StringArray ampNames;    // copies: a factory owns its tables
    const juce::StringArray pedalNames;
};
} // namespace RadeRedavuvo2
