#include "bench/common/benchverdict.h"

#include <cstdio>

namespace {

int failures = 0;

// Before main(), so before anything is printed: each line reaches the log when it is complete, also
// when stdout is a pipe or a file, and a crash loses none.
const bool stdoutLineBuffered = std::setvbuf(stdout, nullptr, _IOLBF, 0) == 0;

} // namespace

namespace BenchVerdict {

void fail(const std::string &what)
{
    ++failures;
    std::fflush(stdout);
    std::fprintf(stderr, "ERROR %s\n", what.c_str());
}

bool check(bool ok, const std::string &what)
{
    if (!ok) {
        ++failures;
        std::fflush(stdout);
        std::fprintf(stderr, "CHECK FAILED %s\n", what.c_str());
    }
    return ok;
}

bool target(bool met)
{
    if (!met && !benchShortRun())
        ++failures;
    return met;
}

int exitStatus()
{
    (void)stdoutLineBuffered;
    return failures == 0 ? 0 : 1;
}

} // namespace BenchVerdict
