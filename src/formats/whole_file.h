// The rest of an open file in one block, for the readers that decode from
// memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "src/formats/read_limits.h"

// Reads file from its current position to its end into *bytes. It reads in
// chunks, so that a stream that cannot tell its size is read too. False,
// with *bytes unspecified, when reading fails, nothing is read or there are
// more than kMaxWholeFileBytes bytes.
[[nodiscard]] bool ReadWholeFile(FILE* file, std::vector<uint8_t>* bytes);
