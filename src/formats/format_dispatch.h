// Format recognition by the first bytes of the data.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of the head that recognition looks at.
constexpr size_t kFormatHeadBytes = 8;

// The SourceFormat code of the data whose first `available` bytes (at most
// kFormatHeadBytes are looked at) are at head, kFormatNone when none matches.
// A file's JP2 signature is tested on 3 bytes, a memory block's on 4.
[[nodiscard]] int32_t RecognizeFormat(const uint8_t* head, size_t available, bool fromFile);
