#pragma once

#include "gear/impulse_pair/KorvaneModel.h"

#include <gtest/gtest.h>

#include <string>

namespace vandrel::test
{
// Every model descriptor runs through this: the runtime's invariants (descriptorProblem), and the model's
// name and shape as the model list has them.
inline void expectValidKorvaneDescriptor (const Korvane::ModelDescriptor& d)
{
    const std::string name = d.name != nullptr ? d.name : "(null)";

    if (const char* problem = Korvane::descriptorProblem (d))
        ADD_FAILURE() << name << ": " << problem;

    const auto* entry = Korvane::findModelListEntry (name);
    if (entry == nullptr)
        ADD_FAILURE() << name << ": not a name of the model list";
    else if (entry->shape != d.shape)
        ADD_FAILURE() << name << ": its shape differs from the model list's";
}
} // namespace vandrel::test
