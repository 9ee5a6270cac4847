/*
 * Rebuilds a sibling state as a tree that the preset manager can apply. The PARAM children are
 * first gathered into one list, which then feeds both cabinets and the global values, while the
 * gear slots and section switches are read from properties of the root. Gear slots end up as XML
 * text and cabinets as binary tree blocks. Damaged unit text or an unreadable impulse response
 * does not stop the conversion; only that unit's part comes out empty or incomplete.
 */
#include "presets/TessmarkImport.h"
#include "core/AudioFileReading.h"
#include "core/FileReading.h"
#include "core/GearNames.h"
#include "core/StateReading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vandrel::tessmark
{
namespace
{
struct Entry
{
    juce::String id, value;
};

using ParameterList = juce::Array<Entry>;

juce::ValueTree param (const juce::String& id, const juce::String& value)
{
    return juce::ValueTree ("PARAM", { { "id", id }, { "value", value } });
}

double number (const juce::String& text) { return vandrel::state::readDouble (text); }

// Single precision without the undefined conversion of an out-of-range double.
float toFloat (double x)
{
    // NaN belongs to no range, so it is passed on as NaN; a finite excess such as 1e39 is clamped
    // to the largest float.
    if (std::isnan (x))
        return std::numeric_limits<float>::quiet_NaN();
    return (float) juce::jlimit ((double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max(), x);
}

juce::String noneTreeText() { return juce::ValueTree ("none").toXmlString(); }

// A unit's parameter tree text with its automation bindings and (when given) oversampling choice;
// empty when the text does not parse.
juce::String unitText (const juce::String& xml, const juce::String& automation, const juce::var* oversampling)
{
    const auto element = vandrel::state::parseXml (xml);
    if (element == nullptr)
        return {};
    auto tree = juce::ValueTree::fromXml (*element);
    if (! tree.isValid())
        return {};
    // Written even when the automation text is empty, replacing any bindings already inside the
    // unit's own tree.
    tree.setProperty ("automationData", automation, nullptr);
    if (oversampling != nullptr)
        tree.setProperty ("os", *oversampling, nullptr);
    return tree.toXmlString();
}

// Distinguishes two cases: a missing, empty or "null" unit becomes the "none" tree, while text
// that is present but damaged gives an empty string from unitText. An empty osKey means that the
// slot has no oversampling choice, so no "os" property is written.
juce::String slotText (const juce::ValueTree& sibling, const juce::String& dataKey, const juce::String& automationKey,
                       const juce::String& osKey)
{
    const auto data = sibling[juce::Identifier (dataKey)].toString();
    if (data.isEmpty() || data == "null")
        return noneTreeText();
    const auto automation = sibling[juce::Identifier (automationKey)].toString();
    if (osKey.isEmpty())
        return unitText (data, automation, nullptr);
    const juce::var os (vandrel::state::readInteger (sibling[juce::Identifier (osKey)].toString()));
    return unitText (data, automation, &os);
}


// Appends the cabinet children that one sibling parameter gives, in the order of the rows below.
void appendCabinetChildren (juce::ValueTree& unit, const Entry& entry, int side, bool cabLoader, bool withLegacy)
{
    const juce::String prefix = side == 0 ? "cabL" : "cabR";
    const auto& id = entry.id;
    auto add = [&unit] (const char* child, const juce::String& value) { unit.appendChild (param (child, value), nullptr); };

    // Distance and room are scaled by 100, so 0.25 becomes 25.
    if (cabLoader && id == prefix + "Distance") add ("distance", juce::String (number (entry.value) * 100.0));
    if (cabLoader && id == prefix + "Room") add ("room", juce::String (number (entry.value) * 100.0));
    // Depends on no id: the caller sets withLegacy for the first parameter only, so a cabinet gets
    // one such child, or none when the list is empty.
    if (cabLoader && withLegacy) add ("legacy", "1");
    if (id == prefix + "Gain") add ("level", juce::String (number (entry.value)));
    if (id == prefix + "Highpass") add ("highpass", entry.value);
    if (id == prefix + "Lowpass") add ("lowpass", entry.value);
    if (id == prefix + "Pan") add ("pan", entry.value);
    if (id == prefix + "Power") add ("power", entry.value);
    if (cabLoader && id == prefix + "X") add ("x", entry.value);
    if (cabLoader && id == prefix + "Y") add ("y", entry.value);
    if (side == 0 && id == "cabPhase") add ("phase", entry.value);
    // The two impact values carry no side prefix and so reach both cabinets, unlike the phase,
    // which goes to the left one only.
    if (id == "impact") add ("impact", entry.value);
    if (id == "impactalgo") add ("impactalgo", entry.value);
    if (cabLoader && side == 0 && id == "is45L") add ("is45", entry.value);
    if (cabLoader && side == 1 && id == "is45R") add ("is45", entry.value);
}

juce::MemoryBlock cabinetBlock (const juce::ValueTree& sibling, const ParameterList& parameters, int side)
{
    // The pack marker is tested first, so a pack reference stays a CabLoader even if it also
    // contains ".wav". For example, "A;*_ZB" becomes "A.zqcabpack_B", and a plain "A" becomes
    // "A.zqcab".
    auto reference = sibling[side == 0 ? "CabL" : "CabR"].toString();
    bool cabLoader = true;
    if (reference.contains (";*_Z"))
        reference = reference.replace (";*_Z", ".zqcabpack_");
    else if (reference.contains (".wav"))
        cabLoader = false;
    else
        reference << ".zqcab";

    juce::ValueTree unit (cabLoader ? "CabLoader" : "IRLoader");
    if (cabLoader)
    {
        unit.setProperty ("cabfile", reference, nullptr);
    }
    else
    {
        juce::MemoryBlock wav;
        // On failure the unit remains an IRLoader without a name or data, and still receives its
        // level, filter and pan values below.
        if (embedImpulseResponse (reference, wav))
        {
            unit.setProperty ("filename", juce::File (reference).getFileNameWithoutExtension(), nullptr);
            unit.setProperty ("data", wav, nullptr);
        }
    }

    for (int i = 0; i < parameters.size(); ++i)
        appendCabinetChildren (unit, parameters.getReference (i), side, cabLoader, i == 0);

    if (cabLoader)
    {
        // The microphone is stored as its position in the name list; an unknown name gives -1 and
        // adds no child.
        const auto mic = GearNames::tessmarkMicNames().indexOf (sibling[side == 0 ? "MicL" : "MicR"].toString());
        if (mic >= 0)
            unit.appendChild (param ("mic", juce::String (mic)), nullptr);
    }

    juce::MemoryOutputStream out;
    unit.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

juce::ValueTree convertState (const juce::ValueTree& sibling, const juce::String& presetName)
{
    juce::ValueTree out ("RadeRedavuvo2");

    ParameterList parameters;
    // Order is kept, because the first entry also triggers the "legacy" child of a cabinet. Ids
    // containing "Automation" are left out.
    for (const auto& child : sibling)
    {
        if (! child.hasType ("PARAM"))
            continue;
        const auto id = child["id"].toString();
        if (! id.contains ("Automation"))
            parameters.add ({ id, child["value"].toString() });
    }

    const juce::var ampOs (vandrel::state::readInteger (sibling["AmpOS"].toString()));
    // Calls unitText directly, so a missing amp gives empty text and not the "none" tree that an
    // empty pedal or effect slot gets.
    out.setProperty ("amp", unitText (sibling["AmpData"].toString(), sibling["AmpDataAutomation"].toString(), &ampOs), nullptr);

    for (int i = 0; i < 4; ++i)
    {
        const juce::String n (i);
        out.setProperty ("pedal" + n, slotText (sibling, "PedalData" + n, "PedalDataAutomation" + n, "PedalOS" + n), nullptr);
    }
    // The source fills four pedal slots; the fifth is written explicitly as empty.
    out.setProperty ("pedal4", noneTreeText(), nullptr);

    for (int i = 0; i < 5; ++i)
    {
        const juce::String n (i);
        out.setProperty ("fx" + n, slotText (sibling, "FXData" + n, "FXDataAutomation" + n, {}), nullptr);
    }

    for (int side = 0; side < 2; ++side)
        out.setProperty ("cab" + juce::String (side), cabinetBlock (sibling, parameters, side), nullptr);

    for (const auto& entry : parameters)
    {
        const auto& id = entry.id;
        // Ids outside this chain are dropped here. The mix moves from 0..1 to -100..100, so 0.25
        // becomes -50 and 0.5 becomes 0. The output level is shifted by a fixed amount and
        // narrowed to single precision before it is turned into text.
        if (id == "doubleTracker" || id == "gate" || id == "inVolume")
            out.appendChild (param (id, juce::String (number (entry.value))), nullptr);
        else if (id == "outVolume")
            out.appendChild (param (id, juce::String (toFloat (number (entry.value) - 7.19))), nullptr);
        else if (id == "cabMix")
            out.appendChild (param ("cabmix", juce::String (number (entry.value) * 200.0 - 100.0)), nullptr);
    }

    // Each pair is the target id and the root property it is read from; all five children are
    // appended even if the property is absent.
    const std::pair<const char*, const char*> switches[] = {
        { "pre", "pedalsOn" }, { "post", "fxOn" }, { "amp", "ampOn" }, { "cab", "cabOn" }, { "routing", "input" }
    };
    for (const auto& [id, key] : switches)
        out.appendChild (param (id, juce::String (vandrel::state::readInteger (sibling[key].toString()))), nullptr);

    // A missing name is treated like a stored "none", and both fall back to the caller's name. A
    // stored empty name is kept as it is.
    auto name = sibling.hasProperty ("presetName") ? sibling["presetName"].toString() : juce::String ("none");
    if (name == "none")
        name = presetName.isNotEmpty() ? presetName : juce::String ("PRESETS");
    out.setProperty ("presetName", name, nullptr);
    return out;
}

bool embedImpulseResponse (const juce::String& path, juce::MemoryBlock& destination)
{
    // Checked on the string before a juce::File is built from it, since that constructor expects
    // an absolute path.
    if (! juce::File::isAbsolutePath (path) || ! path.endsWithIgnoreCase (".wav"))
        return false;

    // Only the head is needed: the header and 0.2 s of data at the largest rate and channel count.
    juce::MemoryBlock head;
    if (vandrel::readFileHeadBytes (juce::File (path), vandrel::state::maxStateBytes, head) != vandrel::ReadStatus::ok)
        return false;
    vandrel::audio::WavImage trimmed;
    juce::String problem;
    if (! vandrel::audio::makeWavImage (head.getData(), head.getSize(), 200, trimmed, problem))
        return false;
    const int rate = trimmed.sampleRate, channels = trimmed.channels;

    juce::WavAudioFormat wav;
    // The stream refers to the bytes in `trimmed` without copying them, so `trimmed` must outlive
    // the reader. The final true makes JUCE delete the stream if no reader can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (trimmed.image, false), true));
    if (reader == nullptr)
        return false;

    // Integer arithmetic truncates: 44,100 Hz gives 8,820 frames and 11 Hz gives 2. Below 5 Hz the
    // result is 0, and the read is then skipped. Even 768,000 x 200 fits in an int.
    const int frames = rate * 200 / 1000;
    const int toRead = (int) juce::jmin ((juce::int64) frames, reader->lengthInSamples);
    const int kept = juce::jmin (channels, 2);

    juce::AudioBuffer<float> buffer (kept, frames);
    // The buffer has the full length whatever the file holds, so clearing it supplies the silence
    // after a short file.
    buffer.clear();
    if (toRead > 0 && ! reader->read (&buffer, 0, toRead, 0, true, kept > 1))
        return false;

    // Built in a local block so that every failure below leaves `destination` alone. The inner
    // scope matters too: destroying the writer finishes the WAV header and releases the stream,
    // which has to happen before the block is moved out.
    juce::MemoryBlock image;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream> (image, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) kept, 32, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();  // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
            return false;
    }
    destination = std::move (image);
    return true;
}

} // namespace vandrel::tessmark
