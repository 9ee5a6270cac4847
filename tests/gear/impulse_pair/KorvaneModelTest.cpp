/*
 * Checks the models' descriptors and the runtimes built from them. The model list is compared with
 * the hosting name tables; then runtimes of the four shapes are constructed, inspected for their
 * starting values and for the block constants they were given, and finally prepared, run and
 * deleted. Most tests take a descriptor from fixture, alter that copy and either build a
 * ModelRuntime from it or hand it to descriptorProblem, which answers null for valid data and a
 * text otherwise. Two descriptors fixed at compile time stand in for real model data.
 */
#include "core/GearNames.h"
#include "tests/gear/impulse_pair/KorvaneDescriptorCheck.h"
#include "tests/gear/impulse_pair/KorvaneFixtures.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

using InputCapParam = ModellingDSP::BrastokDSP::InputCapParam;
using PowerAmpParam = ModellingDSP::BrastokDSP::PowerAmpParam;
using ToneStackParam = ModellingDSP::BrastokDSP::ToneStackParam;
using TubeParam = ModellingDSP::BrastokDSP::TubeParam;

using namespace korvane_test;

namespace
{
// Kept at namespace scope for its static storage, which a compile-time descriptor needs for
// whatever it refers to. The last argument of the tube constant picks stage 1, which exists
// because the descriptor below has two stages.
constexpr BlockConstant constexprConstants[] = { tubeConstant (TubeParam::inputGainB, 5.14f, 1), powerAmpConstant (PowerAmpParam::bypass, 1.0f) };

// A full shape has both an impulse pair and a tube cascade, so it gives a table with its IR-A
// length as well as a stage count. Members left out keep their defaults.
constexpr ModelDescriptor domtashData {
    .name = "Domtash",
    .shape = Shape::full,
    .impulseTable = unitPairTable.data(),
    .irALength = 512,
    .stageCount = 2,
    .inputGain = -3.0f,
    .gainRange = { 0.0f, 34.0f, 0.001f, 0.5f },
    .constants = constexprConstants,
};

// A bare shape has neither pair nor cascade. It must leave out the impulse table and the stage
// count, since descriptorProblem refuses members the shape does not have.
constexpr ModelDescriptor gimtelData {
    .name = "Gimtel",
    .shape = Shape::bare,
    .inputGain = -1.0f,
    .gainRange = { 0.0f, 2.0f, 0.001f, 1.0f },
};

// The check runs in a constant expression, so a mistake in the descriptor stops the build instead
// of failing a test.
static_assert (descriptorProblem (domtashData) == nullptr);
static_assert (hasImpulsePair (Shape::pairOnly) && ! hasTubeCascade (Shape::pairOnly));
static_assert (hasTubeCascade (Shape::cascadeOnly) && ! hasImpulsePair (Shape::cascadeOnly));

using Domtash = Model<domtashData>;
using Gimtel = Model<gimtelData>;
} // namespace

