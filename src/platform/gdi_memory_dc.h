// Memory device contexts of the GDI stand-in: a 24-bit surface that the
// drawing calls paint, and a record of the GDI and DrawDib calls made on it,
// so that drawing can be checked pixel by pixel and call by call.
#pragma once

#include "src/platform/win32.h"

#if !defined(_WIN32)

#include <string>
#include <vector>

// A new device context with a black width x height surface; paletteDevice
// makes GetDeviceCaps report RC_PALETTE. NULL for a size below 1 or a surface
// above 2^31 - 1 bytes. Throws std::bad_alloc.
HDC CreateMemoryDeviceContext(int32_t width, int32_t height, bool paletteDevice);
// Frees a device context made by CreateMemoryDeviceContext; FALSE for NULL
// or another object.
BOOL DestroyMemoryDeviceContext(HDC dc);
// The surface: height rows of width pixels R, G, B, top row first, packed.
// Borrowed from dc; NULL for a bad dc.
const uint8_t* MemoryDeviceContextPixels(HDC dc, int32_t* width, int32_t* height);
// One line per call made on dc, in order, for example "SetStretchBltMode 3";
// NULL for a bad dc.
const std::vector<std::string>* MemoryDeviceContextCalls(HDC dc);
// DrawDib handles opened and not yet closed.
int32_t OpenDrawDibCount();

#endif  // !_WIN32
