#pragma once

// A scope run on another path of the vector layer: the process's choice (dsp/simd/SimdPath.h) set to the
// wanted path, lowered to one this machine runs, and put back at the end. For tests that compare the paths in
// one process; no other thread may run blocks meanwhile, and blocks that keep a path from their preparation
// must be made inside the scope.

#include "dsp/simd/SimdPath.h"

namespace vandrel::test
{
class ScopedSimdPath
{
public:
    explicit ScopedSimdPath (simd::SimdPath wanted) : previous (simd::activePath())
    {
        simd::detail::decidedPath.store ((int) simd::supportedPath (wanted));
    }

    ~ScopedSimdPath() { simd::detail::decidedPath.store ((int) previous); }

    ScopedSimdPath (const ScopedSimdPath&) = delete;
    ScopedSimdPath& operator= (const ScopedSimdPath&) = delete;

private:
    simd::SimdPath previous;
};
} // namespace vandrel::test
