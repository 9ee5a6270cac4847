/*
 * Keeps one matched biquad's settings in the same record that runs it, and redesigns whenever they
 * are written. A parameter write lands in the record's fields first; redesign then hands those
 * fields to designMatchedBiquad along with the record they came from. The proportional-Q band
 * wraps such a filter: it holds its own gain and fixed-Q flag, derives Q from them and writes the
 * result straight into the wrapped record.
 */
#include "dsp/FilterMatched.h"
#include "dsp/FilterMatchedStep.h"

#include <cmath>

namespace ModellingDSP::BrastokDSP
{
FilterMatched::FilterMatched()
{
    record.frequency = 20000.0;
    record.q = 0.7;
    record.type = 0;
    record.gain = 0.0;
    record.sampleRate = 44100.0;
    redesign();
}

void FilterMatched::redesign() noexcept
{
    designMatchedBiquad (record, record.type, record.frequency, record.sampleRate, record.q, record.gain);
}

void FilterMatched::prepare (float sampleRate)
{
    // The frequency is held in Hz, so the same setting needs new coefficients at another rate.
    record.sampleRate = sampleRate;
    redesign();
}

void FilterMatched::setNumberedParameter (int index, float value)
{
    switch (static_cast<FilterMatchedParam> (index))
    {
        case FilterMatchedParam::frequency: record.frequency = value; break;
        case FilterMatchedParam::q: record.q = value; break;
        case FilterMatchedParam::type: record.type = (int) value; break;
        case FilterMatchedParam::gain: record.gain = value; break;
        default: break;
    }
    // Reached for an unknown index too, which redesigns from unchanged fields.
    redesign();
}

float FilterMatched::getNumberedParameter (int index) const
{
    switch (static_cast<FilterMatchedParam> (index))
    {
        case FilterMatchedParam::frequency: return (float) record.frequency;
        case FilterMatchedParam::q: return (float) record.q;
        case FilterMatchedParam::type: return (float) record.type;
        case FilterMatchedParam::gain: return (float) record.gain;
        default: return 0.0f;
    }
}

//==============================================================================
ProportionalQMatchedCompat::ProportionalQMatchedCompat()
{
    // The record's starting Q of 0.7 and gain of 0 already agree with fixedQ and gain here, so
    // only the type has to change.
    filter.record.type = 6;
    filter.redesign();
}

void ProportionalQMatchedCompat::setNumberedParameter (int index, float value)
{
    switch (static_cast<ProportionalQMatchedParam> (index))
    {
        case ProportionalQMatchedParam::frequency: filter.setParameter (FilterMatchedParam::frequency, value); break;
        case ProportionalQMatchedParam::gain:
            gain = value;
            applyGain();
            break;
        case ProportionalQMatchedParam::fixedQ:
            fixedQ = value == 1.0f;
            applyGain();
            break;
        default: break;
    }
}

float ProportionalQMatchedCompat::getNumberedParameter (int index) const
{
    switch (static_cast<ProportionalQMatchedParam> (index))
    {
        case ProportionalQMatchedParam::frequency: return filter.getParameter (FilterMatchedParam::frequency);
        case ProportionalQMatchedParam::gain: return gain;
        case ProportionalQMatchedParam::fixedQ: return fixedQ ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

void ProportionalQMatchedCompat::applyGain() noexcept
{
    // In double, as the record: a fixed band is designed exactly as a new one.
    const double proportional = juce::jlimit (0.11, 0.7, 0.7 * std::abs ((double) gain) / 12.0);
    // A gain of -6 dB gives 0.7 * 6 / 12 = 0.35; below about 1.9 dB either way the limit 0.11
    // holds, and from 12 dB on 0.7. Both fields are set before the one redesign, so no design
    // pairs a new gain with an old Q.
    filter.record.gain = gain;
    filter.record.q = fixedQ ? 0.7 : proportional;
    filter.redesign();
}
} // namespace ModellingDSP::BrastokDSP
