// Test version of OrvCommon: counts calls and can be told to fail.
#pragma once

#include <cstdint>

struct TestCommonState {
  int allocateCalls = 0;
  int releaseCalls = 0;
  uint32_t failAllocationWith = 0;  // non-zero: OrvBlobAllocate returns this
};

TestCommonState& TestCommon();
// Resets counters and failure injection.
void ResetTestCommon();
