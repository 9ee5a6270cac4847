#pragma once

// Which blocks may be compared as bytes and copied onto each other (runInStep in dsp/PairRuns.h).

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace ModellingDSP::BrastokDSP
{
// A base whose objects are made in zeroed storage, so that two with the same settings and state have the
// same bytes, padding included: a stereo pair in step is found by comparing them (runInStep).
struct ZeroFilledStorage
{
    static void* operator new (std::size_t size) { return std::memset (::operator new (size), 0, size); }
    static void operator delete (void* p) noexcept { ::operator delete (p); }
};

// True for a type that holds values only: numbers, bools, enums, and members that hold values only in turn.
// No pointer or reference (into its own storage or elsewhere) and nothing owned on the heap, so that a copy
// is a whole, independent block. Numbers and enums are values by themselves; a class says so beside its
// definition, naming the types of its members:
//     template <> inline constexpr bool holdsOnlyValues<Tube> = valuesOnly<float, int, Filter, ...>;
// A pointer member type (float*, Filter*) is never a value, so naming it makes the class fail the check.
template <typename T>
inline constexpr bool holdsOnlyValues = std::is_arithmetic_v<T> || std::is_enum_v<T>;

template <typename... Members>
inline constexpr bool valuesOnly = (holdsOnlyValues<std::remove_all_extents_t<Members>> && ...);

// What runInStep may compare as bytes and copy with its assignment. C++20 cannot list a class's members, and
// the blocks have virtual functions (never trivially copyable), so the check is the strongest the language
// gives with the class's own declaration of its member types:
// - made in zeroed storage (equal values give equal bytes, padding included);
// - final, so the sizeof (T) bytes compared and the assignment cover the whole object (no derived class
//   adds members past them);
// - the copy assignment exists and cannot throw (no allocation inside);
// - declared to hold values only (holdsOnlyValues), its member types checked through valuesOnly.
template <typename T>
concept CopiesAsBytes = std::is_base_of_v<ZeroFilledStorage, T> && std::is_final_v<T>
                        && std::is_nothrow_copy_assignable_v<T> && holdsOnlyValues<T>;
} // namespace ModellingDSP::BrastokDSP
