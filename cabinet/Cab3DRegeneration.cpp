/*
 * Renders the response the convolver plays from a cabinet's dry response, the microphone and the
 * room settings. runRegeneration takes one snapshot of the settings under cabinetLock, looks for
 * an equal render in a shared cache, and otherwise calls render. That applies the microphone's
 * impulse, sums the shaped speaker passes the mode asks for, and mixes in a room built from the
 * dry response. The distance shaper keeps its state between passes and between renders, so the
 * order of passes is part of the result and the starting state is part of the cache key.
 */
#include "cabinet/Cab3D.h"

#include "core/GearNames.h"
#include "dsp/OneShotConvolution.h"
#include "dsp/Resample.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <list>
#include <mutex>
#include <vector>

namespace Cab3DDSP
{
namespace
{
constexpr RoomPreset roomPresets[] = {
    { 60.0f, 28.2f, 0.18f, 0.13f, -3.70387e-05f, 0.16f, 0.09f, 0.19f },
    { 22.8f, 71.2f, 0.1f, 0.22f, -3.70387e-05f, 0.08f, 0.2f, 0.09f },
    { 66.8f, 0.0f, 0.29f, 0.14f, -3.70387e-05f, 0.08f, 0.46f, 0.72f },
    { 13.0f, 57.8f, 0.36f, 0.15f, -3.70387e-05f, 0.54f, 0.0f, 0.06f },
    { 0.0f, 65.8f, 0.36f, 0.11f, -3.70387e-05f, 0.54f, 0.15f, 0.06f },
    { 80.2f, 25.4f, 0.3f, 0.22f, -3.70387e-05f, 0.76f, 0.15f, 0.37f },
    { 80.2f, 25.4f, 0.3f, 0.22f, -3.70387e-05f, 0.76f, 0.41f, 0.15f },
    { 36.2f, 0.0f, 0.3f, 0.37f, -3.70387e-05f, 0.11f, 0.06f, 0.67f },
};

// The name must match exactly, case included. The result points into the table itself, so the
// caller owns nothing.
const vandrel::resources::EmbeddedFile* findResource (ResourceFiles files, const juce::String& name) noexcept
{
    for (const auto& file : files)
        if (file.fileName != nullptr && name == file.fileName)
            return &file;
    return nullptr;
}

// The resource as one channel of exactly `length` samples (cut, or padded with silence); silence when the
// resource is missing or unreadable.
juce::AudioBuffer<float> readResourceAsLength (ResourceFiles files, const juce::String& name, int length)
{
    juce::AudioBuffer<float> audio;
    int rate = 0;
    if (const auto* file = findResource (files, name))
        readAudioFromMemory (audio, file->data, file->size, rate);

    juce::AudioBuffer<float> out (1, length);
    out.clear();
    if (audio.getNumChannels() > 0)
        out.copyFrom (0, 0, audio, 0, 0, std::min (length, audio.getNumSamples()));
    return out;
}

// One channel of exactly `length` samples from channel 0 of `buffer`, cut or padded with silence.
void cutOrPad (juce::AudioBuffer<float>& buffer, int length)
{
    // The flags keep the old samples and clear what is added; without the second one a lengthened
    // buffer would end in undefined samples.
    buffer.setSize (1, length, true, true, false);
}

// The sum runs in double so that long, quiet buffers lose little precision. An empty buffer gives
// 0, which mixRoom takes as nothing to scale by.
double rmsOf (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (n < 1 || buffer.getNumChannels() < 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    return std::sqrt (sum / n);
}

// The envelope generator with the framework's rules for attack, decay, sustain and release steps.
class Envelope
{
public:
    Envelope (float rate, float attack, float decay, float sustainLevel, float release)
        : sustain (sustainLevel), releaseSeconds (release), sampleRate (rate)
    {
        // Steps are per sample: an attack of 0.01 s at 48 kHz climbs 1/480 each time. A time of
        // zero gives step 0, which noteOn and next read as a stage to skip.
        attackStep = attack > 0.0f ? 1.0f / (rate * attack) : 0.0f;
        decayStep = decay > 0.0f ? (1.0f - sustain) / (rate * decay) : 0.0f;
    }

    void noteOn() noexcept
    {
        if (attackStep > 0.0f)
            state = State::attack, value = 0.0f;
        else if (decayStep > 0.0f)
            state = State::decay, value = 1.0f;
        else
            state = State::sustain, value = sustain;
    }

    void noteOff() noexcept
    {
        if (state == State::idle)
            return;
        if (releaseSeconds > 0.0f)
        {
            // The step is taken from the level at note-off, so the release lasts the same time
            // from whatever level it starts.
            releaseStep = value / (sampleRate * releaseSeconds);
            state = State::release;
        }
        else
        {
            state = State::idle, value = 0.0f;
        }
    }

    float next() noexcept
    {
        switch (state)
        {
            case State::idle: value = 0.0f; break;
            case State::attack:
                value += attackStep;
                // Clamped to exactly 1, as the last step may overshoot; the decay then starts from
                // a known level.
                if (value >= 1.0f)
                {
                    value = 1.0f;
                    state = decayStep > 0.0f ? State::decay : State::sustain;
                }
                break;
            case State::decay:
                value -= decayStep;
                if (value <= sustain)
                    value = sustain, state = State::sustain;
                break;
            case State::sustain: value = sustain; break;
            case State::release:
                value -= releaseStep;
                if (value <= 0.0f)
                    value = 0.0f, state = State::idle;
                break;
        }
        return value;
    }

private:
    enum class State { idle, attack, decay, sustain, release };
    State state = State::idle;
    float value = 0.0f, attackStep = 0.0f, decayStep = 0.0f, releaseStep = 0.0f;
    const float sustain, releaseSeconds, sampleRate;
};

// Compares representations, not values: a NaN equals the same NaN, so such a setting can still hit
// the cache, while 0.0 and -0.0 count as different.
bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

bool sameSettings (const RenderSettings& a, const RenderSettings& b) noexcept
{
    for (size_t i = 0; i < a.distances.size(); ++i)
        if (! sameBits (a.distances[i], b.distances[i]))
            return false;
    return a.speakerCount == b.speakerCount && sameBits (a.micX, b.micX) && sameBits (a.micY, b.micY) && a.micIndex == b.micIndex
           && a.is45 == b.is45 && sameBits (a.room, b.room) && sameBits (a.distance, b.distance) && a.roomAlgorithm == b.roomAlgorithm
           && a.legacyMode == b.legacyMode;
}

// A regeneration is a pure function of the cabinet's dry response and rate, the settings, the resource table
// and the distance shaper's state when it starts; every cabinet unit renders the default cabinet at its first
// prepare, a restore builds its units again, and the render costs milliseconds of the build. The few recent
// renders are kept whole (the dry response compared sample for sample, every setting bit for bit): a repeat
// takes a copy of the same samples and leaves the shaper as the render left it. [any thread but audio]
class RenderCache
{
public:
    // Holds references only, so it must not outlive the caller's objects. The shaper has to be a
    // copy of the state before the render, because the render changes the live one.
    struct Request
    {
        const juce::AudioBuffer<float>& dry;
        float rate;
        const RenderSettings& settings;
        ResourceFiles files;
        const DistanceShaper& shaper;
    };

    static RenderCache& instance();

    bool find (const Request& r, juce::AudioBuffer<float>& response, DistanceShaper& shaperAfter)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto it = entries.begin(); it != entries.end(); ++it)
        {
            if (! matches (*it, r))
                continue;
            // Copied while the lock is held, since another unit's add could drop this entry as
            // soon as it is released.
            response.setSize (1, (int) it->response.size(), false, false, true);
            std::copy (it->response.begin(), it->response.end(), response.getWritePointer (0));
            shaperAfter = it->shaperAfter;
            // Moves the node to the front without copying its samples, which keeps the least
            // recently used entry at the back, where add removes it.
            entries.splice (entries.begin(), entries, it);
            return true;
        }
        return false;
    }

