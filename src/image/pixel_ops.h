// Small row kernels shared by the image code.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies count 3-byte pixels from src to dst with the first and third byte
// of each exchanged (R, G, B <-> B, G, R). src and dst must not overlap.
void SwapRedBlueRow(uint8_t* dst, const uint8_t* src, size_t count);
