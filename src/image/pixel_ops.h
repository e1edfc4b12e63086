// Small row kernels shared by the image code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Copies rows rows of count 3-byte pixels from src to dst with the first and
// third byte of each exchanged (R, G, B <-> B, G, R), each row stride bytes
// after the last (negative strides run upwards); src and dst must not
// overlap. Runs the fastest of SwapRedBlueKernels() that the CPU has.
// streamLarge: write large images past the caches, which pays where dst has
// been written before; into new memory, whose first touch of each page
// zeroes it in the cache anyway, it costs.
void SwapRedBlueRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, size_t count,
                     size_t rows, bool streamLarge);

// Copies a bottom-up store of rows rows of count pixels of bytesPerPixel
// bytes (each row padded to a multiple of 4 bytes) to dst as top-down rows
// without padding, count x bytesPerPixel bytes each; 3-byte pixels become
// R, G, B. dst must hold rows x count x bytesPerPixel bytes and not overlap
// the store.
void CopyTopDownRows(uint8_t* dst, const uint8_t* store, size_t count, size_t rows, size_t bytesPerPixel);

// Every form of the swap that this CPU can run, the plain one first, so that
// tests can hold them against each other. stream: store past the caches
// (the caller then runs SwapRedBlueRows's closing fence; tests need none).
struct SwapRedBlueKernel {
  const char* name;
  void (*run)(uint8_t* dst, const uint8_t* src, size_t count, bool stream);
};
std::vector<SwapRedBlueKernel> SwapRedBlueKernels();
