#pragma once

#include "ImpulseTableGenerator.h"

namespace vandrel::impulse
{
// Every compiled-in table, one recipe each. New tables go at the end; an existing recipe never changes.
std::span<const TableRecipe> builtInRecipes();
} // namespace vandrel::impulse
