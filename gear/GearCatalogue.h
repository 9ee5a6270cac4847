#pragma once

#include "core/GearFactory.h"

namespace RadeRedavuvo2
{
// The program's table: every catalogue name, one row each. A gear family fills in its creators here.
std::span<const GearRegistration> builtInGearTable();

// The factory over that table and the second-generation name tables. Every slot of the processor uses it.
const GearFactory& builtInGearFactory();
} // namespace RadeRedavuvo2