    void add (const Request& r, const juce::AudioBuffer<float>& response, const DistanceShaper& shaperAfter)
    {
        const int length = r.dry.getNumSamples();
        if (r.dry.getNumChannels() < 1 || response.getNumChannels() < 1 || length > maxSamples || response.getNumSamples() > maxSamples)
            return;

        const auto* out = response.getReadPointer (0);
        // The sample copies are made before the lock is taken, so other units wait only for the
        // list change.
        Entry entry { std::vector<float> (r.dry.getReadPointer (0), r.dry.getReadPointer (0) + length), r.rate, r.settings,
                      r.files.data(), r.files.size(), r.shaper,
                      std::vector<float> (out, out + response.getNumSamples()), shaperAfter };

        const std::lock_guard<std::mutex> lock (mutex);
        entries.push_front (std::move (entry));
        while (entries.size() > maxEntries)
            entries.pop_back();
    }

private:
    // A cabinet's response is cut to 200 ms at its own rate: at most 76,800 samples at 384 kHz, both sides.
    static constexpr size_t maxEntries = 4;
    // 131,072 samples, well above the 76,800 worked out above. A longer render is still played,
    // just not kept.
    static constexpr int maxSamples = 1 << 17;

    struct Entry
    {
        std::vector<float> dry;
        float rate;
        RenderSettings settings;
        const vandrel::resources::EmbeddedFile* files;
        size_t fileCount;
        DistanceShaper shaperBefore;
        std::vector<float> response;  // channel 0, the only one a render gives
        DistanceShaper shaperAfter;
    };

