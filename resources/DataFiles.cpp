/*
 * Builds the bytes of the compiled-in data files. dataFileMakers() lists file names with
 * functions, and the audio, pictures and payloads are made when a listed function is called. The
 * microphone and noise makers wrap synthesised samples as float WAV files. The cabinet maker draws
 * two pictures through encodePng and joins them with settings and samples in one stream.
 */
#include "resources/DataFiles.h"

#include "core/GearFactory.h"
#include "core/GearNames.h"
#include "resources/SnapshotFiles.h"
#include "resources/generators/CabinetAudio.h"
#include "resources/generators/Synthesis.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace vandrel::resources
{
namespace
{
namespace audio = vandrel::defaultimpulse;

// Copies the bytes out, because the stream frees its block when it goes out of scope.
std::vector<unsigned char> bytesOf (const juce::MemoryOutputStream& out)
{
    const auto* data = static_cast<const unsigned char*> (out.getData());
    return { data, data + out.getDataSize() };
}

// One speaker seen from the front: the basket ring, the cone with its ribs and the dust cap.
void drawSpeaker (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto centre = area.getCentre();
    g.setColour (juce::Colour (0xff2a2a2a));
    g.fillEllipse (area);
    g.setColour (juce::Colour (0xff4a4a4a));
    g.drawEllipse (area.reduced (area.getWidth() * 0.02f), area.getWidth() * 0.02f);

    const auto cone = area.reduced (area.getWidth() * 0.08f);
    // The radial gradient runs from the centre to the corner of the cone's bounding box, about
    // 1.41 times the cone's radius, so the rim is still short of the end colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3731), centre, juce::Colour (0xff15130f),
                                             cone.getTopLeft(), true));
    g.fillEllipse (cone);

    g.setColour (juce::Colour (0x30ffffff));
    // The innermost ring, at 0.2 of the cone's width, disappears under the dust cap, which is
    // drawn later at 0.22.
    for (float ring = 0.2f; ring < 0.95f; ring += 0.15f)
        g.drawEllipse (cone.withSizeKeepingCentre (cone.getWidth() * ring, cone.getHeight() * ring), 2.0f);

    g.setColour (juce::Colour (0xff58534c));
    g.fillEllipse (cone.withSizeKeepingCentre (cone.getWidth() * 0.22f, cone.getHeight() * 0.22f));
}

// The stage picture the 3D cabinet panel draws: 1153 x 1052 pixels with the four speakers where the
// cabinet geometry puts them (x = 29.25 + 576.5 column, y = 4 + 526 row, 518 x 518).
void drawFenlisPicture (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
    g.setColour (juce::Colour (0xff221f1b));
    g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, 1153.0f, 1052.0f).reduced (6.0f), 24.0f);

    // The integer division and remainder must come before the casts: i = 3 gives column 1, row 1,
    // so x = 605.75, y = 530.
    for (int i = 0; i < 4; ++i)
        drawSpeaker (g, { 29.25f + 576.5f * (float) (i % 2), 4.0f + 526.0f * (float) (i / 2), 518.0f, 518.0f });
}

// The menu icon: the cabinet's outline with its four speakers.
void drawFenlisIcon (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff221f1b));
    g.fillRoundedRectangle (2.0f, 4.0f, 60.0f, 56.0f, 5.0f);
    g.setColour (juce::Colour (0xffb0a690));
    g.drawRoundedRectangle (2.0f, 4.0f, 60.0f, 56.0f, 5.0f, 2.0f);
    for (int i = 0; i < 4; ++i)
        g.fillEllipse (8.0f + 26.0f * (float) (i % 2), 9.0f + 24.0f * (float) (i / 2), 22.0f, 22.0f);
}

// A cabinet payload as the cabinet readers take it: settings text, icon, samples, picture.
std::vector<unsigned char> fenlisPayload()
{
    juce::ValueTree settings ("Cab3D");
    settings.setProperty ("name", defaultCabinetName, nullptr);
    settings.setProperty ("confx12", 4, nullptr);

    const auto icon = encodePng (64, 64, drawFenlisIcon);
    const auto picture = encodePng (1153, 1052, drawFenlisPicture);
    const auto samples = audio::makeCabinetResponse();

    // The stream carries no field tags, so the order and widths of these writes are the format.
    // Lengths precede their data.
    juce::MemoryOutputStream out;
    out.writeString (settings.toXmlString());
    out.writeInt64 ((juce::int64) icon.size());
    out.write (icon.data(), icon.size());
    // This counts samples, not bytes: each one takes four bytes after the rate.
    out.writeInt64 ((juce::int64) samples.size());
    out.writeInt64 (audio::cabinetRate);
    for (float sample : samples)
        out.writeFloat (sample);
    out.writeInt64 ((juce::int64) picture.size());
    out.write (picture.data(), picture.size());
    return bytesOf (out);
}
} // namespace

std::vector<unsigned char> encodePng (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // The software image type keeps the pixels in ordinary memory, and `true` clears them to
    // transparent before drawing.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        // The scope ends the graphics context before the image is encoded, so the drawing is
        // finished by then.
        juce::Graphics g (image);
        draw (g);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return bytesOf (out);
}

std::vector<DataFileMaker> dataFileMakers()
{
    std::vector<DataFileMaker> makers;
    const auto& microphones = GearNames::cabMicNames();

    // The lambda takes i by value because it runs after the loop has ended. The same i picks name
    // and response, so makeMicrophoneResponse must follow the order of the names.
    for (int i = 0; i < microphones.size(); ++i)
        makers.push_back ({ (microphones[i] + ".wav").toStdString(),
                            [i] { return audio::floatWavFile (audio::makeMicrophoneResponse (i), audio::cabinetRate); } });

    makers.push_back ({ "MIC45.wav", [] { return audio::floatWavFile (audio::makeMic45Response(), audio::cabinetRate); } });
    makers.push_back ({ "White.wav", [] { return audio::floatWavFile (audio::makeRoomNoise(), audio::cabinetRate); } });
    makers.push_back ({ defaultCabinetFile, fenlisPayload });

    makers.push_back ({ defaultSnapshotFile, makeDefaultSnapshot });
    for (std::size_t i = 0; i < std::size (RadeRedavuvo2::snapshotUnits); ++i)
        makers.push_back ({ RadeRedavuvo2::snapshotUnits[i].name + std::string (unitSnapshotExtension), [i] { return makeUnitSnapshot (i); } });
    makers.push_back ({ embeddedPackFile, makeEmbeddedPack });
    return makers;
}
} // namespace vandrel::resources
