#pragma once

#include "core/GearTexts.h"

#include <array>

namespace Effects
{
// The three parameters every rack effect declares after its own. They are stored, restored and open to
// automation like the others; no processing reads them.
inline constexpr GearTexts::ParameterRow dvVolume { "dvvolume", -100.0f, 24.0f, 0.0f, false, "drovaskparam", {}, 0.0f };
inline constexpr GearTexts::ParameterRow dvRouting = GearTexts::switchRow ("dvrouting", 0.0f, 4.0f);
inline constexpr GearTexts::ParameterRow dvSolo = GearTexts::switchRow ("dvsolo", 0.0f);

// A rack effect's list: its own rows, then the three above.
template <size_t N>
constexpr std::array<GearTexts::ParameterRow, N + 3> withRackParameters (const std::array<GearTexts::ParameterRow, N>& own)
{
    std::array<GearTexts::ParameterRow, N + 3> rows {};
    for (size_t i = 0; i < N; ++i)
        rows[i] = own[i];
    rows[N] = dvVolume;
    rows[N + 1] = dvRouting;
    rows[N + 2] = dvSolo;
    return rows;
}
} // namespace Effects
