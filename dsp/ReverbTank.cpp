/*
 * Computes a plate reverb over delay lines that share one mapped block of storage. A sample passes
 * the input filters, predelay and diffusers, then two tank halves that feed each other through the
 * previous sample's feedback; tap sums read after the lines have moved go through each side's
 * filters into the wet/dry mix. Owners set the rate and parameter fields first, then call
 * updateBlocks or prepareBlocks, then setSize. The pair calls do the same sums in chunks and
 * return to single samples while an enabled size ramp runs, so processSample, networkMono and
 * finishChunk must change together.
 */
#include "dsp/ReverbTank.h"
#include "dsp/ReverbTankLanes.h"

#include "dsp/LinearRampStep.h"
#include "dsp/ResidentZeros.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/Filter.h"

#include <cmath>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

#include <sys/mman.h>

namespace ModellingDSP::BrastokDSP
{
namespace
{
// Sizes both the storage and the constructor's table of lines. A line added to the class needs a
// larger count and an entry in that table, or its buffer stays null.
constexpr int numLines = 15;
}

// Only c depends on frequency and rate, and the states are left alone, so a redesign during
// playback does not cut the sound. Dividing rate4 by 4 gives the host rate back for the limit.
void ReverbTank::StateVariable::design() noexcept
{
    // Limited like every filter design to 0.45 x the host rate: with q = 2 the four-times-oversampled
    // section is stable only while c stays below 2 sqrt 2 - 2 (about 0.83); 0.45 x rate gives c = 0.69
    // at any rate, where 19 kHz at 22.05 kHz (c = 1.25) or 32 kHz (0.90) diverges.
    const auto limited = (float) limitDesignFrequency (frequency, rate4 / 4.0f);
    c = 2.0f * std::sin (juce::MathConstants<float>::pi * limited / rate4);
}

// Cuts the fraction off: 0.0048 s at 44,100 Hz is 211.68 and gives 211. A length of 0 still works
// in a line: delay reads and writes slot 0 and advance returns to it, which acts as a delay of one
// sample.
int ReverbTank::lengthOf (float samples) noexcept
{
    if (! (samples >= 1.0f)) // below one sample, or NaN
        return 0;
    // The limit is tested on the float, before the cast, because converting a float too large for
    // int is undefined.
    return samples >= (float) maxLength ? maxLength : (int) samples;
}

namespace
{
float* zeroPages (size_t bytes)
{
    void* p = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<float*> (p);
}
} // namespace

// munmap needs the size of the mapping, so the deleter carries it along with the pointer.
void ReverbTank::UnmapStorage::operator() (float* p) const noexcept
{
    munmap (p, bytes);
}

// storageSize must stay declared before storage, since members are initialised in declaration
// order and the mapping's size is read from it. It comes to 15 x 96,000 = 1,440,000 floats.
ReverbTank::ReverbTank (bool emptyLinesNow)
    : storageSize ((size_t) numLines * (size_t) maxLength),
      storage (zeroPages (storageSize * sizeof (float)), UnmapStorage { storageSize * sizeof (float) })
{
    Line* lines[numLines] = { &early1, &early2, &predelayLine, &diffuser1, &diffuser2, &diffuser3, &diffuser4,
                              &leftAllpass1, &leftDelay1, &leftAllpass2, &leftDelay2,
                              &rightAllpass1, &rightDelay1, &rightAllpass2, &rightDelay2 };
    // Each line owns a fixed slice of maxLength floats, whatever its current length, so resizing
    // never moves memory. The fourth line, diffuser1, starts at float 288,000.
    for (int i = 0; i < numLines; ++i)
        lines[i]->buffer = storage.get() + (size_t) i * (size_t) maxLength;

    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
    {
        // This frequency stays in force until setSmoothedParameter copies the owner's fields into
        // the filters; restartBlocks redesigns for the rate but does not touch it.
        f->frequency = 1000.0f;
        f->rate4 = 4.0f * 44100.0f;
        f->design();
    }

    // Fresh zero pages: made resident by the system in one call rather than faulted in by writing them.
    if (emptyLinesNow)
        prepareBlocks();
    else
        restartBlocks();
}

// Offsets count from the slot written next, which holds the oldest sample, so a larger offset
// reads newer audio. With length 3,924 and offset 965, a tap read after the line has advanced
// gives the sample written 3,924 - 1 - 965 = 2,958 samples before the newest. Gain and buffer
// contents are left as they are.
void ReverbTank::setLine (Line& line, float lengthSamples, std::initializer_list<float> tapSamples) noexcept
{
    line.length = lengthOf (lengthSamples);
    line.index = 0;
    line.taps.fill (0);

    // Offsets below the length keep index + offset under twice the length, so the single
    // subtraction in tap is enough to wrap it. A line of length 0 gets offset 0.
    const int lastIndex = std::max (line.length - 1, 0);
    size_t k = 0;
    for (float t : tapSamples)
        line.taps[k++] = std::min (lengthOf (t), lastIndex);
}

void ReverbTank::updateBlocks()
{
    emptyReachedLines ([this] (size_t from, size_t count) { clearLines (from, count); });
    restartBlocks();
}

void ReverbTank::prepareBlocks()
{
    emptyReachedLines ([this] (size_t from, size_t count) { fillZerosResident (storage.get() + from, count); });
    restartBlocks();
}

// Emptying the front of each slice is enough, because a line starts at index 0 and wraps at its
// length. With a reach of 48,000 the second line's range is floats 96,000 to 143,999.
template <typename Empty>
void ReverbTank::emptyReachedLines (Empty&& empty)
{
    // At full reach the slices join without gaps, so one call covers them all.
    if (reach >= maxLength)
        empty (0, storageSize);
    else
        for (int i = 0; i < numLines; ++i)
            empty ((size_t) i * (size_t) maxLength, (size_t) reach);
}

// Only records the reach for the next emptying and shortens no line. A line set longer than this
// would play whatever its slice still holds beyond the reach.
void ReverbTank::reachLines (int samples) noexcept
{
    reach = juce::jlimit (0, maxLength, samples);
}

size_t ReverbTank::clearLines (size_t from, size_t count) noexcept
{
    // The count is cut to what remains before it is added, so the sum cannot run past the storage:
    // from 1,439,000 with count 4,096 ends at 1,440,000. A start beyond the end empties nothing
    // and is returned unchanged.
    const size_t end = from + std::min (count, storageSize - std::min (from, storageSize));
    if (from < end) // zero floats are zero bytes: one memset, at every optimisation level
        std::memset (storage.get() + from, 0, (end - from) * sizeof (float));
    return std::max (from, end);
}

void ReverbTank::clearOutputFilters() noexcept
{
    for (auto* f : lowPass.processors)
        f->clear();
    for (auto& f : highPass)
        f.clear();
    for (auto& f : tone)
        f.clear();
}

// Derives everything from the current fields, so sampleRate, sizeFactor, earlySize and predelay
// must be set before the call. The lines' old contents stay and would be heard unless they are
// emptied as well.
void ReverbTank::restartBlocks() noexcept
{
    lowPass.prepare (sampleRate);
    for (auto& f : highPass)
        f.prepare (sampleRate);
    for (auto& f : tone)
        f.prepare (sampleRate);

    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
    {
        // StateVariable::process makes four passes per sample, so its coefficient is designed for
        // four times the host rate.
        f->rate4 = 4.0f * sampleRate;
        f->design();
        f->clear();
    }

    // Early lines scale with earlySize and tank lines with sizeFactor, while predelay and
    // diffusers follow the rate alone. At 44,100 Hz and size 0.4, s is 17,640 and leftDelay2 gets
    // 0.12 x 17,640 = 2,116 samples.
    const float fs = sampleRate, e = earlySize * sampleRate, s = sizeFactor * sampleRate;

    setLine (early1, 0.089f * e, { 0.0219f * e, 0.0354f * e, 0.0389f * e, 0.0414f * e, 0.0692f * e, 0.0f });
    setLine (early2, 0.069f * e, { 0.0033f * e, 0.0182f * e, 0.0189f * e, 0.0213f * e, 0.0431f * e, 0.0f });
    setLine (predelayLine, predelay * fs, {});
    setLine (diffuser1, 0.0048f * fs, {});
    setLine (diffuser2, 0.0036f * fs, {});
    setLine (diffuser3, 0.0127f * fs, {});
    setLine (diffuser4, 0.0093f * fs, {});
    diffuser1.gain = diffuser2.gain = 0.75f;
    diffuser3.gain = diffuser4.gain = 0.625f;

    setLine (leftAllpass1, 0.02f * 0.3f * s, {});
    setLine (leftDelay1, 0.15f * s, { 0.067f * s, 0.011f * s, 0.121f * s });
    setLine (leftAllpass2, 0.06f * s, { 0.006f * s, 0.041f * s });
    setLine (leftDelay2, 0.12f * s, { 0.036f * s, 0.089f * s });
    setLine (rightAllpass1, 0.03f * s, {});
    setLine (rightDelay1, 0.14f * s, { 0.0089f * s, 0.099f * s, 0.0f });
    setLine (rightAllpass2, 0.089f * s, { 0.031f * s, 0.011f * s });
    setLine (rightDelay2, 0.11f * s, { 0.067f * s, 0.0041f * s });

    leftAllpass1.gain = rightAllpass1.gain = decayDiffusion1;
    leftAllpass2.gain = rightAllpass2.gain = decayDiffusion2;

    // The halves read these before renewing them, so a value left over here would feed old sound
    // into the emptied tank.
    leftFeedback = rightFeedback = 0.0f;
    lastWetLeft = lastWetRight = 0.0f;
}

void ReverbTank::resizeTank (float size) noexcept
{
    // Kept so that a later restartBlocks builds the tank lines from the same size.
    sizeFactor = size;
    const float s = size * sampleRate;

    // Allpass 1 keeps its running index; the others and their taps restart from the new offsets.
    leftAllpass1.length = lengthOf (0.02f * s);
    // If the line shrinks below its running index, the next access still falls inside its own
    // slice, and advance then wraps it to 0.
    rightAllpass1.length = lengthOf (0.03f * s);

    // Unlike setLine, this changes only the taps it is given. The buffer keeps its audio, which is
    // then read from the new positions.
    auto restart = [] (Line& line, float lengthSamples, std::initializer_list<float> tapSamples)
    {
        line.length = lengthOf (lengthSamples);
        line.index = 0;
        const int lastIndex = std::max (line.length - 1, 0);
        size_t k = 0;
        for (float t : tapSamples)
            line.taps[k++] = std::min (lengthOf (t), lastIndex);
    };

    restart (leftDelay1, 0.15f * s, { 0.067f * s, 0.011f * s, 0.121f * s });
    restart (leftAllpass2, 0.06f * s, { 0.006f * s, 0.041f * s, 0.0f });
    restart (leftDelay2, 0.12f * s, { 0.036f * s, 0.089f * s, 0.0f });
    restart (rightDelay1, 0.14f * s, { 0.0089f * s, 0.099f * s, 0.0f });
    restart (rightAllpass2, 0.089f * s, { 0.031f * s, 0.011f * s, 0.0f });
    restart (rightDelay2, 0.11f * s, { 0.067f * s, 0.0041f * s, 0.0f });
}

// Shared by setSize and the per-sample ramp. It differs from a plain resizeTank in one tap, which
// plateRight reads: at offset 0 it gives the oldest sample of leftDelay1.
void ReverbTank::applySize (float size) noexcept
{
    resizeTank (size);
    // The tank's own size changes restart every third tap at 0.
    leftDelay1.taps[2] = 0;
}

void ReverbTank::setSmoothedParameter (float sizeSetting)
{
    sizeRamp.setTarget (sizeSetting);

    inputFilter1.frequency = inputFilter2.frequency = inputFilterFrequency;
    leftDamping.frequency = rightDamping.frequency = tankFilterFrequency;
    for (auto* f : { &inputFilter1, &inputFilter2, &leftDamping, &rightDamping })
        f->design();
}

void ReverbTank::setSize (float percent)
{
    // 50 % gives 0.49, applied to the tank as 0.49 x 0.95 + 0.05 = 0.5155. Settings below about
    // 10.2 % all end at 0.1, and 100 % gives 0.98.
    const float setting = juce::jlimit (0.1f, 1.0f, percent / 100.0f * 0.98f);
    setSmoothedParameter (setting);
    // Takes effect at once; while an enabled ramp runs, processSample then replaces this size with
    // the ramp's values.
    applySize (setting * 0.95f + 0.05f);
}

void ReverbTank::setLowPassCutoff (float hz) { lowPass.setParameter (OnePoleParam::cutoff, hz); }

void ReverbTank::setHighPassCutoff (float hz)
{
    for (auto& f : highPass)
        f.setParameter (OnePoleParam::cutoff, hz);
}

void ReverbTank::setTone (float tone0to1)
{
    for (auto& f : tone)
        f.setParameter (ToneControlParam::tone, tone0to1);
}

float ReverbTank::processSample (float x, float* right) noexcept
{
    // The right input is read here because *right is overwritten with the output further down.
    const float xr = right != nullptr ? *right : x;

    applyDiffusionGains();

    const float o1 = inputFilter1.process (x);
    const float o2 = inputFilter2.process (xr);

    // The early lines are fed even while earlyLevel is 0, so raising it finds their recent input
    // already there.
    const float m1 = early1.delay (0.3f * o2 + 0.5f * o1);
    const float m2 = early2.delay (0.5f * o2 + 0.3f * o1);

    // Must come before the plate sums: their taps count from the indices the lines have after this
    // sample's writes.
    runHalves (diffuse (0.5f * (o1 + o2)));

    auto earlyTaps = [] (const Line& line)
    {
        return 0.6f * line.tap (0) + 0.4f * line.tap (1) + 0.3f * line.tap (2) + 0.3f * line.tap (3)
             + 0.1f * line.tap (4) + 0.1f * line.tap (5);
    };

    // Without early reflections their share is a zero: only the plate sums count.
    const bool early = earlyLevel != 0.0f;
    const float leftSum = early ? earlyLevel * (m1 + 2.0f * earlyTaps (early1) + 0.5f * (0.2f * o2 + 0.4f * o1)) + plateLeft() : plateLeft();
    const float rightSum = early ? earlyLevel * (m2 + 2.0f * earlyTaps (early2) + 0.5f * (0.4f * o2 + 0.2f * o1)) + plateRight() : plateRight();

    const float wetLeft = tone[0].processSample (highPass[0].processSample (lowPass[0].processSample (leftSum)));
    const float wetRight = tone[1].processSample (highPass[1].processSample (lowPass[1].processSample (rightSum)));
    // Stored before mix and outputGain, so these hold the filtered wet signal alone.
    lastWetLeft = wetLeft;
    lastWetRight = wetRight;

    const float yl = outputGain * (mix * wetLeft + (1.0f - mix) * x);
    const float yr = outputGain * (mix * wetRight + (1.0f - mix) * xr);
    // Separation 1 gives c = 0 and leaves the sides apart; separation 0 gives c = 1, so both
    // outputs become yl + yr.
    const float c = 1.0f - separation;

    if (right != nullptr)
        *right = yr + c * yl;

    // Runs after the outputs are formed, so a new size counts from the next sample. applySize
    // rewinds most tank lines, which is why the chunked calls cannot run during a ramp.
    if (sizeRampEnabled && sizeRamp.isRamping())
    {
        if (sizeRamp.getRemainingSteps() == 1)
            sizeRamp.next();
        else
            applySize (0.05f + 0.95f * sizeRamp.next());
    }

    return yl + c * yr;
}
// high and notch need no comparison, because process recomputes both from low and band before they
// are used. A NaN state compares unequal, so both filters then run.
bool ReverbTank::twinInputFilters() const noexcept
{
    // In mono both input filters hear the same samples: while their designs and states match, the second
    // gives the first's values and takes its state after the chunk.
    return inputFilter1.c == inputFilter2.c && inputFilter1.q == inputFilter2.q && inputFilter1.low == inputFilter2.low
        && inputFilter1.band == inputFilter2.band;
}

// The tap counts match what plateLeft, plateRight and earlyTaps read; a tap added there should be
// counted here. These are hints only and change no output.
void ReverbTank::prefetchMono (int m) const noexcept
{
    const int earlyTapCount = earlyLevel == 0.0f ? 0 : 6;
    early1.prefetch (m, earlyTapCount);
    early2.prefetch (m, earlyTapCount);
    for (const auto* line : { &predelayLine, &diffuser1, &diffuser2, &diffuser3, &diffuser4, &leftAllpass1, &rightAllpass1 })
        line->prefetch (m, 0);
    leftDelay1.prefetch (m, 3);
    leftAllpass2.prefetch (m, 2);
    leftDelay2.prefetch (m, 2);
    rightDelay1.prefetch (m, 3);
    rightAllpass2.prefetch (m, 2);
    rightDelay2.prefetch (m, 2);
}

// Does processSample's sums in the same order, up to the output filters, so that the floats match
// it exactly. The caller must have run applyDiffusionGains and ruled out a running size ramp. With
// twin set, xr is ignored.
inline void ReverbTank::networkMono (float x, float xr, bool twin, float& leftSum, float& rightSum) noexcept
{
    const float o1 = inputFilter1.process (x);
    const float o2 = twin ? o1 : inputFilter2.process (xr);

    const float m1 = early1.delay (0.3f * o2 + 0.5f * o1);
    const float m2 = early2.delay (0.5f * o2 + 0.3f * o1);

    runHalves (diffuse (0.5f * (o1 + o2)));

    if (earlyLevel == 0.0f)
    {
        leftSum = plateLeft();
        rightSum = plateRight();
        return;
    }

    auto earlyTaps = [] (const Line& line)
    {
        return 0.6f * line.tap (0) + 0.4f * line.tap (1) + 0.3f * line.tap (2) + 0.3f * line.tap (3)
             + 0.1f * line.tap (4) + 0.1f * line.tap (5);
    };
    leftSum = earlyLevel * (m1 + 2.0f * earlyTaps (early1) + 0.5f * (0.2f * o2 + 0.4f * o1)) + plateLeft();
    rightSum = earlyLevel * (m2 + 2.0f * earlyTaps (early2) + 0.5f * (0.4f * o2 + 0.2f * o1)) + plateRight();
}

void ReverbTank::finishMono (bool twin, const float* dry, float* leftSum, float* rightSum, float* out, int m) noexcept
{
    finishChunk (twin, dry, dry, leftSum, rightSum, out, nullptr, m);
}

void ReverbTank::finishChunk (bool twin, const float* dryLeft, const float* dryRight, float* leftSum, float* rightSum,
                              float* outLeft, float* outRight, int m) noexcept
{
    // The second filter did not run in this chunk. Without its twin's state it would resume from
    // old values at the next chunk, and the two would no longer match.
    if (twin)
    {
        inputFilter2.low = inputFilter1.low;
        inputFilter2.high = inputFilter1.high;
        inputFilter2.band = inputFilter1.band;
        inputFilter2.notch = inputFilter1.notch;
    }

    // The output filters, each side's chain in its own pass.
    auto& lowLeft = lowPass[0];
    auto& lowRight = lowPass[1];
    // The sums are filtered in place. Each side has its own filter states, so whole passes give
    // the same values as alternating sides; naming the class in the call rules out virtual
    // dispatch inside the loop.
    for (int i = 0; i < m; ++i)
        leftSum[i] = highPass[0].processSample (lowLeft.OnePoleLP::processSample (leftSum[i]));
    for (int i = 0; i < m; ++i)
        rightSum[i] = highPass[1].processSample (lowRight.OnePoleLP::processSample (rightSum[i]));
    tone[0].process (leftSum, m);
    tone[1].process (rightSum, m);
    // Needs m of at least 1, which the chunk loop guarantees.
    lastWetLeft = leftSum[m - 1];
    lastWetRight = rightSum[m - 1];

    const float c = 1.0f - separation;
    for (int i = 0; i < m; ++i)
    {
        const float yl = outputGain * (mix * leftSum[i] + (1.0f - mix) * dryLeft[i]);
        const float yr = outputGain * (mix * rightSum[i] + (1.0f - mix) * dryRight[i]);
        outLeft[i] = yl + c * yr;
        if (outRight != nullptr)
            outRight[i] = yr + c * yl;
    }
}

void ReverbTank::processLeftInputPair (ReverbTank& a, const float* inA, float* leftA, float* rightA, ReverbTank& b,
                                       const float* inB, float* leftB, float* rightB, int n) noexcept
{
    if ((a.sizeRampEnabled && a.sizeRamp.isRamping()) || (b.sizeRampEnabled && b.sizeRamp.isRamping()))
    {
        for (int i = 0; i < n; ++i)
        {
            // The slot carries the silent right input in and the right output out. It is written
            // before inA[i] is read, so rightA must not be the same array as inA.
            rightA[i] = 0.0f;
            leftA[i] = a.processSample (inA[i], rightA + i);
            rightB[i] = 0.0f;
            leftB[i] = b.processSample (inB[i], rightB + i);
        }
        return;
    }

    a.applyDiffusionGains();
    b.applyDiffusionGains();
    runPairInChunks<true> (a, inA, leftA, rightA, b, inB, leftB, rightB, n);
}

void ReverbTank::processMonoPair (ReverbTank& a, const float* inA, float* outA, ReverbTank& b, const float* inB, float* outB,
                                  int n) noexcept
{
    // The size ramp moves the lines between samples: sample by sample while it runs.
    if ((a.sizeRampEnabled && a.sizeRamp.isRamping()) || (b.sizeRampEnabled && b.sizeRamp.isRamping()))
    {
        // Tank a finishes the whole block before b starts, so outA must not be the array that b
        // reads from.
        for (int i = 0; i < n; ++i)
            outA[i] = a.processSample (inA[i], nullptr);
        for (int i = 0; i < n; ++i)
            outB[i] = b.processSample (inB[i], nullptr);
        return;
    }

    // Both gains depend on the decay alone, which holds through the block.
    a.applyDiffusionGains();
    b.applyDiffusionGains();
    runPairInChunks<false> (a, inA, outA, nullptr, b, inB, outB, nullptr, n);
}

// With leftInputOnly the right input filter hears zeros, so the twin shortcut is off and both
// outputs are written. Otherwise the right outputs are null and only the left one is produced.
template <bool leftInputOnly>
void ReverbTank::runPairInChunks (ReverbTank& a, const float* inA, float* outA, float* outRightA, ReverbTank& b, const float* inB,
                                  float* outB, float* outRightB, int n) noexcept
{
    ReverbTank* const tanks[] = { &a, &b };
    const float* const in[] = { inA, inB };
    float* const out[] = { outA, outB };
    float* const outRight[] = { outRightA, outRightB };
    const float zeros[monoChunk] {};
    float dry[2][monoChunk], leftSums[2][monoChunk], rightSums[2][monoChunk];
    for (int start = 0; start < n; start += monoChunk)
    {
        // A block of 100 samples runs as chunks of 64 and 36; n = 0 runs nothing. The inputs are
        // copied to dry before this chunk's outputs are written, which lets in and out be the same
        // array and keeps the dry signal for the mix.
        const int m = std::min (monoChunk, n - start);
        for (int t = 0; t < 2; ++t)
            std::copy (in[t] + start, in[t] + start + m, dry[t]);

        a.prefetchMono (m);
        b.prefetchMono (m);
        // A mono input feeds both input filters: while they are twins the second gives the first's values.
        const bool twin[] = { ! leftInputOnly && a.twinInputFilters(), ! leftInputOnly && b.twinInputFilters() };
        // The tanks share no state, so alternating them sample by sample changes no value and lets
        // the processor overlap their work.
        for (int i = 0; i < m; ++i)
            for (int t = 0; t < 2; ++t)
                tanks[t]->networkMono (dry[t][i], leftInputOnly ? 0.0f : dry[t][i], twin[t], leftSums[t][i], rightSums[t][i]);

        for (int t = 0; t < 2; ++t)
            if constexpr (leftInputOnly)
                tanks[t]->finishChunk (false, dry[t], zeros, leftSums[t], rightSums[t], out[t] + start, outRight[t] + start, m);
            else
                tanks[t]->finishMono (twin[t], dry[t], leftSums[t], rightSums[t], out[t] + start, m);
    }
}

// Compares only the positions the lines read and write. Gains, filter states and buffer contents
// may differ between two tanks that run in step.
bool ReverbTank::runsInStepWith (const ReverbTank& other) const noexcept
{
    const auto mine = linesOf (*this), theirs = linesOf (other);
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i]->length != theirs[i]->length || mine[i]->index != theirs[i]->index || mine[i]->taps != theirs[i]->taps)
            return false;
    return true;
}
} // namespace ModellingDSP::BrastokDSP
