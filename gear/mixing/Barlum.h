#pragma once

#include "dsp/BarlumBand.h"
#include "gear/mixing/EqualiserUnit.h"

// The Barlum four-band equaliser: per channel a BarlumEqualiser at the host rate (bands 1 and 2 shelve
// low, 3 and 4 high, each band a bell while its "shelf" is off), then, inside the oversampler, a pair of
// dynamics shapers at a very low fixed drive. "db" n (-1..1) crossfades band n from flat through its four
// stored gain steps (negative mirrors), "bandwidth" n (0..100) through its three bandwidth steps,
// "frequency" n rescales all its frequencies by the band's own line (the knob's value is not the centre:
// at the defaults the bells sit near 180, 679, 1,732 and 3,096 Hz). No meter, no output gain.
class BarlumProcessor : public Mixing::EqualiserUnit<ModellingDSP::BrastokDSP::BarlumEqualiser>
{
public:
    BarlumProcessor();

    // The knob line of band 1..4: "frequency" n in Hz to the factor on the stored frequencies.
    static float frequencyFactor (int band, float hz) noexcept;

protected:
    void unitParameterChanged (const juce::String& id, float value) override;
};
