#pragma once

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/types.h>
#include <vector>

namespace vandrel::bench
{
// Seconds on a kernel clock (a CPU clock of the process or of one thread); -1 where the clock is gone.
inline double clockSeconds (clockid_t clock)
{
    timespec now {};
    if (clock_gettime (clock, &now) != 0)
        return -1.0;
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// The CPU clock of one thread of this process (its id's complement shifted by three, the per-thread bit
// and the scheduler clock); -1 once the thread has ended.
inline double threadSeconds (pid_t tid) { return clockSeconds ((clockid_t) ((~(unsigned) tid << 3) | 6u)); }

// The kernel ids of this process's threads, sorted.
inline std::vector<pid_t> processThreads()
{
    std::vector<pid_t> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
        ids.push_back ((pid_t) std::atoi (entry.path().filename().c_str()));
    std::sort (ids.begin(), ids.end());
    return ids;
}
} // namespace vandrel::bench
