#include "cabinet/Cab3D.h"

#include "cabinet/CabFileCache.h"
#include "dsp/BlockRamps.h"
#include "resources/DataFiles.h"

#include <utility>

namespace Cab3DDSP
{
namespace
{
constexpr GearTexts::ParameterRow cabinetRows[] = {
    { .id = "x", .minimum = 0, .maximum = 1, .defaultValue = 0.25f, .label = "x", .interval = 0.00001f },
    { .id = "y", .minimum = 0, .maximum = 1, .defaultValue = 0.25f, .label = "y", .interval = 0.00001f },
    { .id = "mic", .minimum = 0, .maximum = 10, .defaultValue = 1, .isInt = true, .label = "mic" },
    { .id = "is45", .minimum = 0, .maximum = 1, .defaultValue = 0, .isInt = true, .label = "is45" },
    { .id = "roomalgo", .minimum = 0, .maximum = 7, .defaultValue = 0, .isInt = true, .label = "roomalgo" },
    { .id = "room", .minimum = 0, .maximum = 100, .defaultValue = 0, .label = "Room", .interval = 0.01f },
    { .id = "distance", .minimum = 0, .maximum = 100, .defaultValue = 0, .label = "Distance", .interval = 0.01f },
};

constexpr GearTexts::ParameterRow legacyRow { .id = "legacy", .minimum = 0, .maximum = 2, .defaultValue = 2, .isInt = true, .label = "legacy" };

juce::String parameterList()
{
    std::vector<GearTexts::ParameterRow> rows (std::begin (cabinetRows), std::end (cabinetRows));
    rows.insert (rows.end(), std::begin (CabOutputStages::parameterRows), std::end (CabOutputStages::parameterRows));
    rows.push_back (legacyRow);
    return GearTexts::writeParameterList (rows);
}

const juce::String notFoundPrefix ("Not Found : ");
} // namespace

Cab3DInternalProcessor::Cab3DInternalProcessor (juce::AudioProcessor& owner)
    : defaultName (vandrel::resources::defaultCabinetName),
      parameterText (parameterList()),
      dirtManager (owner, "CabLoader", parameterText),
      displayName (defaultName)
{
    outputGain.setGainLinear (0.0f);
}

Cab3DInternalProcessor::~Cab3DInternalProcessor()
{
    alive = false;
    messageSide.revoke();
    processing.stop();
}

CabData Cab3DInternalProcessor::readDefaultCabinet()
{
    // The payload is compiled in: it is read once per process and every cabinet gets a copy. The picture's
    // bytes are copied too, so that the panel that shows one decodes it for itself: the process-wide copy
    // never holds decoded pixels, which would outlive the framework.
    static const CabData read = []
    {
        const auto* payload = vandrel::resources::findEmbeddedFile (vandrel::resources::defaultCabinetFile);
        return payload != nullptr ? readCabPayload (payload->data, payload->size, false) : CabData();
    }();
    auto cabinet = read;
    cabinet.picture = vandrel::EncodedPicture (read.picture.bytes());
    return cabinet;
}

juce::String Cab3DInternalProcessor::getDisplayName() const
{
    const std::lock_guard<std::mutex> lock (nameLock);
    return displayName;
}

void Cab3DInternalProcessor::setDisplayName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (nameLock);
    displayName = name;
}

//==============================================================================
void Cab3DInternalProcessor::prepareStages (const juce::dsp::ProcessSpec& spec)
{
    processing.convolver.prepare (spec);
    processing.regenerate = true;
    outputGain.prepare (spec);
    outputGain.setRampDurationSeconds (0.2);
    stages.prepare (spec);
    prepared = true;
}

void Cab3DInternalProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    prepareStages (spec);

    if (! prepared || initialised.load() || firstLoadStarted || loadRequested.load())
        return;

    // The default cabinet is rendered here, before the first block, so that it plays from that block on.
    firstLoadStarted = true;
    setDisplayName (defaultName);
    processing.setCab (readDefaultCabinet());
    processing.runRegeneration();
    processing.regenerate = false;
    initialised = true;
    processing.layoutChanged = true;
    fadeInRequested = true;
}

void Cab3DInternalProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! stages.power)
        return;

    // The fade starts once the first cabinet's response plays.
    if (fadeInRequested.load (std::memory_order_relaxed) && processing.convolver.loaded.load())
    {
        fadeInRequested = false;
        outputGain.setGainLinear (1.0f);
    }

    processing.process (context);
    stages.process (context);
    ModellingDSP::BrastokDSP::applyGain (outputGain, context);
}

void Cab3DInternalProcessor::parameterChanged (const juce::String& id, float value) noexcept
{
    if (stages.parameterChanged (id, value))
        return;

    auto& p = processing;
    if (id == "x")
        p.micX = value;
    else if (id == "y")
        p.micY = value;
    else if (id == "mic")
        p.micIndex = (int) value;
    else if (id == "is45")
        p.is45 = (int) value == 1;
    else if (id == "room")
        p.room = value / 100.0f;
    else if (id == "distance")
        p.distance = value / 100.0f;
    else if (id == "roomalgo")
        p.roomAlgorithm = (int) value;
    else if (id == "legacy")
        p.legacyMode = (int) value;
    else
        return;

    p.regenerate = true;
}

