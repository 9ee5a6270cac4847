#pragma once

#include <cstddef>

namespace vandrel::test
{
// A full disk, as far as the writers can tell: runs the current test again in a child process of this
// test binary in which no file may grow past maxFileBytes (SIGXFSZ ignored, so such a write fails
// with EFBIG). The environment is passed on. Returns the child's exit status (0 when its test
// passed), or -1 when it could not run.
int rerunCurrentTestWithFileSizeLimit (std::size_t maxFileBytes);

// True inside that child: the test then does the writing part only.
bool isFileSizeLimitedChild();
} // namespace vandrel::test
