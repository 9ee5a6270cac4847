// The harmoniser's pitch-detector hand-over, raced: the "audio" thread fills and posts 1,000 windows of a
// sine whose pitch moves, skipping a window while the worker analyses (as the harmoniser does) or, every
// other hundred, reclaiming an unread one (as the tuner does); it reads the published note and frequency
// as the audio thread does, and restarts the worker now and then as a prepare does. A second reader polls
// the results as an editor would. Run under ThreadSanitizer: any data race fails the program. Exits 1 when
// the last window's note is wrong.

#include "dsp/AnalysisHandOver.h"
#include "dsp/PitchAnalysis.h"

#include <chrono>
#include <cmath>
#include <cstdio>

using namespace ModellingDSP::BrastokDSP;

namespace
{
constexpr int windowSize = 1024;
constexpr double rate = 44100.0;

struct Detector
{
    PitchAnalysis::Record record { windowSize };
    std::atomic<float> frequency { -1.0f };
    std::atomic<int> note { -1 };
    AnalysisHandOver handOver { [this] (const float* window, int, const std::atomic<bool>& keepGoing)
                                {
                                    const float hz = PitchAnalysis::estimatePitch (window, record, keepGoing);
                                    if (! keepGoing.load())
                                        return;
                                    frequency.store (hz > 20.0f ? hz : -1.0f);
                                    note.store (hz > 20.0f ? PitchAnalysis::noteNumber (hz) : -1);
                                } };
};

void fill (float* window, double hz)
{
    for (int i = 0; i < windowSize; ++i)
        window[i] = (float) (0.5 * std::sin (2.0 * 3.141592653589793 * hz * i / rate));
}

bool waitUntilDone (const AnalysisHandOver& handOver)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! handOver.isIdle() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return handOver.isIdle();
}
} // namespace

int main()
{
    Detector detector;
    detector.handOver.start (windowSize);

    std::atomic<bool> reading { true };
    std::thread editor ([&]
    {
        long sum = 0;
        while (reading.load())
        {
            sum += detector.note.load() + (long) detector.frequency.load();
            std::this_thread::yield();
        }
        std::printf ("editor read %ld\n", sum);
    });

    int posted = 0, skipped = 0, restarts = 0;
    long heard = 0;
    for (int attempt = 0; posted < 1000; ++attempt)
    {
        heard += detector.note.load();
        const bool reclaim = (posted / 100) % 2 == 1;
        if (! reclaim && detector.handOver.isAnalysing())
        {
            ++skipped;
            std::this_thread::yield();
            continue;
        }
        if (float* window = detector.handOver.windowToFill())
        {
            fill (window, 110.0 * std::exp2 ((posted % 37) / 12.0));
            detector.handOver.post();
            ++posted;
            // Blocks in between: from none (windows pile up and are reclaimed) to about a block's worth.
            std::this_thread::sleep_for (std::chrono::microseconds ((posted * 7919) % 1500));
        }
        if (posted % 250 == 125 && ! reclaim)
        {
            detector.handOver.start (windowSize); // as a prepare does, between blocks
            ++restarts;
        }
    }

    // A last window of 440 Hz, analysed: note 57.
    if (! waitUntilDone (detector.handOver))
        return 1;
    fill (detector.handOver.windowToFill(), 440.0);
    detector.handOver.post();
    const bool done = waitUntilDone (detector.handOver);
    reading.store (false);
    editor.join();

    std::printf ("posted %d, analysed %d, busy polls %d, restarts %d, heard %ld, last note %d\n", posted,
                 detector.handOver.getWindowsDone(), skipped, restarts, heard, detector.note.load());
    return done && detector.note.load() == 57 ? 0 : 1;
}
