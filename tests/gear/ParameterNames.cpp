// Parameter names are typed per block. With NAME_CASE 0 every call below names its block's own parameters and
// the build compiles it (parameter_names, part of the build). Each case from 1 on is the same kind of call
// with a name of another block or a bare number, compiled alone by the test (tests/gear/CMakeLists.txt,
// gear_parameter_names_are_typed), which expects the compiler to refuse it.

#include "dsp/SingleSampleProcess.h"
#include "dsp/ToneStack.h"
#include "dsp/Tube.h"
#include "dsp/Chorus.h"
#include "gear/amps/fixed_chain/StandardChannel.h"
#include "gear/effects/BlockPairPedal.h"
#include "gear/impulse_pair/KorvaneModel.h"

using namespace ModellingDSP::BrastokDSP;

namespace parameterNames
{
#if NAME_CASE == 0
void ownNames (Tube& tube, StereoProcessor<ToneStack>& toneStacks)
{
    tube.setParameter (TubeParam::drive, 1.0f);
    toneStacks.setParameter (ToneStackParam::bass, 0.5f);
    tube.setNumberedParameter (4, 1.0f);
}
inline constexpr Korvane::BlockConstant constant = Korvane::tubeConstant (TubeParam::inputGainA, 1.5f);
inline constexpr FixedChain::IndexedValue<TubeParam> row { TubeParam::inputGainA, 1.5f };
inline constexpr Effects::BlockSetting<ChorusParam> setting { ChorusParam::feedback, 0.12f };
inline constexpr Effects::PairBinding<ChorusParam> binding { "rate", ChorusParam::rate, Effects::knobPosition };
#elif NAME_CASE == 1
void anotherBlocksName (Tube& tube) { tube.setParameter (ToneStackParam::bass, 1.0f); }
#elif NAME_CASE == 2
void bareNumber (Tube& tube) { tube.setParameter (4, 1.0f); }
#elif NAME_CASE == 3
void anotherBlocksNameOnAPair (StereoProcessor<ToneStack>& toneStacks) { toneStacks.setParameter (TubeParam::drive, 1.0f); }
#elif NAME_CASE == 4
inline constexpr Korvane::BlockConstant constant = Korvane::tubeConstant (10, 1.5f);
#elif NAME_CASE == 5
inline constexpr Korvane::BlockConstant constant = Korvane::toneStackConstant (TubeParam::drive, 1.5f);
#elif NAME_CASE == 6
inline constexpr FixedChain::IndexedValue<TubeParam> row { ToneStackParam::bass, 1.5f };
#elif NAME_CASE == 7
inline constexpr Effects::BlockSetting<ChorusParam> setting { TubeParam::drive, 0.12f };
#elif NAME_CASE == 8
inline constexpr Effects::PairBinding<ChorusParam> binding { "rate", 1, Effects::knobPosition };
#endif
} // namespace parameterNames