TEST (KorvaneModelList, Holds61ModelsInTheOrderOfTheHostingNameTables)
{
    const auto& amps = GearNames::korvaneAmpNames();
    const auto& pedals = GearNames::korvanePedalNames();
    // An assertion, not an expectation: the loop below indexes the name tables by list position
    // and would run past them if the sizes differed.
    ASSERT_EQ (amps.size() + pedals.size(), (int) modelList.size());

    // Indexed by the enum values, so Shape has to stay within 0 to 3 and Kind within 0 to 1; a new
    // enumerator needs a larger array.
    int shapes[4] {}, kinds[2] {};
    std::set<std::string> names;
    for (size_t i = 0; i < modelList.size(); ++i)
    {
        const auto& entry = modelList[i];
        // The list holds the amps first and the pedals after them. With 51 amps, entry 51 is
        // compared with pedal 0.
        const bool isAmp = i < (size_t) amps.size();
        EXPECT_EQ (juce::String (entry.name), isAmp ? amps[(int) i] : pedals[(int) i - amps.size()]) << i;
        EXPECT_EQ (entry.kind, isAmp ? Kind::amp : Kind::pedal) << entry.name;
        ++shapes[(int) entry.shape];
        ++kinds[(int) entry.kind];
        names.insert (entry.name);
    }

    // The set drops duplicates, so a size of 61 proves the names are unique. The shape counts 54 +
    // 3 + 2 + 2 and the kind counts 51 + 10 both add up to the same 61.
    EXPECT_EQ (names.size(), 61u);
    EXPECT_EQ (shapes[(int) Shape::full], 54);
    EXPECT_EQ (shapes[(int) Shape::pairOnly], 3);
    EXPECT_EQ (shapes[(int) Shape::cascadeOnly], 2);
    EXPECT_EQ (shapes[(int) Shape::bare], 2);
    EXPECT_EQ (kinds[(int) Kind::amp], 51);
    EXPECT_EQ (kinds[(int) Kind::pedal], 10);

    for (const char* name : { "Vrulkel", "Hunkan", "Privran" })
        EXPECT_EQ (findModelListEntry (name)->shape, Shape::pairOnly) << name;
    for (const char* name : { "Benrik", "Krolmar" })
        EXPECT_EQ (findModelListEntry (name)->shape, Shape::cascadeOnly) << name;
    for (const char* name : { "Gimtel", "Skanfen" })
        EXPECT_EQ (findModelListEntry (name)->shape, Shape::bare) << name;
    // The lookup is exact: a different case or a trailing space finds nothing and gives null.
    EXPECT_EQ (findModelListEntry ("skanfen"), nullptr);
    EXPECT_EQ (findModelListEntry ("Kranzor "), nullptr);
    EXPECT_EQ (findModelListEntry ("Kranzor")->shape, Shape::full);
}

TEST (KorvaneModel, EachModelIsATypeOfItsOwnWithItsFixedName)
{
    // Models of one shape share the ModelRuntime of that shape, while each descriptor yields a
    // distinct class on top of it.
    static_assert (! std::is_same_v<Domtash, Gimtel>);
    static_assert (std::is_base_of_v<ModelRuntime<Shape::full>, Domtash>);
    static_assert (std::is_base_of_v<ModellingDSP::AmpChannelGenericProcessor, Gimtel>);

    // Held through the base class, so the names are asked for through the interface a host uses
    // and not through the concrete type.
    std::unique_ptr<ModellingDSP::AmpChannelGenericProcessor> a = std::make_unique<Domtash>();
    std::unique_ptr<ModellingDSP::AmpChannelGenericProcessor> b = std::make_unique<Gimtel>();
    EXPECT_EQ (a->getName(), "Domtash");
    EXPECT_EQ (a->getName(), a->getName());
    EXPECT_EQ (b->getName(), "Gimtel");
    EXPECT_EQ (a->getExtraName(), "");
}

