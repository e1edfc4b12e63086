// Image handles for tests: a handle that is destroyed with its scope, and
// the pixels an image hands out.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/orvimage.h"

struct TestHandle {
  HandleRecord* h = nullptr;
  TestHandle() { EXPECT_EQ(OrvCreateImageHandle(&h), StatusOk); }
  ~TestHandle() { OrvDestroyImageHandle(h); }
  TestHandle(const TestHandle&) = delete;
  TestHandle& operator=(const TestHandle&) = delete;
};

// OrvGetImageBuffer's bytes (top-down, 24-bit as R, G, B); empty on failure.
inline std::vector<uint8_t> ImageBytes(HandleRecord* h) {
  DataBlob blob{0, nullptr};
  std::vector<uint8_t> out;
  if (OrvGetImageBuffer(h, &blob) == StatusOk) out.assign(blob.data, blob.data + blob.length);
  OrvBlobRelease(&blob);
  return out;
}