    static bool matches (const Entry& e, const Request& r) noexcept
    {
        const int length = r.dry.getNumSamples();
        // The length test must come before the memcmp, which reads that many samples from both
        // sides. Resource tables are compared by address and size, not content, so a table must
        // not change in place while entries refer to it.
        return r.dry.getNumChannels() > 0 && (int) e.dry.size() == length && sameBits (e.rate, r.rate) && e.files == r.files.data()
               && e.fileCount == r.files.size() && sameBits (e.shaperBefore.slewValue, r.shaper.slewValue)
               && sameBits (e.shaperBefore.feedback, r.shaper.feedback) && sameSettings (e.settings, r.settings)
               && std::memcmp (e.dry.data(), r.dry.getReadPointer (0), (size_t) length * sizeof (float)) == 0;
    }

    std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
};

// Made when the library loads, before any worker that renders: objects made later go first at exit, so a
// render still running then finds the cache alive.
RenderCache theRenderCache;

RenderCache& RenderCache::instance() { return theRenderCache; }
} // namespace

juce::Rectangle<float> speakerRectangle (int index) noexcept
{
    // Speakers fill a grid two wide, row by row. Index 3 gives column 1 and row 1, so its square
    // starts at x = 605.75 and y = 530.
    const int column = index % 2, row = index / 2;
    return { 29.25f + 576.5f * (float) column, 4.0f + 526.0f * (float) row, 518.0f, 518.0f };
}

std::array<float, maxSpeakers> speakerDistances (int count, float micX, float micY) noexcept
{
    // Slots past the count stay 0. Each axis is divided by the spacing of the grid, so distances
    // are in speaker spacings: a microphone on one speaker's centre is 0 from it and 1 from its
    // neighbour beside or below.
    std::array<float, maxSpeakers> distances {};
    for (int i = 0; i < std::min (count, maxSpeakers); ++i)
    {
        const auto speaker = speakerRectangle (i);
        distances[(size_t) i] = std::hypot ((micX * stageWidth) / 576.5f - (speaker.getX() + 0.5f * speaker.getWidth()) / 576.5f,
                                            (micY * stageHeight) / 526.0f - (speaker.getY() + 0.5f * speaker.getHeight()) / 526.0f);
    }
    return distances;
}

int nearestSpeaker (const std::array<float, maxSpeakers>& distances, int count) noexcept
{
    // A tie keeps the lower index. A count of 0 also gives 0, which is still a valid slot in the
    // array.
    int nearest = 0;
    for (int i = 1; i < std::min (count, maxSpeakers); ++i)
        if (distances[(size_t) i] < distances[(size_t) nearest])
            nearest = i;
    return nearest;
}