namespace
{
// Builds a runtime of shape S and checks it before any prepare or parameterChanged, so whatever it
// finds was set by the constructor alone. Knob-driven settings must equal their range at position
// 0.5, in both blocks of each pair.
template <Shape S>
void expectKnobMiddles (int stageCount)
{
    SCOPED_TRACE (::testing::Message() << "shape " << (int) S << ", stages " << stageCount);
    const auto d = fixture (S, stageCount);
    ModelRuntime<S> m (d);

    EXPECT_EQ (m.getMasterPosition(), 0.5f);
    EXPECT_EQ (m.getMasterDrive(), m.getMasterRange().convertFrom0to1 (0.5f));
    // Pins the drive as a number; the line before compares the model with its own range and would
    // hold for any range.
    EXPECT_FLOAT_EQ (m.getMasterDrive(), 0.0225f);
    EXPECT_EQ (m.getInputGain(), -7.0f);
    EXPECT_EQ (m.getOutputGain(), 0.5f);
    EXPECT_EQ (m.getPreampOutputGain(), 1.25f);

    // An untouched block supplies the default depth. Depth is the one pair knob the constructor
    // does not deliver, so its setting must still equal this default and not the middle of the
    // depth range.
    const Blocks::PowerAmp freshPowerAmp;
    for (int k = 0; k < 2; ++k)
    {
        // The power amp receives the master's position itself, while presence and the knobs below
        // arrive converted by their ranges.
        EXPECT_EQ (m.getPowerAmp()[k].getParameter (PowerAmpParam::master), 0.5f);
        EXPECT_EQ (m.getPowerAmp()[k].getParameter (PowerAmpParam::depth), freshPowerAmp.getParameter (PowerAmpParam::depth)) << "depth is not set";
        EXPECT_EQ (m.getPowerAmp()[k].getParameter (PowerAmpParam::presence), m.getPresenceRange().convertFrom0to1 (0.5f));
        EXPECT_EQ (m.getInputCap()[k].getParameter (InputCapParam::gain), m.getGainRange().convertFrom0to1 (0.5f));
        EXPECT_EQ (m.getToneStack()[k].getParameter (ToneStackParam::treble), m.getTrebleRange().convertFrom0to1 (0.5f));
        EXPECT_EQ (m.getToneStack()[k].getParameter (ToneStackParam::bass), m.getBassRange().convertFrom0to1 (0.5f));
        EXPECT_EQ (m.getToneStack()[k].getParameter (ToneStackParam::mid), m.getMidRange().convertFrom0to1 (0.5f));
    }
    // These ranges are skewed: position 0.5 gives 6 where a straight 0 to 23 would give 11.5, and
    // presence gives 0 where a straight -8 to 12 would give 2. The skew's rounding is why the
    // comparison has a tolerance.
    EXPECT_NEAR (m.getInputCap()[0].getParameter (InputCapParam::gain), 6.0f, 1e-3f) << "0 to 23 centred at 6";
    EXPECT_NEAR (m.getPowerAmp()[0].getParameter (PowerAmpParam::presence), 0.0f, 1e-4f) << "-8 to 12 centred at 0";

    // The cascade and the convolver are reached inside if constexpr, so a shape without them does
    // not have to offer these accessors for the template to compile.
    if constexpr (hasTubeCascade (S))
    {
        EXPECT_EQ (m.getTubeCascade().getStageCount(), stageCount);
        EXPECT_EQ (m.getTubeCascade().stages.size(), stageCount);
    }
    if constexpr (hasImpulsePair (S))
    {
        EXPECT_EQ (m.getIrConvolver().getIrALength(), 512);
        EXPECT_EQ (m.getIrConvolver().getSampleRate(), 44100.0f);
        // Stops at the first wrong sample, which avoids one failure for each entry of the table.
        // An assertion in a helper leaves just the helper, so the test goes on with the next
        // shape.
        for (size_t i = 0; i < m.getImpulseTable().size(); ++i)
            ASSERT_EQ (m.getImpulseTable()[i], voicedTable()[i]) << i;
        EXPECT_NE (m.getImpulseTable().data(), voicedTable().data()) << "the model holds its own copy";
    }
}
} // namespace

// Covers the edges of the stage count as well as the shapes: 8 is the largest count a descriptor
// may have, and a shape with a cascade may also have 0 stages.
TEST (KorvaneModel, ConstructionEndsAtTheKnobMiddlesInEveryShape)
{
    expectKnobMiddles<Shape::full> (8);
    expectKnobMiddles<Shape::full> (0);
    expectKnobMiddles<Shape::pairOnly> (0);
    expectKnobMiddles<Shape::cascadeOnly> (1);
    expectKnobMiddles<Shape::cascadeOnly> (0);
    expectKnobMiddles<Shape::bare> (0);
}

