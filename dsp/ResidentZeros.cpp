#include "dsp/ResidentZeros.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace ModellingDSP::BrastokDSP
{
void fillZerosResident (float* data, size_t count) noexcept
{
    static const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto begin = (std::uintptr_t) data, end = (std::uintptr_t) (data + count);
    const auto firstPage = (begin + page - 1) & ~(page - 1), lastPage = end & ~(page - 1);

    // Below a few pages the calls cost more than the writes.
    if (page == 0 || lastPage < firstPage + 4 * page)
    {
        std::fill (data, data + count, 0.0f);
        return;
    }

    // Dropped pages of a private anonymous mapping (the heap's, or our own) read back as zeros.
    auto* pages = reinterpret_cast<void*> (firstPage);
    const auto bytes = (size_t) (lastPage - firstPage);
#ifdef MADV_POPULATE_WRITE
    if (madvise (pages, bytes, MADV_DONTNEED) == 0 && madvise (pages, bytes, MADV_POPULATE_WRITE) == 0)
    {
        std::fill (data, reinterpret_cast<float*> (firstPage), 0.0f);
        std::fill (reinterpret_cast<float*> (lastPage), data + count, 0.0f);
        return;
    }
#endif
    std::fill (data, data + count, 0.0f);
}
} // namespace ModellingDSP::BrastokDSP
