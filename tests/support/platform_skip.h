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

// Whether the peer tools can run: they are Linux programs started through the
// shell. Their probes answer no elsewhere, so the tests that need them skip.
#if defined(__linux__)
inline constexpr bool kPeerToolsCanRun = true;
#else
inline constexpr bool kPeerToolsCanRun = false;
#endif
