#pragma once

#include "gear/effects/DrivePedal.h"

namespace Effects
{
// Three overdrives on one chain: input gain, input bank, clipping stage, post bank, tone group, trim, level,
// output attenuation. Sletvan X is Sletvan without the clean blend.
namespace sletvan
{
    extern const DrivePedalModel sletvan, sletvanX, screamer;

    enum Bank { input, post };
} // namespace sletvan

class SletvanProcessor final : public DrivePedal
{
public:
    SletvanProcessor() : DrivePedal (sletvan::sletvan) {}
};

class SletvanProcessorX final : public DrivePedal
{
public:
    SletvanProcessorX() : DrivePedal (sletvan::sletvanX) {}
};

class ScreamerProcessor final : public DrivePedal
{
public:
    ScreamerProcessor() : DrivePedal (sletvan::screamer) {}
};
} // namespace Effects
