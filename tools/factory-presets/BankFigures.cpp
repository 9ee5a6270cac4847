/*
 * Renders a rig offline and reduces its output to the figures of the bank table. measurePreset()
 * turns a preset into state bytes for measureRig(), which settles a new processor on silence, then
 * sends the DI phrase and the held sines through that same instance, so earlier probes can still
 * ring into later ones. Rendering replaces a buffer's input with the output, and the figures are
 * read from that buffer. Spectra are unscaled sums, so they serve only as ratios or, in
 * spectrumDistance(), after the common offset is removed.
 */
#include "tools/factory-presets/BankFigures.h"

#include "presets/PresetManager.h"
#include "processor/RadeRedavuvo2AudioProcessor.h"
#include "tools/vandrel-render/DiPhrase.h"
#include "tools/vandrel-render/RenderSession.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vandrel::factory
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// At 48 kHz this gives bins about 1.46 Hz wide, narrow enough to separate the harmonics of a low
// note.
constexpr int measureOrder = 15;  // the sines' measured stretch: 32768 samples
constexpr int welchOrder = 13;    // the DI render's spectrum: 8192-sample frames, half overlapping

// Takes power, not amplitude, hence the factor 10. The floor turns a zero into -300 dB instead of
// minus infinity.
float toDb (double power) { return (float) (10.0 * std::log10 (std::max (power, 1e-30))); }

// Averages over samples and channels together, so a full-scale sine in both channels gives 0.5,
// about -3 dB. The length must be above zero.
double meanSquare (const juce::AudioBuffer<float>& audio, int start, int length)
{
    double sum = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return sum / ((double) length * audio.getNumChannels());
}

float peakDb (const juce::AudioBuffer<float>& audio, int length)
{
    return juce::Decibels::gainToDecibels (audio.getMagnitude (0, length), -200.0f);
}

// Blackman-Harris (four terms): side lobes below -92 dB, so a harmonic 60 dB down is not hidden.
std::vector<float> blackmanHarris (int n)
{
    std::vector<float> w ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double x = juce::MathConstants<double>::twoPi * i / (n - 1);
        w[(size_t) i] = (float) (0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x));
    }
    return w;
}

// Power per bin (both channels summed) of `length` samples from `start`, windowed, in frames of 2^order
// samples that overlap by half; a stretch as long as one frame is one frame.
std::vector<double> powerSpectrum (const juce::AudioBuffer<float>& audio, int start, int length, int order)
{
    // Only whole frames are read: with 8192-sample frames, a stretch of 20000 samples gives frames
    // at 0, 4096 and 8192, and the last 3616 samples are left out. Frames are added up, not
    // averaged, so the values grow with the length.
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    const auto window = blackmanHarris (n);
    std::vector<double> power ((size_t) n / 2 + 1, 0.0);
    // JUCE's transform works in place and needs twice the frame's length. It leaves its results
    // there, so the buffer is cleared before each frame.
    std::vector<float> frame ((size_t) n * 2);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int at = start; at + n <= start + length; at += n / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < n; ++i)
                frame[(size_t) i] = audio.getSample (ch, at + i) * window[(size_t) i];
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += (double) frame[k] * frame[k];
        }
    return power;
}

// The order must be the one the spectrum was made with, or the bins map to wrong frequencies. Bin
// 0 (DC) is left out, and the upper limit is exclusive, so adjoining bands never count a bin
// twice.
double bandPower (const std::vector<double>& power, int order, double low, double high)
{
    const double binHz = rate / (1 << order);
    double sum = 0;
    for (size_t k = 1; k < power.size(); ++k)
        if ((double) k * binHz >= low && (double) k * binHz < high)
            sum += power[k];
    return sum;
}

