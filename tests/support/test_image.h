// Image handles and blobs for tests, through the public interface: a handle
// destroyed and a blob released with their scope, and what an image gives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/orvimage.h"

namespace orvtest {

// An image handle destroyed at the end of the scope (unless h was set to
// NULL by the test).
struct Handle {
  HandleRecord* h = nullptr;
  Handle() { EXPECT_EQ(OrvCreateImageHandle(&h), StatusOk); }
  ~Handle() {
    if (h != nullptr) OrvDestroyImageHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator HandleRecord*() const { return h; }
};

// A blob released at the end of the scope when it holds data.
struct Blob {
  DataBlob b{0, nullptr};
  ~Blob() {
    if (b.data != nullptr) OrvBlobRelease(&b);
  }
  Blob() = default;
  Blob(const Blob&) = delete;
  Blob& operator=(const Blob&) = delete;
  DataBlob* operator&() { return &b; }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(b.data, b.data + b.length); }
};

inline uint32_t ReadMemory(HandleRecord* h, const std::vector<uint8_t>& bytes) {
  DataBlob in{static_cast<int32_t>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
  return OrvReadImageMemory(h, &in);
}

// Top-down rows without padding as OrvGetImageBuffer gives them (24 bits as
// R, G, B); empty on failure.
inline std::vector<uint8_t> PixelsOf(HandleRecord* h) {
  Blob out;
  if (OrvGetImageBuffer(h, &out) != StatusOk) return {};
  return out.Bytes();
}

inline uint32_t WidthOf(HandleRecord* h) {
  uint32_t v = 0;
  OrvGetImageWidth(h, &v);
  return v;
}
inline uint32_t HeightOf(HandleRecord* h) {
  uint32_t v = 0;
  OrvGetImageHeight(h, &v);
  return v;
}
inline uint32_t BitCountOf(HandleRecord* h) {
  uint32_t v = 0;
  OrvGetImageBitCount(h, &v);
  return v;
}

}  // namespace orvtest
