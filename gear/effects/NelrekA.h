#pragma once

#include "gear/effects/DrivePedal.h"

namespace Effects
{
// The "NELREK PACK A" pedals: the Sletvan chain with stages of their own. Zefen: a gliding drive gain with
// a drive-dependent shelf group, and a switchable low shelf ("hplp" off adds it). Kutvard: an "attack" knob
// over two banks and a drive-dependent bank. Numlen: a "z" switch that softens its input bank and a
// tone-dependent level compensation.
namespace nelrekA
{
    extern const DrivePedalModel zefen, kutvard, numlen;

    namespace zefenMembers
    {
        enum Bank { input, post, hplpShelf };
        enum Group { tone, drive };
        enum Ramp { driveGain, level };
    } // namespace zefenMembers

    namespace kutvardMembers
    {
        enum Bank { input, post, attackLow, attackHigh, drive };
    } // namespace kutvardMembers

    namespace numlenMembers
    {
        enum Bank { input, post };
        enum Ramp { level, toneCompensation };
    } // namespace numlenMembers
} // namespace nelrekA

class ZefenPedalProcessor final : public DrivePedal
{
public:
    ZefenPedalProcessor() : DrivePedal (nelrekA::zefen) {}
};

class KutvardProcessor final : public DrivePedal
{
public:
    KutvardProcessor() : DrivePedal (nelrekA::kutvard) {}
};

class NumlenProcessor final : public DrivePedal
{
public:
    NumlenProcessor() : DrivePedal (nelrekA::numlen) {}
};
} // namespace Effects
