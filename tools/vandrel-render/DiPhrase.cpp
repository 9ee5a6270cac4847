/*
 * Synthesises a short mono guitar phrase with the Karplus-Strong method, where a burst of noise
 * circulates in a delay line and decays into a tone. diPhrase makes a silent buffer and one
 * generator with a fixed seed, and pluck mixes each note of the table into it. The notes share
 * that generator, so adding or moving one changes the noise of those after it.
 */
#include "tools/vandrel-render/DiPhrase.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vandrel::render
{
namespace
{
struct Note
{
    double start;    // seconds
    double midi;     // note number
    double duration; // seconds
    float level;
};

// A low riff and an open chord: E2, G2, A2 palm-muted, then an E major strum.
const Note phrase[] = {
    { 0.00, 40, 0.30, 0.8f }, { 0.35, 40, 0.30, 0.8f }, { 0.70, 43, 0.30, 0.8f }, { 1.05, 45, 0.55, 0.8f },
    { 1.70, 40, 0.30, 0.8f }, { 2.05, 47, 0.25, 0.7f }, { 2.35, 45, 0.60, 0.8f },
    { 3.10, 40, 2.20, 0.6f }, { 3.12, 47, 2.20, 0.55f }, { 3.14, 52, 2.20, 0.5f },
    { 3.16, 56, 2.20, 0.45f }, { 3.18, 59, 2.20, 0.45f }, { 3.20, 64, 2.20, 0.4f },
};

void pluck (std::vector<float>& out, double rate, const Note& note, std::mt19937& random)
{
    const double hz = 440.0 * std::pow (2.0, (note.midi - 69.0) / 12.0);
    // The line's length sets the pitch: note 40 is about 82.4 Hz, 535 samples at 44100.
    const int period = std::max (2, (int) std::round (rate / hz));
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> line ((size_t) period);
    for (auto& s : line)
        s = noise (random) * note.level;

    const int start = (int) (note.start * rate);
    const int length = (int) (note.duration * rate);
    const float damping = 0.996f;
    int index = 0;
    for (int i = 0; i < length && start + i < (int) out.size(); ++i)
    {
        const int next = (index + 1) % period;
        const float value = line[(size_t) index];
        // Averaging neighbours dulls the highs first, as on a string.
        line[(size_t) index] = damping * 0.5f * (value + line[(size_t) next]);
        index = next;
        // Fades the last 441 samples towards zero, so the cut-off makes no click.
        const float releaseGain = i > length - 441 ? (float) (length - i) / 441.0f : 1.0f;
        out[(size_t) (start + i)] += value * releaseGain * 0.25f;
    }
}
} // namespace


std::vector<float> diPhrase (double rate)
{
    std::vector<float> mono ((size_t) (diPhraseSeconds * rate), 0.0f);
    std::mt19937 random (1234);
    for (const auto& note : phrase)
        pluck (mono, rate, note, random);
    return mono;
}
} // namespace vandrel::render