// Bass share and band levels of a render of the DI phrase.
void spectrumFigures (const juce::AudioBuffer<float>& audio, int length, PresetFigures& figures)
{
    const auto power = powerSpectrum (audio, 0, length, welchOrder);
    figures.bassShareDb = toDb (bandPower (power, welchOrder, 0.0, 150.0) / bandPower (power, welchOrder, 0.0, rate));
    for (int b = 0; b < spectrumBands; ++b)
    {
        // Third-octave bands with band 11 at 1 kHz, reaching from about 891 to 1122 Hz; band 0 is
        // centred near 79 Hz. Each band's upper edge is the next one's lower edge.
        const double centre = 1000.0 * std::pow (2.0, (b - 11) / 3.0);
        figures.bandsDb[(size_t) b] = toDb (bandPower (power, welchOrder, centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0)));
    }
}

juce::AudioBuffer<float> diInput (int extraSamples)
{
    const auto phrase = vandrel::render::diPhrase (rate);
    juce::AudioBuffer<float> audio (2, (int) phrase.size() + extraSamples);
    audio.clear();
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, phrase.data(), (int) phrase.size());
    return audio;
}

// A held sine of `seconds`, starting from silence over 5 ms (a note, not a click).
void fillSine (juce::AudioBuffer<float>& audio, int length, const SineProbe& probe)
{
    const float amplitude = juce::Decibels::decibelsToGain (probe.peakDb);
    const int fade = (int) (0.005 * rate);
    for (int i = 0; i < length; ++i)
    {
        const float ramp = i < fade ? (float) i / (float) fade : 1.0f;
        const float value = ramp * amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * probe.hz * i / rate);
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, i, value);
    }
}
} // namespace

float harmonicDistortionDb (const juce::AudioBuffer<float>& audio, int start, int length, double hz, double sampleRate)
{
    // The length and rate are only checked, in debug builds; the work below uses the file's
    // constants whatever is passed.
    jassert (length == 1 << measureOrder && sampleRate == rate);
    juce::ignoreUnused (length, sampleRate);
    const auto power = powerSpectrum (audio, start, 1 << measureOrder, measureOrder);
    // 12 Hz either side is about 8 bins, which holds the window's main lobe of 4 bins each way, so
    // a tone's whole power is counted.
    const auto around = [&] (double f) { return bandPower (power, measureOrder, f - 12.0, f + 12.0); };
    double harmonics = 0;
    // For 110 Hz the sum runs to the 145th harmonic, 15950 Hz. Harmonics at 1% of the
    // fundamental's amplitude read -40 dB.
    for (int k = 2; k * hz < 16000.0; ++k)
        harmonics += around (k * hz);
    return toDb (harmonics / around (hz));
}

float spectrumDistance (const std::array<float, spectrumBands>& a, const std::array<float, spectrumBands>& b)
{
    // The mean difference is taken out first, so only the shape of the spectrum counts: a preset 6
    // dB louder in every band is at distance 0.
    double mean = 0;
    for (int i = 0; i < spectrumBands; ++i)
        mean += a[(size_t) i] - b[(size_t) i];
    mean /= spectrumBands;
    double sum = 0;
    for (int i = 0; i < spectrumBands; ++i)
    {
        const double d = a[(size_t) i] - b[(size_t) i] - mean;
        sum += d * d;
    }
    return (float) std::sqrt (sum / spectrumBands);
}

PresetFigures measureDi()
{
    const auto audio = diInput (0);
    PresetFigures figures;
    figures.loudnessDb = toDb (meanSquare (audio, 0, audio.getNumSamples()));
    figures.diPeakDb = peakDb (audio, audio.getNumSamples());
    spectrumFigures (audio, audio.getNumSamples(), figures);
    return figures;
}