//==============================================================================
void Cab3DInternalProcessor::loadDeferredCab()
{
    if (deferredCab.isNotEmpty() && CabFileCache::cacheFile().existsAsFile())
        loadCab (std::exchange (deferredCab, {}), deferredAnnounce);
}

void Cab3DInternalProcessor::loadCab (const juce::String& requested, bool announce)
{
    const auto name = requested.contains (notFoundPrefix) ? requested.fromFirstOccurrenceOf (notFoundPrefix, false, false) : requested;

    deferredCab = {};
    if (! CabFileCache::cacheFile().existsAsFile())
    {
        deferredCab = name;
        deferredAnnounce = announce;
        return;
    }

    bool usable = false;
    const auto entry = CabFileCache::findCachedCabinet (name, usable);
    if (! usable)
    {
        setDisplayName (notFoundPrefix + name);
        return;
    }

    const bool single = entry.hasType ("singleCab");
    const auto shownBefore = getDisplayName();
    juce::String fileName, entryName;

    if (single || entry.hasType ("packCab"))
    {
        fileName = entry.getProperty ("fileName").toString();
        entryName = single ? juce::String() : entry.getProperty ("name").toString();
        setDisplayName (entry.getProperty ("name").toString());
    }
    else if (! entry.isValid() && (name == defaultName || name == defaultReference))
    {
        // The default cabinet is compiled in, not a file the cache lists: a saved state names it all the same,
        // by its name or by the reference a preset load gives an unnamed cabinet.
        setDisplayName (defaultName);
    }
    else
    {
        setDisplayName (notFoundPrefix + name);
        return;
    }

    loadRequested = true;
    processing.worker.post ([this, fileName, entryName, single = single || fileName.isEmpty(), shownBefore, shown = getDisplayName(), announce] {
        if (! changeCab (fileName, entryName, single, announce))
        {
            // The refused cabinet's name gives way to the one that still plays, unless a newer load took it.
            const std::lock_guard<std::mutex> lock (nameLock);
            if (displayName == shown)
                displayName = shownBefore;
        }
    });
}

bool Cab3DInternalProcessor::changeCab (const juce::String& fileName, const juce::String& entryName, bool isSingle, bool announce)
{
    if (! alive.load())
        return true;

    // Only an absolute path names a file: a relative one would resolve against whatever the working folder is.
    const juce::File file (juce::File::isAbsolutePath (fileName) ? fileName : juce::String());
    CabData data;

    if (fileName.isEmpty() || ! file.existsAsFile())
        data = readDefaultCabinet();
    else if (isSingle)
        data = readCabFile (file);
    else
        data = readCabFromPlainPack (file, entryName.contains (".zqcab") ? entryName : entryName + ".zqcab");

    if (! alive.load())
        return true;
    // A cabinet whose response cannot play is refused: the one that plays stays, or the default when none
    // has played yet.
    const bool refused = data.refusal.isNotEmpty();
    if (refused && initialised.load())
        return false;
    if (refused)
        data = readDefaultCabinet();

    const int speakers = juce::isPositiveAndNotGreaterThan (data.speakerCount, maxSpeakers) ? data.speakerCount : 0;
    processing.setCab (std::move (data));

    messageStepsPending.fetch_add (1, std::memory_order_acq_rel);
    messageSide.post ([this, speakers] {
        foldMicrophone (speakers);
        messageStepsPending.fetch_sub (1, std::memory_order_acq_rel);
    });

    initialised = true;
    processing.layoutChanged = true;
    fadeInRequested = true;

    if (announce)
        messageSide.post ([this, packName = processing.getPackName()] {
            if (changeCallback)
                changeCallback (packName);
        });
    return ! refused;
}

void Cab3DInternalProcessor::foldMicrophone (int speakers)
{
    // A layout of one row (one or two speakers) takes the microphone into the top half, one of one column (one
    // or three) into the left half; a layout with the other row or column back gives the half it came from.
    const auto move = [this] (const char* id, float offset) {
        if (auto* parameter = dirtManager.parameterState.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->getValue()) + offset));
    };
    const auto valueOf = [this] (const char* id) {
        auto* parameter = dirtManager.parameterState.getParameter (id);
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
    };

    if ((speakers == 3 || speakers == 4) && yFolded)
        move ("y", 0.5f), yFolded = false;
    else if ((speakers == 2 || speakers == 1) && valueOf ("y") >= 0.5f)
        move ("y", -0.5f), yFolded = true;

    if ((speakers == 4 || speakers == 2) && xFolded)
        move ("x", 0.5f), xFolded = false;
    else if ((speakers == 1 || speakers == 3) && valueOf ("x") >= 0.5f)
        move ("x", -0.5f), xFolded = true;
}
} // namespace Cab3DDSP
