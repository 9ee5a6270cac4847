#pragma once

#include "gear/effects/DrivePedal.h"

namespace Effects
{
// The "NELREK PACK B" pedals (Klilri overdrive, Femvo one-knob boost, Vrivrik distortion) and the Flogar
// distortion, which voices its tone with the passive tone stack instead of a filter group.
namespace nelrekB
{
    extern const DrivePedalModel klilri, femvo, vrivrik, flogar;

    enum Bank { input, output };

    // Knob tapers (start, end, and the value at the middle of the knob).
    inline constexpr float klilriTaper[] = { 0.4f, 6.0f, 0.9f };
    inline constexpr float femvoTaper[] = { 0.0f, 1.68f, 0.9f };
    inline constexpr float vrivrikTaper[] = { 0.01f, 1.54f, 0.29f };
} // namespace nelrekB

class KlilriProcessor final : public DrivePedal
{
public:
    KlilriProcessor() : DrivePedal (nelrekB::klilri) {}
};

// "level" sets the gain into the clipping stage and, in its upper half, a boost after it; "tone" and
// "drive" are declared but reach no stage.
class FemvoProcessor final : public DrivePedal
{
public:
    FemvoProcessor() : DrivePedal (nelrekB::femvo) {}
};

class VrivrikProcessor final : public DrivePedal
{
public:
    VrivrikProcessor() : DrivePedal (nelrekB::vrivrik) {}
};

class FlogarProcessor final : public DrivePedal
{
public:
    FlogarProcessor() : DrivePedal (nelrekB::flogar) {}
};
} // namespace Effects
