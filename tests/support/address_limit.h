// Runs code in a child process under an address-space limit, where the
// platform allows it: a read that stays within its memory bound finishes
// there, one that does not fails its allocations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace orvtest {

#if defined(__linux__)
// Most bytes the process's memory has held since it started (or ran its
// program: unlike getrusage's figure, this one does not carry over the
// parent's from before a death test's exec).
inline uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string field;
  uint64_t kilobytes = 0;
  while (status >> field)
    if (field == "VmHWM:" && status >> kilobytes) break;
  return kilobytes * 1024;
}
#endif

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressLimitWorks = true;

// Bytes of address space the process holds now.
inline uint64_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * 4096;
}

// In the child: limits the address space to what it holds now plus spare
// bytes, runs body and exits with 0 when body returned true, 1 when not (2
// when the limit cannot be set). For EXPECT_EXIT.
template <typename Body>
[[noreturn]] void ExitUnderAddressLimit(uint64_t spare, Body&& body) {
  const rlim_t limit = AddressSpaceBytes() + spare;
  const rlimit r{limit, limit};
  if (setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(2);
  std::_Exit(body() ? 0 : 1);
}
#else
inline constexpr bool kAddressLimitWorks = false;
#endif

}  // namespace orvtest

// Skips the current test where an address-space limit cannot be used.
#if !defined(__linux__)
#define ORV_SKIP_UNLESS_ADDRESS_LIMIT() GTEST_SKIP() << "needs Linux: an address-space limit through setrlimit"
#elif defined(__SANITIZE_ADDRESS__)
#define ORV_SKIP_UNLESS_ADDRESS_LIMIT() \
  GTEST_SKIP() << "the sanitizer's allocator does not run under an address-space limit"
#else
#define ORV_SKIP_UNLESS_ADDRESS_LIMIT() static_cast<void>(0)
#endif
