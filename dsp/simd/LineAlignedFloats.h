#pragma once

// Floats on 64-byte boundaries (a cache line): vector loads from the start of an array never straddle two
// lines, and the array starts a line of its own.

#include <cstddef>
#include <new>
#include <vector>

namespace vandrel
{
template <typename T>
struct LineAligned
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    LineAligned() = default;
    template <typename U>
    LineAligned (const LineAligned<U>&) noexcept
    {
    }

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }
    bool operator== (const LineAligned&) const noexcept { return true; }
};

using LineAlignedFloats = std::vector<float, LineAligned<float>>;
} // namespace vandrel