juce::String microphoneName (int index)
{
    const auto& names = GearNames::cabMicNames();
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

RoomPreset roomPreset (int index) noexcept
{
    return juce::isPositiveAndBelow (index, (int) std::size (roomPresets)) ? roomPresets[index] : RoomPreset {};
}

ResourceFiles compiledInResources() noexcept
{
    return vandrel::resources::embeddedDataFiles();
}

// On failure the buffer is left as one empty channel and the rate is not written, so callers must
// test the result or the length before using either.
bool readAudioFromMemory (juce::AudioBuffer<float>& out, const void* data, size_t size, int& rate)
{
    double fileRate = 0.0;
    if (data == nullptr || size == 0
        || ! IRConvolver::readAudio (std::make_unique<juce::MemoryInputStream> (data, size, false), 0, 0.0f, out, fileRate))
    {
        out.setSize (1, 0);
        return false;
    }
    rate = (int) fileRate;
    return true;
}

bool convolveWithNamedImpulse (float rate, juce::AudioBuffer<float>& target, const juce::String& name, ResourceFiles files)
{
    const auto* file = findResource (files, name + ".wav");
    juce::AudioBuffer<float> ir;
    int irRate = 0;
    // The target is untouched when the impulse is missing or unreadable. render ignores this
    // result, so an unknown microphone leaves the cabinet's response as it was.
    if (file == nullptr || ! readAudioFromMemory (ir, file->data, file->size, irRate))
        return false;

    // The limit counts samples at the target's rate, before any conversion.
    const int limit = (int) (rate * maxResponseMs / 1000.0f);
    if (limit < ir.getNumSamples())
        ir.setSize (1, limit, true);

    if ((float) irRate != rate)
    {
        juce::AudioBuffer<float> converted;
        resampleBuffer (converted, ir, (float) irRate, rate);
        ir = std::move (converted);
    }

    convolveOneShot (target, ir, true);
    return true;
}

juce::AudioBuffer<float> makeRoomImpulse (const RoomPreset& preset, int length, float rate, ResourceFiles files)
{
    juce::AudioBuffer<float> impulse (1, std::max (length, 0));
    impulse.clear();
    if (length < 1)
        return impulse;

    // Two copies of the same noise, each with its own gain and delay, make up the room.
    auto a = readResourceAsLength (files, "White.wav", length);
    auto b = readResourceAsLength (files, "White.wav", length);
    a.applyGain (preset.gainA);
    b.applyGain (preset.gainB);

    for (const auto& [copy, delayMs] : { std::pair { &a, preset.delayAMs }, std::pair { &b, preset.delayBMs } })
    {
        // A delay of 10 ms at 48 kHz starts the copy at sample 480. The copy is shortened by the
        // same amount to stay inside the impulse, and one delayed past the end adds nothing.
        const int offset = (int) (delayMs * rate / 1000.0f);
        if (offset >= 0 && offset < length)
            impulse.addFrom (0, offset, *copy, 0, 0, length - offset);
    }

    // Note-on before sample 0, note-off at the sample the attack time gives (0 for every preset), whose
    // release step is taken at once.
    const float attackSeconds = preset.attack / 10.0f;
    Envelope envelope (rate, attackSeconds, preset.decaySeconds, preset.sustain, preset.releaseSeconds);
    envelope.noteOn();
    const int noteOff = (int) ((attackSeconds / 1000.0f * rate) / 1000.0f);

    auto* samples = impulse.getWritePointer (0);
    for (int i = 0; i < length; ++i)
    {
        if (i == noteOff)
            envelope.noteOff();
        samples[i] *= envelope.next();
    }
    // Set whatever the noise and envelope gave, so the impulse is never all zeros, even when the
    // noise resource is missing.
    samples[0] = 0.0001f;
    return impulse;
}

//==============================================================================
void DistanceShaper::process (float amount, float depthAmount, juce::AudioBuffer<float>& buffer, int rate, bool normalisePeak) noexcept
{
    // Only channel 0 is shaped. slewValue and feedback carry over from the previous call, while
    // the modulation phase starts again at 0.
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || n < 1 || rate <= 0)
        return;

    if (normalisePeak)
    {
        float peak = 0.0f;
        // The peak is searched in the first 512 samples only, so a later, louder sample can still
        // end above 1. Silence there skips the gain, which would divide by zero.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, std::min (n, 512)));
        if (peak != 0.0f)
            buffer.applyGain (0, 0, n, 1.0f / peak);
    }

    // An amount of 0 gives t = 0.5 and m = 0, so the input passes with only the modulation
    // applied. An amount of 50 gives t = 1 and m = 1, and larger amounts go on past that.
    const float t = (amount + 50.0f) / 100.0f;
    float depth = depthAmount / 50.0f;
    if (depth > 0.0f)
        depth *= 2.0f;

    const bool gentle = t <= 0.5f;
    const float m = gentle ? 1.0f - 2.0f * t : 2.0f * (t - 0.5f);
    const float riseExponent = gentle ? 0.07f * m : 0.17f * m;
    const float fallExponent = gentle ? 0.05f * m : 0.2f * m;
    const float fs = (float) rate;
    // The most the follower may climb in one sample; dividing by the rate keeps its speed per
    // second the same. At 48 kHz with m = 1 on the stronger branch, rise is about 0.029 and fall
    // about 0.021.
    const float rise = (10000.0f / fs) * std::pow (0.00001f, riseExponent);
    const float fall = (10000.0f / fs) * std::pow (0.00001f, fallExponent);
    const double phaseStep = juce::MathConstants<double>::pi * 2.0 * (double) (1417.0f / fs);
    // Reaches 1 at m = 0.5, an amount of 25; from there the stronger branch takes the slewed
    // signal alone, with none of the input mixed in.
    const float k = std::min (2.0f * m, 1.0f);

    float phase = 0.0f;
    auto* samples = buffer.getWritePointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        if (x > slewValue)
            slewValue = std::min (slewValue + rise, x);
        else if (x < slewValue)
            slewValue = std::max (slewValue - fall, x);

        float y;
        if (gentle)
        {
            y = m * (x - slewValue) + (1.0f - m) * x;
        }
        else
        {
            y = k * slewValue + (1.0f - k) * x;
            // The sine keeps the fed-back part within -1 to 1, so the loop cannot run away however
            // large feedback gets.
            y += std::sin (k * feedback);
            feedback = 0.6f * y;
        }

        // Scales the sample by 1 + depth * cos(phase). A depthAmount of 25 gives depth 1, so the
        // gain swings between 2 and 0.
        samples[i] = y + depth * std::cos (phase) * y;
        phase = (float) ((double) phase + phaseStep);
    }
}

