#pragma once

#include <cstddef>

namespace ModellingDSP::BrastokDSP
{
// [never the audio thread: system calls] Sets `count` floats from `data` to zero and leaves them resident,
// as std::fill does. The whole pages inside the range are handed back to the system and mapped again as
// its zero pages in one call, instead of being faulted in one by one by the writes (on pages never touched
// before, such as a fresh allocation's, about ten times faster); the partial pages at the ends are written.
// Falls back to writing every float where the system refuses. Only for memory of the heap or of an anonymous
// private mapping (a file's private mapping would read back the file).
void fillZerosResident (float* data, size_t count) noexcept;
} // namespace ModellingDSP::BrastokDSP
