#include "core/PitchDetector.h"

#include <algorithm>
#include <limits>

// Polls for windows from the audio thread; runs for as long as the detector is prepared.
class PitchDetector::Worker : public juce::ThreadPoolJob
{
public:
    explicit Worker (PitchDetector& o) : juce::ThreadPoolJob ("Tuner"), owner (o) {}

    JobStatus runJob() override
    {
        while (! shouldExit() && owner.runWorker.load() && owner.alive.load())
        {
            // A window arrives about every 93 ms; a 10 ms poll keeps the audio side lock-free.
            if (! owner.analyseNextWindow())
                juce::Thread::sleep (10);
        }
        return jobHasFinished;
    }

private:
    PitchDetector& owner;
};

PitchDetector::AnalysisRecord::AnalysisRecord (int n) : size (n)
{
    nsdf.resize ((size_t) n);
    peaks.reserve ((size_t) n);
    periods.reserve ((size_t) n);
    amplitudes.reserve ((size_t) n);
}

float PitchDetector::estimatePitch (const float* x, AnalysisRecord& rec, const std::atomic<bool>& keepGoing)
{
    const int n = rec.size;
    auto& nsdf = rec.nsdf;
    if (n < 3)
        return -1.0f;

    // Normalised square difference. A lag whose energy is 0 gets 0, which never counts as positive.
    for (int tau = 0; tau < n; ++tau)
    {
        if ((tau & 255) == 0 && ! keepGoing.load (std::memory_order_relaxed))
            return -1.0f;

        double r = 0.0, m = 0.0;
        for (int i = 0; i < n - tau; ++i)
        {
            const double a = x[i], b = x[i + tau];
            r += a * b;
            m += a * a + b * b;
        }
        nsdf[(size_t) tau] = m > 0.0 ? (float) (2.0 * r / m) : 0.0f;
    }

    // Key maxima: the highest point of each positive stretch after the first zero crossing.
    auto& peaks = rec.peaks;
    peaks.clear();
    int pos = 0, best = 0;
    while (pos < (n - 1) / 3 && nsdf[(size_t) pos] > 0.0f)
        ++pos;
    while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        ++pos;
    if (pos == 0)
        pos = 1;

    while (pos < n - 1)
    {
        const auto v = nsdf[(size_t) pos];
        if (v > nsdf[(size_t) pos - 1] && v >= nsdf[(size_t) pos + 1])
            if (best == 0 || v > nsdf[(size_t) best])
                best = pos;

        ++pos;
        if (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
        {
            if (best > 0)
                peaks.push_back (best);
            best = 0;
            while (pos < n - 1 && nsdf[(size_t) pos] <= 0.0f)
                ++pos;
        }
    }
    if (best > 0)
        peaks.push_back (best);

    // Parabolic refinement of every peak above the small cutoff.
    rec.periods.clear();
    rec.amplitudes.clear();
    float highest = std::numeric_limits<float>::lowest();
    for (const int tau : peaks)
    {
        const float b = nsdf[(size_t) tau];
        highest = std::max (highest, b);
        if (b <= rec.smallCutoff)
            continue;

        const float a = nsdf[(size_t) tau - 1], c = nsdf[(size_t) tau + 1];
        const float bottom = a + c - 2.0f * b;
        if (bottom == 0.0f)
        {
            rec.turningPointX = (float) tau;
            rec.turningPointY = b;
        }
        else
        {
            const float delta = a - c;
            rec.turningPointX = (float) tau + delta / (2.0f * bottom);
            rec.turningPointY = b - delta * delta / (8.0f * bottom);
        }
        rec.periods.push_back (rec.turningPointX);
        rec.amplitudes.push_back (rec.turningPointY);
        highest = std::max (highest, rec.turningPointY);
    }

    if (rec.periods.empty())
        return -1.0f;

    // The first estimate close to the strongest one; later ones are multiples of the period.
    const float threshold = rec.cutoff * highest;
    float period = rec.periods.front();
    for (size_t i = 0; i < rec.amplitudes.size(); ++i)
    {
        if (rec.amplitudes[i] >= threshold)
        {
            period = rec.periods[i];
            break;
        }
    }

    if (period <= 0.0f)
        return -1.0f;
    const float estimate = rec.sampleRate / period;
    return estimate > rec.lowestPitch ? estimate : -1.0f;
}

PitchDetector::PitchDetector() : worker (std::make_unique<Worker> (*this)) {}

PitchDetector::~PitchDetector()
{
    alive.store (false);
    runWorker.store (false);
    pool.removeAllJobs (true, 10000);
}

void PitchDetector::prepare (double newSampleRate)
{
    // The worker owns the record and reads the windows: stop it before touching either.
    runWorker.store (false);
    pool.removeAllJobs (true, 10000);

    sampleRate = newSampleRate;
    record = std::make_unique<AnalysisRecord> (windowSize);
    inputBuffer.setSize (1, std::max (0, (int) (sampleRate / analysisRate * windowSize)));
    inputBuffer.clear();
    for (auto& w : windows)
        std::fill (w.begin(), w.end(), 0.0f);
    writePosition = 0;
    readyWindow.store (-1);
    lastPostedWindow = 1;

    runWorker.store (true);
    pool.addJob (worker.get(), false);
}

void PitchDetector::ReadPitch (const float* const* channels, int numChannels, int numSamples) noexcept
{
    const int length = inputBuffer.getNumSamples();
    if (length <= 0 || numChannels <= 0 || numSamples <= 0)
        return;

    auto* input = inputBuffer.getWritePointer (0);
    const float* left = channels[0];
    const float* right = numChannels >= 2 ? channels[1] : nullptr;

    // Samples past a full buffer are discarded.
    for (int i = 0; i < numSamples && writePosition < length; ++i)
        input[writePosition++] = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];

    if (writePosition < length)
        return;

    // Reclaim a window the worker has not taken yet; otherwise the worker has taken the last one
    // posted (and is done with the one before), so the other window is free.
    int slot = readyWindow.exchange (-1, std::memory_order_acq_rel);
    if (slot < 0)
        slot = 1 - lastPostedWindow;

    resampleInto (windows[slot].data());
    readyWindow.store (slot, std::memory_order_release);
    lastPostedWindow = slot;
    windowsPosted.fetch_add (1, std::memory_order_relaxed);

    inputBuffer.clear();
    writePosition = 0;
}

void PitchDetector::resampleInto (float* window) const noexcept
{
    const float* input = inputBuffer.getReadPointer (0);
    const int last = inputBuffer.getNumSamples() - 1;
    const double step = sampleRate / analysisRate;

    double t = 0.0;
    for (int i = 0; i < windowSize; ++i, t += step)
    {
        // Both neighbours are clamped to the last input sample: the final window sample (and, at
        // rates below 44.1 kHz, the one before) would otherwise read past the buffer.
        const int k = (int) t;
        const float f = (float) (t - k);
        const float a = input[std::min (k, last)];
        const float b = input[std::min (k + 1, last)];
        const float v = a * (1.0f - f) + b * f;
        window[i] = std::abs (v) <= silenceThreshold ? 0.0f : v;
    }
}

bool PitchDetector::analyseNextWindow()
{
    const int slot = readyWindow.exchange (-1, std::memory_order_acq_rel);
    if (slot < 0)
        return false;

    if (enabled.load())
    {
        const float result = estimatePitch (windows[slot].data(), *record, runWorker);
        if (runWorker.load())
            pitch.store (result);
    }
    windowsDone.fetch_add (1, std::memory_order_release);
    return true;
}
