// Win32 types, structures and the OLE Automation services the library uses.
// On Windows they come from the system headers; elsewhere this header declares
// stand-ins with the Windows sizes and field orders.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
#include <vfw.h>
#else

#include "include/orvcapture.h"  // the COM base types, shared with the capture interfaces
#include "include/orvimage.h"    // HDC and HDRAWDIB, shared with the public header

// BYTE, WORD, DWORD, USHORT, ULONG, LONG, BOOL, HRESULT, VARTYPE,
// VARIANT_BOOL, OLECHAR and BSTR come with the COM base of orvcapture.h.
using UINT = uint32_t;
using INT = int32_t;
using LPVOID = void*;
using PVOID = void*;
// A string literal of OLECHARs, as OLESTR("text") on Windows.
#define OLESTR(text) u##text
using LPCSTR = const char*;
using LPSTR = char*;
using HINSTANCE = struct HINSTANCE__*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINT {
  LONG x;
  LONG y;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

using HGDIOBJ = struct HGDIOBJ__*;
using HPALETTE = struct HPALETTE__*;

// ---- OLE Automation -------------------------------------------------------
// VARTYPE, SAFEARRAY and VARIANT are declared in orvcapture.h, for providers.
using VARIANTARG = VARIANT;

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// ---- GDI and DrawDib (stand-ins over memory device contexts) -------------
// Device contexts are the memory device contexts of gdi_memory_dc.h: a 24-bit
// surface; StretchDIBits and DrawDibDraw copy 8- and 24-bit BI_RGB DIBs into
// it by nearest neighbour (COLORONCOLOR), colour tables applied. A handle
// that was never issued, was destroyed, or is of another kind gives the
// failure result documented below, and nothing is read through it.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int RASTERCAPS = 38;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHDIB = 0x2000;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;
constexpr UINT DDF_SAME_HDC = 0x0004;
constexpr UINT DDF_SAME_DRAW = 0x0008;

HPALETTE CreatePalette(const LOGPALETTE* logical);
BOOL DeleteObject(HGDIOBJ object);
inline BOOL DeleteObject(HPALETTE palette) { return DeleteObject(reinterpret_cast<HGDIOBJ>(palette)); }
// Previous mode, 0 for a bad device context or mode.
int SetStretchBltMode(HDC dc, int mode);
// Draws the source rectangle (x, y from the DIB's bottom row for bottom-up
// DIBs) stretched onto the destination rectangle; negative destination
// extents mirror. Source pixels outside the DIB are not drawn. Returns the
// source height, 0 when nothing can be drawn (bad arguments, other depths).
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// The previously selected palette (NULL at first, and for a bad dc).
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Entries of the selected palette, GDI_ERROR without one.
UINT RealizePalette(HDC dc);
int GetDeviceCaps(HDC dc, int index);

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB drawDib);
// FALSE for a bad handle or a DIB the stand-in cannot draw.
BOOL DrawDibBegin(HDRAWDIB drawDib, HDC dc, int dxDst, int dyDst, BITMAPINFOHEADER* header, int dxSrc, int dySrc,
                  UINT flags);
UINT DrawDibRealize(HDRAWDIB drawDib, HDC dc, BOOL background);
// Like StretchDIBits, but ySrc counts from the DIB's top row; needs a
// DrawDibBegin on the handle first.
BOOL DrawDibDraw(HDRAWDIB drawDib, HDC dc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* header,
                 void* bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);

#endif  // !_WIN32