TEST (KorvaneModel, BlockConstantsReachBothBlocksOfEveryStageOrOfOneStage)
{
    // Applied in list order. A tube constant without a stage goes to all stages, one with a stage
    // to that stage only, so inputGainB ends as 1.0, 5.14, 1.0 over the three stages. Put the
    // other way round, the general value would overwrite the one for stage 1.
    static constexpr BlockConstant constants[] = {
        tubeConstant (TubeParam::shiftDepth, 0.3f),
        tubeConstant (TubeParam::shiftDepth, 0.4f), // the later value wins
        tubeConstant (TubeParam::inputGainB, 1.0f),
        tubeConstant (TubeParam::inputGainB, 5.14f, 1),
        tubeConstant (TubeParam::drive, 9.0f, 3), // no stage 3: skipped
        toneStackConstant (ToneStackParam::trebleFrequency, 1600.0f),
        powerAmpConstant (PowerAmpParam::k1, 1.7f),
        inputCapConstant (InputCapParam::capFrequency, 800.0f),
    };
    auto d = fixture (Shape::full, 3);
    d.constants = constants;
    ModelRuntime<Shape::full> m (d);

    // Supplies the default drive: the constant aimed at stage 3 must not land on any of stages 0
    // to 2.
    const Blocks::Tube freshTube;
    const auto& stages = m.getTubeCascade().stages;
    for (int s = 0; s < stages.size(); ++s)
        for (auto* tube : stages[s]->processors)
        {
            EXPECT_EQ (tube->getParameter (TubeParam::shiftDepth), 0.4f) << s;
            EXPECT_EQ (tube->getParameter (TubeParam::inputGainB), s == 1 ? 5.14f : 1.0f) << s;
            EXPECT_EQ (tube->getParameter (TubeParam::drive), freshTube.getParameter (TubeParam::drive)) << s;
        }
    for (int k = 0; k < 2; ++k)
    {
        EXPECT_EQ (m.getToneStack()[k].getParameter (ToneStackParam::trebleFrequency), 1600.0f);
        EXPECT_EQ (m.getPowerAmp()[k].getParameter (PowerAmpParam::k1), 1.7f);
        EXPECT_EQ (m.getInputCap()[k].getParameter (InputCapParam::capFrequency), 800.0f);
    }

    // A shape without stages (or with an empty cascade) takes tube constants without effect.
    auto empty = fixture (Shape::cascadeOnly, 0);
    // The same list is reused on purpose, tube constants included: they find no stage to go to
    // here and must be passed over without an error.
    empty.constants = constants;
    ModelRuntime<Shape::cascadeOnly> zeroStages (empty);
    EXPECT_TRUE (zeroStages.getTubeCascade().stages.isEmpty());
    auto pair = fixture (Shape::pairOnly);
    pair.constants = constants;
    ModelRuntime<Shape::pairOnly> pairOnly (pair);
    // This constant stands after the tube constants in the list, so finding it in the block shows
    // that the skipped entries do not end the delivery.
    EXPECT_EQ (pairOnly.getPowerAmp()[1].getParameter (PowerAmpParam::k1), 1.7f);
}

