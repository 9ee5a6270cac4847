/*
 * Builds the microphone, 45-degree, room and cabinet audio from constant tables and fixed seeds.
 * The microphone and 45-degree colourings share one path: a table row becomes a fresh filter
 * chain, a unit impulse runs through it, the tail is faded and the peak scaled. The cabinet goes
 * through speakerResponse instead, which adds decaying noise, and the room is unfiltered noise. No
 * state outlives a call, so the calls can come in any order.
 */
#include "resources/generators/CabinetAudio.h"
#include "resources/generators/Synthesis.h"

namespace vandrel::defaultimpulse
{
namespace
{
// One microphone's colouring as a chain of biquads run over a unit impulse.
struct Band
{
    Biquad::Type type;
    // gainDb acts only in peak bands; the pass filters compute their coefficients without it.
    double frequency, q, gainDb;
};

// numBands counts the filled entries of bands. A three-band row leaves the fourth zeroed, and a
// filter built from that would compute 0 / 0 for its alpha and turn the response into NaN.
struct Voicing
{
    Band bands[4];
    int numBands;
};

// Low cut (and the proximity bump of the dynamics and ribbons), presence, top-end roll-off.
constexpr Voicing voicings[numMicrophones] = {
    { { { Biquad::highPass, 90, 0.7, 0 }, { Biquad::peak, 180, 1.0, 2 }, { Biquad::peak, 5000, 1.2, 5 }, { Biquad::lowPass, 12000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 80, 0.7, 0 }, { Biquad::peak, 200, 1.0, 3 }, { Biquad::peak, 4500, 1.0, 4 }, { Biquad::lowPass, 11000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 40, 0.7, 0 }, { Biquad::peak, 3000, 0.7, 2 }, { Biquad::peak, 9000, 1.0, 3 }, { Biquad::lowPass, 18000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 50, 0.7, 0 }, { Biquad::peak, 6000, 0.8, -4 }, { Biquad::lowPass, 9000, 0.7, 0 } }, 3 },
    { { { Biquad::highPass, 100, 0.7, 0 }, { Biquad::peak, 1500, 1.0, 3 }, { Biquad::peak, 5500, 1.2, 3 }, { Biquad::lowPass, 12000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 70, 0.7, 0 }, { Biquad::peak, 3500, 1.0, 3.5 }, { Biquad::lowPass, 13000, 0.7, 0 } }, 3 },
    { { { Biquad::highPass, 60, 0.7, 0 }, { Biquad::peak, 250, 1.0, 2 }, { Biquad::peak, 4000, 1.0, 4 }, { Biquad::lowPass, 14000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 40, 0.7, 0 }, { Biquad::peak, 10000, 0.9, 3 }, { Biquad::lowPass, 19000, 0.7, 0 } }, 3 },
    { { { Biquad::highPass, 45, 0.7, 0 }, { Biquad::peak, 7000, 1.0, 4 }, { Biquad::lowPass, 19000, 0.7, 0 } }, 3 },
    { { { Biquad::highPass, 60, 0.7, 0 }, { Biquad::peak, 2500, 0.8, 2 }, { Biquad::peak, 8000, 1.0, -3 }, { Biquad::lowPass, 10000, 0.7, 0 } }, 4 },
    { { { Biquad::highPass, 40, 0.7, 0 }, { Biquad::peak, 150, 1.0, 2 }, { Biquad::peak, 5000, 0.7, -5 }, { Biquad::lowPass, 8000, 0.7, 0 } }, 4 },
};

constexpr Voicing offAxis = { { { Biquad::peak, 4000, 0.8, -4 }, { Biquad::lowPass, 7000, 0.7, 0 } }, 2 };

std::vector<float> impulseThrough (const Voicing& voicing)
{
    std::vector<Biquad> chain;
    for (int b = 0; b < voicing.numBands; ++b)
        chain.emplace_back (voicing.bands[b].type, voicing.bands[b].frequency, voicing.bands[b].q,
                            voicing.bands[b].gainDb, cabinetRate);

    std::vector<double> response ((std::size_t) microphoneSamples);
    for (int i = 0; i < microphoneSamples; ++i)
    {
        double x = i == 0 ? 1.0 : 0.0;
        // By reference, since each filter carries its past samples into the next call; a copy
        // would forget them and leave silence after sample 0.
        for (auto& f : chain)
            x = f.process (x);
        response[(std::size_t) i] = x;
    }

    // The fade makes sample 2047 exactly zero and leaves those before 1792 untouched. Scaling
    // comes after it, so the 0.9 peak holds for the faded result.
    fadeOutEnd (response, 256);
    return scaledToPeak (response, 0.9);
}
} // namespace

std::vector<float> makeMicrophoneResponse (int index)
{
    if (index < 0 || index >= numMicrophones)
        return {};
    return impulseThrough (voicings[index]);
}

std::vector<float> makeMic45Response()
{
    return impulseThrough (offAxis);
}

std::vector<float> makeRoomNoise()
{
    Random random { 0x0cab00f00dull };
    std::vector<float> noise ((std::size_t) roomNoiseSamples);
    for (auto& v : noise)
        v = (float) (0.5 * random.nextBipolar());
    return noise;
}

std::vector<float> makeCabinetResponse()
{
    // Four 12-inch speakers in a closed back: the box's low bump around 110 Hz, an even midrange, the cones'
    // presence rise near 2.8 kHz and a steep roll-off above 5 kHz.
    const std::vector<Biquad> filters {
        { Biquad::highPass, 75.0, 0.7, 0.0, cabinetRate },
        { Biquad::highPass, 75.0, 0.7, 0.0, cabinetRate },
        { Biquad::peak, 110.0, 1.0, 3.0, cabinetRate },
        { Biquad::peak, 2800.0, 0.9, 3.0, cabinetRate },
        { Biquad::lowPass, 6500.0, 0.7, 0.0, cabinetRate },
        { Biquad::lowPass, 6500.0, 0.7, 0.0, cabinetRate },
    };

    // The noise's fast part falls to 1/e in 1.5 ms, the slow part, 1 % as strong, in 30 ms. By 10
    // ms the slow part is the larger: about 0.0072 against 0.0013.
    return scaledToPeak (speakerResponse (0xf3e1154412ull, cabinetResponseSamples, cabinetRate, filters, 0.0015, 0.03, 0.01, 0.1), 0.9);
}
} // namespace vandrel::defaultimpulse
