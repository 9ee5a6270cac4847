/*
 * Runs the current gtest test again in a forked child whose files cannot grow past a limit. The
 * parent prepares the arguments and an environment with one added variable, by which the child
 * knows its role. The child sets the limit and executes the same binary, filtered to that test,
 * while the parent waits for its exit status.
 */
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vandrel::test
{
namespace
{
constexpr const char* childVariable = "VANDREL_FILE_SIZE_LIMITED_CHILD";
}

bool isFileSizeLimitedChild() { return std::getenv (childVariable) != nullptr; }

int rerunCurrentTestWithFileSizeLimit (std::size_t maxFileBytes)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return -1;

    // Everything the child needs is built before fork: between fork and exec only async-signal-safe calls.
    const std::string filter = std::string ("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // Complete before pointers into its strings are taken, since growing the vector could move
    // them.
    std::vector<std::string> arguments { "/proc/self/exe", filter };
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::string marker = std::string (childVariable) + "=1";
    std::vector<char*> envp;
    // Not the shard variables: the child runs its one test whichever shard the parent is.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "GTEST_TOTAL_SHARDS=", 19) != 0 && std::strncmp (*e, "GTEST_SHARD_INDEX=", 18) != 0)
            envp.push_back (*e);
    envp.push_back (marker.data());
    envp.push_back (nullptr);

    const rlimit limit { (rlim_t) maxFileBytes, (rlim_t) maxFileBytes };
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        ::signal (SIGXFSZ, SIG_IGN);
        // The limit and the ignored signal both carry over execve, so they hold for the rerun
        // test. Status 126 means the limit could not be set, 127 that execve failed.
        if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
            ::_exit (126);
        ::execve ("/proc/self/exe", argv.data(), envp.data());
        ::_exit (127);
    }

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal has no exit status and gives -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}
} // namespace vandrel::test
