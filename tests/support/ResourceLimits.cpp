/*
 * Reruns the current gtest case in a child process under a resource limit, so the failure it
 * provokes stays out of the parent. The parent's test calls a rerun function and blocks until the
 * child exits; the child enters the same test from its start with a marker variable set. The test
 * must check that marker before it reruns, or each child would start another.
 */
#include "tests/support/ResourceLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VANDREL_LIMITS_ASAN 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__)
 #define VANDREL_LIMITS_ASAN 1
#endif

extern char** environ;

namespace vandrel::test
{
namespace
{
constexpr const char* fileSizeChild = "VANDREL_FILE_SIZE_LIMITED_CHILD";
constexpr const char* addressChild = "VANDREL_ADDRESS_LIMITED_CHILD";

// Runs the current test in a child of this binary with `marker` set, `extraEnvironment` replacing variables
// of the same name, and `resource` limited to `limit` (none when resource < 0).
int rerunCurrentTest (const char* marker, const std::vector<std::string>& extraEnvironment, int resource, rlim_t limit)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return -1;

    // Everything the child needs is built before fork: between fork and exec only async-signal-safe calls.
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // argv holds pointers into these strings, so the vector must not change once argv is filled.
    std::vector<std::string> arguments { "/proc/self/exe", filter };
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<std::string> added { std::string (marker) + "=1" };
    added.insert (added.end(), extraEnvironment.begin(), extraEnvironment.end());
    // The compared length includes the '=', so an added "ASAN_OPTIONS=..." matches on 13
    // characters and leaves a longer name such as ASAN_OPTIONS_X alone.
    const auto replaced = [&added] (const char* variable)
    {
        for (const auto& a : added)
            if (std::strncmp (variable, a.c_str(), a.find ('=') + 1) == 0)
                return true;
        return false;
    };
    std::vector<char*> envp;
    // Not the shard variables: the child runs its one test whichever shard the parent is.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp (*e, "GTEST_SHARD_INDEX=", 18) != 0 && ! replaced (*e))
            envp.push_back (*e);
    for (auto& a : added)
        envp.push_back (a.data());
    envp.push_back (nullptr);

    // Soft and hard limit are equal, so the child cannot simply raise its soft limit again.
    const rlimit limits { limit, limit };
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    // Limits and an ignored signal both survive execve, so they are set here. Exit status 126
    // means the limit was refused, 127 that execve failed; the caller gets either as a nonzero
    // result.
    if (pid == 0)
    {
        ::signal (SIGXFSZ, SIG_IGN);
        if (resource >= 0 && ::setrlimit (resource, &limits) != 0)
            ::_exit (126);
        ::execve ("/proc/self/exe", argv.data(), envp.data());
        ::_exit (127);
    }

    int status = 0;
    // A signal handled in the parent can interrupt the wait, which is then resumed.
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace

bool isFileSizeLimitedChild() { return std::getenv (fileSizeChild) != nullptr; }

int rerunCurrentTestWithFileSizeLimit (std::size_t maxFileBytes)
{
    return rerunCurrentTest (fileSizeChild, {}, RLIMIT_FSIZE, (rlim_t) maxFileBytes);
}

bool isAddressLimitedChild() { return std::getenv (addressChild) != nullptr; }

int rerunCurrentTestWithAddressLimit (std::size_t maxAddressBytes, std::size_t largestAllocationBytes)
{
#if VANDREL_LIMITS_ASAN
    (void) maxAddressBytes;
    const char* inherited = std::getenv ("ASAN_OPTIONS");
    std::string options = std::string ("ASAN_OPTIONS=") + (inherited != nullptr ? inherited : "");
    if (inherited != nullptr && *inherited != 0)
        options += ":";
    // The option takes whole megabytes: 3,500,000 bytes shift down to 3, and anything under 1 MiB
    // is raised to 1.
    options += "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string (std::max (largestAllocationBytes >> 20, (std::size_t) 1));
    return rerunCurrentTest (addressChild, { options }, -1, 0);
#else
    (void) largestAllocationBytes;
    return rerunCurrentTest (addressChild, {}, RLIMIT_AS, (rlim_t) maxAddressBytes);
#endif
}
} // namespace vandrel::test
