#pragma once

#include <cstddef>

namespace vandrel::test
{
// A full disk, as far as the writers can tell: runs the current test again in a child process of this
// test binary in which no file may grow past maxFileBytes (SIGXFSZ ignored, so such a write fails
// with EFBIG). The environment is passed on. Returns the child's exit status (0 when its test
// passed), or -1 when it could not run (a child killed by a signal too).
int rerunCurrentTestWithFileSizeLimit (std::size_t maxFileBytes);

// True inside that child: the test then does the writing part only.
bool isFileSizeLimitedChild();

// A process short of memory: runs the current test again in a child whose address space is limited to
// maxAddressBytes (RLIMIT_AS), so that a large allocation fails. AddressSanitizer reserves terabytes of
// address space for its shadow and cannot run under such a limit: in a sanitized build the child instead
// runs with the allocator returning null (not aborting) for every malloc above largestAllocationBytes,
// a harder limit for the allocations that matter. Returns as rerunCurrentTestWithFileSizeLimit does.
int rerunCurrentTestWithAddressLimit (std::size_t maxAddressBytes, std::size_t largestAllocationBytes);

// True inside that child.
bool isAddressLimitedChild();
} // namespace vandrel::test