TEST (KorvaneModel, DescriptorProblemsAreRefusedByName)
{
    // Settings the knobs write may not be given as constants, because the next knob delivery would
    // replace them. That includes directWeight, which has no knob of its own but is written by the
    // master's second path.
    static constexpr BlockConstant onGainKnob[] = { inputCapConstant (InputCapParam::gain, 3.0f) };
    static constexpr BlockConstant onMasterLevel[] = { powerAmpConstant (PowerAmpParam::master, 0.5f) };
    static constexpr BlockConstant onToneDirect[] = { toneStackConstant (ToneStackParam::directWeight, 0.5f) };
    // The power amp has 37 settings, indices 0 to 36, so 37 is the first one past the table.
    static constexpr BlockConstant pastTheTable[] = { { Block::powerAmp, 37, 1.0f } };
    // The last member names a stage, which has a meaning for tubes alone; a tone stack belongs to
    // a pair and has no stages.
    static constexpr BlockConstant stagedToneStack[] = { { Block::toneStack, 3, 900.0f, 1 } };

    struct Case
    {
        const char* what;
        std::function<void (ModelDescriptor&)> change;
        const char* expected; // part of the problem text; null for a valid descriptor
    };
    // The rows sit next to the limits: threshold 0.999 passes and 1 does not, as the master's tone
    // path divides by 1 - threshold. NaN has a row of its own because its comparisons with a
    // number are false, so a plain test for too large a value would accept it.
    const Case cases[] = {
        { "fixture", [] (ModelDescriptor&) {}, nullptr },
        { "threshold 0.999", [] (ModelDescriptor& d) { d.masterBoostThreshold = 0.999f; }, nullptr },
        { "threshold 1", [] (ModelDescriptor& d) { d.masterBoostThreshold = 1.0f; }, "masterBoostThreshold" },
        { "threshold NaN", [] (ModelDescriptor& d) { d.masterBoostThreshold = std::nanf (""); }, "masterBoostThreshold" },
        { "9 stages", [] (ModelDescriptor& d) { d.stageCount = 9; }, "stage count" },
        { "-1 stages", [] (ModelDescriptor& d) { d.stageCount = -1; }, "stage count" },
        { "IR A 1025", [] (ModelDescriptor& d) { d.irALength = 1025; }, "IR-A length" },
        { "IR A 0", [] (ModelDescriptor& d) { d.irALength = 0; }, "IR-A length" },
        { "no table", [] (ModelDescriptor& d) { d.impulseTable = nullptr; }, "impulse table" },
        { "no gain range", [] (ModelDescriptor& d) { d.gainRange = {}; d.gainRange.end = 0.0f; }, "gainRange" },
        { "master range reversed", [] (ModelDescriptor& d) { d.masterRange = { 0.045f, 0.0f, 0.001f, 1.0f }; }, "masterRange" },
        { "presence skew 0", [] (ModelDescriptor& d) { d.presenceRange.skew = 0.0f; }, "presenceRange" },
        { "depth skew -1", [] (ModelDescriptor& d) { d.depthRange.skew = -1.0f; }, "depthRange" },
        { "bass range empty", [] (ModelDescriptor& d) { d.bassRange.end = d.bassRange.start; }, "bassRange" },
        { "mid interval -1", [] (ModelDescriptor& d) { d.midRange.interval = -1.0f; }, "midRange" },
        { "treble reversed", [] (ModelDescriptor& d) { d.trebleRange = { 1.0f, -1.0f, 0.001f, 1.0f }; }, "trebleRange" },
        { "constant on gain knob", [] (ModelDescriptor& d) { d.constants = onGainKnob; }, "knobs" },
        { "constant on master level", [] (ModelDescriptor& d) { d.constants = onMasterLevel; }, "knobs" },
        { "constant on tone direct", [] (ModelDescriptor& d) { d.constants = onToneDirect; }, "knobs" },
        { "index past the table", [] (ModelDescriptor& d) { d.constants = pastTheTable; }, "index" },
        { "stage on a tone stack", [] (ModelDescriptor& d) { d.constants = stagedToneStack; }, "stage" },
        { "no name", [] (ModelDescriptor& d) { d.name = ""; }, "name" },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each row keeps the changes from adding up, so a refusal can be traced
        // to the single member that was altered.
        auto d = fixture (Shape::full);
        c.change (d);
        const char* problem = descriptorProblem (d);
        if (c.expected == nullptr)
            EXPECT_EQ (problem, nullptr) << c.what << ": " << problem;
        else
            EXPECT_TRUE (problem != nullptr && std::string (problem).find (c.expected) != std::string::npos)
                << c.what << ": " << (problem != nullptr ? problem : "(accepted)");
    }

    // Members a shape does not have must not be given.
    auto tableWithoutPair = fixture (Shape::cascadeOnly);
    // The rule works in both directions: a full shape without a table is refused above, and here a
    // shape without a pair is refused for having one.
    tableWithoutPair.impulseTable = voicedTable().data();
    EXPECT_NE (descriptorProblem (tableWithoutPair), nullptr);
    auto stagesWithoutCascade = fixture (Shape::pairOnly);
    stagesWithoutCascade.stageCount = 2;
    EXPECT_NE (descriptorProblem (stagesWithoutCascade), nullptr);
    EXPECT_EQ (descriptorProblem (fixture (Shape::bare)), nullptr);
}

