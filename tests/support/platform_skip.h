// Skipping tests that cannot run on the target the suite was built for.
#pragma once

#include <gtest/gtest.h>

// Skips the current test, with what it needs in the message, unless it runs
// on Linux: peer tools, fuzzers, sanitizers and an interposed library are
// not there when the Windows build runs under Wine.
#if defined(__linux__)
#define ORV_SKIP_UNLESS_LINUX(needs) static_cast<void>(0)
#else
#define ORV_SKIP_UNLESS_LINUX(needs) GTEST_SKIP() << "needs Linux: " << (needs)
#endif