namespace
{
// Each held sine after a quarter second of silence; the figures over its last 32768 samples.
void measureSines (RadeRedavuvo2AudioProcessor& p, PresetFigures& figures)
{
    const int gap = (int) (0.25 * rate);
    juce::AudioBuffer<float> silence (2, gap);
    const int measured = 1 << measureOrder;
    for (size_t i = 0; i < sineProbes.size(); ++i)
    {
        // The previous pass left the rig's output in this buffer, so it must be cleared to be
        // silence again.
        silence.clear();
        vandrel::render::playSettled (p, silence, gap, blockSize);
        // At least 44768 samples, so the measured stretch starts no sooner than a quarter second
        // after the onset, past the attack.
        const int sineLength = std::max (measured + gap, (int) (sineProbes[i].seconds * rate));
        juce::AudioBuffer<float> sine (2, sineLength);
        fillSine (sine, sineLength, sineProbes[i]);
        vandrel::render::playSettled (p, sine, sineLength, blockSize);
        figures.sinePeakDb[i] = peakDb (sine, sineLength);
        figures.sineRmsDb[i] = toDb (meanSquare (sine, sineLength - measured, measured));
        figures.sineThdDb[i] = harmonicDistortionDb (sine, sineLength - measured, measured, sineProbes[i].hz, rate);
    }
    // Relies on the order of sineProbes: the RMS rise from probe 0 to 2 and from 3 to 5, whichever
    // is larger. Rises of 6 dB and 3 dB give 6.
    figures.compressionDb = std::max (figures.sineRmsDb[2] - figures.sineRmsDb[0], figures.sineRmsDb[5] - figures.sineRmsDb[3]);
}

// Seconds from `from` to the end of the last sample above `threshold` (linear); 0 when none is.
float lastAbove (const juce::AudioBuffer<float>& audio, int from, float threshold)
{
    // Searches backwards, so the first hit is the last loud sample. With `from` at 48000, a hit at
    // 95999 gives 1.0 s.
    for (int i = audio.getNumSamples(); --i >= from;)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (std::abs (audio.getSample (ch, i)) > threshold)
                return (float) ((i + 1 - from) / rate);
    return 0.0f;
}
} // namespace

PresetFigures measureRig (const std::optional<juce::MemoryBlock>& state, const juce::String& name, const ProbePlan& plan)
{
    PresetFigures figures;
    RadeRedavuvo2AudioProcessor p;
    p.setPlayConfigDetails (2, 2, rate, blockSize);
    p.setNonRealtime (true);
    p.prepareToPlay (rate, blockSize);
    // Without a state the processor keeps the rig it starts with, which is how the default rig is
    // measured.
    if (state.has_value())
        p.presetManager->loadState (state->getData(), (int) state->getSize(), name, 0x10100);

    // Half a second of silence first: every unit built and loaded, the cabinets faded in.
    juce::AudioBuffer<float> silence (2, (int) (0.5 * rate));
    silence.clear();
    vandrel::render::playSettled (p, silence, silence.getNumSamples(), blockSize);

    // A probe left out of the plan leaves its figures at their initial values.
    if (((int) plan.probes & (int) Probes::diPhrase) != 0)
    {
        auto audio = diInput ((int) (plan.tailSeconds * rate));
        const int phraseLength = (int) (vandrel::render::diPhraseSeconds * rate);
        vandrel::render::playSettled (p, audio, audio.getNumSamples(), blockSize);
        // Loudness covers the phrase alone, since the added silence would pull it down; the peak
        // on the next line covers the tail too.
        figures.loudnessDb = toDb (meanSquare (audio, 0, phraseLength));
        figures.diPeakDb = peakDb (audio, audio.getNumSamples());
        // The threshold follows the render's own peak: a peak of -6 dB counts the tail down to -66
        // dB.
        figures.tailSeconds = lastAbove (audio, phraseLength, juce::Decibels::decibelsToGain (figures.diPeakDb - 60.0f));
        spectrumFigures (audio, phraseLength, figures);
    }
    if (((int) plan.probes & (int) Probes::sines) != 0)
        measureSines (p, figures);
    p.releaseResources();
    return figures;
}

PresetFigures measurePreset (const FactoryPreset& preset, const ProbePlan& plan, juce::String& problem)
{
    // Any text in `problem` after this call means nothing is rendered, so callers should pass a
    // fresh string for each preset.
    const auto bytes = presetState (preset, problem);
    if (problem.isNotEmpty())
        return {};
    return measureRig (bytes, preset.name, plan);
}
} // namespace vandrel::factory