namespace
{
// Gives fixture data a name the model list knows as cascadeOnly, in a shape of the caller's
// choice. Any other shape makes a descriptor that disagrees with its list entry.
ModelDescriptor krolmarAs (Shape shape)
{
    auto d = fixture (shape, 1);
    d.name = "Krolmar";
    return d;
}
} // namespace

TEST (KorvaneModel, DescriptorCheckHelperHoldsDataToTheModelList)
{
    vandrel::test::expectValidKorvaneDescriptor (krolmarAs (Shape::cascadeOnly));
    vandrel::test::expectValidKorvaneDescriptor (domtashData);
    // The macro passes only if the statement raises exactly one non-fatal failure containing the
    // given text, so the helper must not report a second problem for the same descriptor. The bare
    // fixture on the next line fails for its name, which the list does not hold.
    EXPECT_NONFATAL_FAILURE (vandrel::test::expectValidKorvaneDescriptor (krolmarAs (Shape::full)), "shape");
    EXPECT_NONFATAL_FAILURE (vandrel::test::expectValidKorvaneDescriptor (fixture (Shape::full)), "model list");
    EXPECT_NONFATAL_FAILURE (
        [] {
            // The lambda is called on the spot, which keeps the edit and the check together inside
            // the one statement the macro watches.
            auto d = krolmarAs (Shape::cascadeOnly);
            d.masterBoostThreshold = 1.0f;
            vandrel::test::expectValidKorvaneDescriptor (d);
        }(),
        "masterBoostThreshold");
}

// Every shape, the empty cascade too, prepared, run through a factor change and deleted through the base
// pointer: the sanitizer build reports anything left behind.
TEST (KorvaneModel, DeletingEveryShapeThroughTheBasePointerReleasesEverything)
{
    std::vector<std::unique_ptr<ModellingDSP::AmpChannelGenericProcessor>> models;
    // The descriptor is a temporary that ends with this statement, so the runtime may not refer to
    // it later, when it is prepared and run.
    models.push_back (std::make_unique<ModelRuntime<Shape::full>> (fixture (Shape::full, 8)));
    models.push_back (std::make_unique<ModelRuntime<Shape::pairOnly>> (fixture (Shape::pairOnly)));
    models.push_back (std::make_unique<ModelRuntime<Shape::cascadeOnly>> (fixture (Shape::cascadeOnly, 0)));
    models.push_back (std::make_unique<ModelRuntime<Shape::cascadeOnly>> (fixture (Shape::cascadeOnly, 1)));
    models.push_back (std::make_unique<ModelRuntime<Shape::bare>> (fixture (Shape::bare)));
    models.push_back (std::make_unique<Domtash>());

    for (auto& m : models)
    {
        // prepare comes first, so that setIntMode changes the factor of a model that is already
        // set up. The signal is 30 blocks of 128 samples, 80 ms at 48 kHz.
        m->prepare (48000.0, 128);
        Signal signal (2, 128 * 30);
        m->setIntMode (2);
        runBlocks (*m, signal.buffer, 128);
        for (int i = 0; i < signal.buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (signal.buffer.getSample (0, i))) << m->getName() << " " << i;
    }

    // Deletes the models here, through the base class, which relies on its virtual destructor to
    // reach the members of each shape.
    models.clear();
}