juce::AudioBuffer<float> renderSpeakers (const juce::AudioBuffer<float>& base, int length, const RenderSettings& settings,
                                         int rate, DistanceShaper& shaper)
{
    juce::AudioBuffer<float> sum (1, length);
    sum.clear();

    const int count = juce::jlimit (0, maxSpeakers, settings.speakerCount);
    const int nearest = nearestSpeaker (settings.distances, count);
    const auto d = [&] (int s) { return settings.distances[(size_t) s]; };
    // Falls in a straight line with distance: 0.2 gives 1 - 0.27 = 0.73, and from about 0.74 on
    // the speaker adds nothing.
    const auto weight = [&] (int s) { return 1.35f * d (s) < 0.0f ? 1.0f : 1.0f - std::min (1.35f * d (s), 1.0f); };
    // Mode 0 sums the speaker passes, 1 uses the nearest speaker alone, and 2 does both. Other
    // values count as 2.
    const int mode = juce::isPositiveAndNotGreaterThan (settings.legacyMode, 2) ? settings.legacyMode : 2;

    const auto add = [&] (juce::AudioBuffer<float>& pass, float gain) {
        cutOrPad (pass, length);
        sum.addFrom (0, 0, pass, 0, 0, length, gain);
    };

    if (mode == 0 || mode == 2)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::AudioBuffer<float> pass;
            // Each further speaker is stretched a little more, which sets the passes apart.
            // Speaker 1 gets 45,100 samples for every 44,100, about 2.3 % more, and sounds
            // slightly lower at the unchanged playback rate.
            resampleBuffer (pass, base, 44100.0f, 44100.0f + 1000.0f * (float) i);
            // Cut before shaping, not only in add: samples past the length would still move the
            // shaper's state and so change the next pass.
            cutOrPad (pass, length);
            const float extraDepth = i != nearest ? 10.0f * d (i) : 0.0f;
            // Runs even for a speaker whose weight is 0. Skipping it would leave a different
            // shaper state for the passes that follow.
            shaper.process (100.0f * d (i), extraDepth + 50.0f * settings.distance, pass, rate, false);
            add (pass, weight (i));
        }
    }

    // With no speakers, mode 2 still gives the microphone's response at 0.32, because slot 0 then
    // holds distance 0 and weight 1. Modes 0 and 1 give silence.
    if (mode == 2 || (mode == 1 && count > 0))
    {
        juce::AudioBuffer<float> pass (base);
        cutOrPad (pass, length);
        shaper.process (50.0f * d (nearest), 50.0f * settings.distance, pass, rate, true);
        add (pass, (mode == 2 ? 0.32f : 1.0f) * weight (nearest));
    }

    return sum;
}

