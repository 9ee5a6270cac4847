// A call of every inline step that a block's header declares with a deduced return type. With STEP_HEADERS
// the step headers are included and every call that they serve compiles (the build compiles it so). Without
// them, STEP_CASE picks the one call to compile, which must fail: a step's definition is needed before the
// call can be compiled (tests/dsp/CMakeLists.txt, step_calls_need_their_headers). Cases 14 to 21 call virtual
// steps, declared inline, which clang refuses undefined. Cases from 100 on call a step that its block's own
// source defines, which no other source can call.

#include "dsp/AmpCore.h"
#include "dsp/BarlumBand.h"
#include "dsp/BiquadSections.h"
#include "dsp/Filter.h"
#include "dsp/FilterMatched.h"
#include "dsp/Gates.h"
#include "dsp/LinearRamp.h"
#include "dsp/OnePoleSection.h"
#include "dsp/SingleSampleProcess.h"
#include "dsp/SpringReverb.h"
#include "dsp/heads/AmpHeadMono.h"
#include "dsp/heads/HeadBiquad.h"
#include "gear/mixing/DetectorBlocks.h"

#if STEP_HEADERS
#include "dsp/BiquadStep.h"
#include "dsp/EnvelopeFollowerStep.h"
#include "dsp/FilterMatchedStep.h"
#include "dsp/FilterStep.h"
#include "dsp/LinearRampStep.h"
#include "dsp/OnePoleSectionStep.h"
#include "dsp/PairRuns.h"
#include "dsp/SimpleBlockSteps.h"
#include "dsp/heads/HeadBiquadStep.h"
#include "gear/mixing/DetectorBlockSteps.h"
#endif

#define STEP_CALL(n) (STEP_HEADERS || STEP_CASE == (n))

using namespace ModellingDSP::BrastokDSP;

namespace stepCalls
{
#if STEP_CALL(1)
float filterStep (Filter& f) { return f.step (0.5f); }
#endif
#if STEP_CALL(2)
float rampNext (LinearRamp& r) { return r.next(); }
#endif
#if STEP_CALL(3)
void onePoleSetup (OnePoleSection& s) { s.setup (1000.0f, 48000.0f); }
#endif
#if STEP_CALL(4)
float onePoleProcess (OnePoleSection& s) { return s.process (0.5f); }
#endif
#if STEP_CALL(5)
float biquadSample (BiquadSection& s) { return s.processSample (0.5f); }
#endif
#if STEP_CALL(6)
double biquadDouble (BiquadSection& s) { return s.process (0.5); }
#endif
#if STEP_CALL(7)
double transposedSample (TransposedBiquad& s) { return s.processSample (0.5); }
#endif
#if STEP_CALL(8)
double stateVariableSample (StateVariableSection& s) { return s.processSample (0.5); }
#endif
#if STEP_CALL(9)
float followerProcess (EnvelopeFollower& f) { return f.process (0.5f); }
#endif
#if STEP_CALL(10)
void dcBlockerProcess (DCBlocker& d, float* x) { d.process (x, 4); }
#endif
#if STEP_CALL(11)
void dcBlockerPair (DCBlocker& a, DCBlocker& b, float* x, float* y) { DCBlocker::processPair (a, x, b, y, 4); }
#endif
#if STEP_CALL(12)
float headBiquadProcess (HeadBiquad& h) { return h.process (0.5f); }
#endif
#if STEP_CALL(13)
double designedBiquadSample (Mixing::DesignedBiquad& d) { return d.processSample (0.5); }
#endif
#if STEP_CALL(14)
float onePoleLowSample (OnePoleLP& f) { return f.processSample (0.5f); }
#endif
#if STEP_CALL(15)
float onePoleHighSample (OnePoleHP& f) { return f.processSample (0.5f); }
#endif
#if STEP_CALL(16)
float dcBlockerSample (DCBlocker& d) { return d.processSample (0.5f); }
#endif
#if STEP_CALL(17)
float postBiasSample (PostBias& p) { return p.processSample (0.5f); }
#endif
#if STEP_CALL(18)
float sampleGateSample (SampleGate& g) { return g.processSample (0.5f); }
#endif
#if STEP_CALL(19)
float matchedSample (FilterMatched& f) { return f.processSample (0.5f); }
#endif
#if STEP_CALL(20)
float proportionalMatchedSample (ProportionalQMatchedCompat& f) { return f.processSample (0.5f); }
#endif
#if STEP_CALL(21)
void stereoLowPass (StereoProcessor<OnePoleLP>& s, float* l, float* r) { s.processChannels (l, r, 4); }
#endif
#if ! STEP_HEADERS && STEP_CASE == 100
float chainSample (FilterChain& c) { return c.processSample (0.5f); }
#endif
#if ! STEP_HEADERS && STEP_CASE == 101
float bandPassProcess (EnvelopeBandPass& b) { return b.process (0.5f, 0.5f); }
#endif
#if ! STEP_HEADERS && STEP_CASE == 102
float springDelayProcess (SpringDelay& d) { return d.process (0.5f); }
#endif
#if ! STEP_HEADERS && STEP_CASE == 103
float headToneStackProcess (HeadToneStack& t) { return t.process (0.5f); }
#endif
#if ! STEP_HEADERS && STEP_CASE == 104
float smoothedBiquadSample (SmoothedBiquad& s) { return s.processSample (0.5f); }
#endif
} // namespace stepCalls