void mixRoom (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& roomSignal, float room)
{
    const double rmsRoom = rmsOf (roomSignal), rmsDry = rmsOf (dry);
    // A silent side would make the ratio zero or undefined, so the dry signal stays at full level.
    if (rmsRoom <= 0.0 || rmsDry <= 0.0)
        return;

    // The room is first matched to the dry level. With room = 0.5 it is added at 0.125 of the dry
    // RMS, while the dry signal drops to half.
    roomSignal.applyGain ((float) (rmsDry / rmsRoom) * room * 0.25f);
    dry.applyGain (1.0f - room);
    dry.addFrom (0, 0, roomSignal, 0, 0, std::min (dry.getNumSamples(), roomSignal.getNumSamples()));
}

//==============================================================================
void Cab3DProcessing::runRegeneration()
{
    // Clears the flag on each way out, early returns included; left set, it would keep process
    // from posting again. Declared before the lock, it is destroyed after it, so the lock is
    // already free when the flag falls.
    struct ClearRunning
    {
        std::atomic<bool>& flag;
        ~ClearRunning() { flag = false; }
    } clearRunning { regenRunning };

    if (! alive.load())
        return;

    // Held for the whole render, so setCab and getLastRendered wait until it ends. render relies
    // on this and reads the cabinet without locking.
    const std::lock_guard<std::mutex> lock (cabinetLock);
    const int length = cabImpulse.getNumSamples();
    if (length < 1 || cabSpeakerCount > maxSpeakers)
        return;

    // Each control is read once, so the render, the cache key and lastRendered all describe the
    // same values even if a control moves meanwhile.
    RenderSettings settings;
    settings.speakerCount = cabSpeakerCount;
    settings.micX = micX.load();
    settings.micY = micY.load();
    settings.distances = speakerDistances (cabSpeakerCount, settings.micX, settings.micY);
    settings.micIndex = micIndex.load();
    settings.is45 = is45.load();
    settings.room = room.load();
    settings.distance = distance.load();
    settings.roomAlgorithm = roomAlgorithm.load();
    settings.legacyMode = legacyMode.load();

    // A render the cache holds is taken whole, with the shaper's state after it.
    const DistanceShaper shaperBefore = distanceShaper;
    const RenderCache::Request request { cabImpulse, cabSampleRate, settings, resources, shaperBefore };
    juce::AudioBuffer<float> response;
    if (! RenderCache::instance().find (request, response, distanceShaper))
    {
        // A render given up halfway is neither cached nor played.
        if (! render (settings, response))
            return;
        RenderCache::instance().add (request, response, distanceShaper);
    }

    if (! alive.load())
        return;

    // The response goes over at the cabinet's own rate, as no step above converts it to the
    // playback rate.
    convolver.setAndStoreImpulseResponse (response, (double) cabSampleRate);
    lastRendered = settings;
    ++regenerationsFinished;
}

bool Cab3DProcessing::render (const RenderSettings& settings, juce::AudioBuffer<float>& response)
{
    const int length = cabImpulse.getNumSamples();
    const float rate = cabSampleRate;
    juce::AudioBuffer<float> base (cabImpulse);
    convolveWithNamedImpulse (rate, base, microphoneName (settings.micIndex), resources);
    if (settings.is45)
        convolveWithNamedImpulse (rate, base, "MIC45", resources);

    if (! alive.load())
        return false;

    // The room is built from the dry response, without the microphone.
    juce::AudioBuffer<float> roomSignal;
    if (settings.room > 0.0f)
    {
        auto roomImpulse = makeRoomImpulse (roomPreset (settings.roomAlgorithm), length, rate, resources);
        cutOrPad (roomImpulse, std::min (roomImpulse.getNumSamples(), (int) (rate * maxResponseMs / 1000.0f)));
        roomSignal.makeCopyOf (cabImpulse);
        convolveOneShot (roomSignal, roomImpulse, true);
    }

    if (! alive.load())
        return false;

    // Uses the live shaper, so its state afterwards is what the caller stores with the cached
    // response and what the next render starts from.
    response = renderSpeakers (base, length, settings, (int) rate, distanceShaper);
    if (settings.room > 0.0f)
        mixRoom (response, roomSignal, settings.room);
    return alive.load();
}
} // namespace Cab3DDSP
