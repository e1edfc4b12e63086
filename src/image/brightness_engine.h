// Brightness and contrast engine: measures and changes an 8-bit plane, and
// 24-bit colour pixels through their luma. Colour is turned into Y, Cb, Cr
// planes (ITU-R BT.601 studio range), only Y is measured and changed, and
// the planes are turned back into B, G, R pixels.
//
// One float level selects the work (the same ranges for both operations):
//   below -2 (or not a number)  measure: return the level whose gain is 1
//   -2 up to, not including, -1 report the automatic level
//   -1 up to, not including, 0  apply the automatic level
//   0 or more                   apply the given level (capped)
// The plane operations never fail and never return -1.0, which the image
// operations above them use as their failure value.
#pragma once

#include <cstdint>

class ImageEnhancer {
 public:
  ImageEnhancer() = default;
  ImageEnhancer(const ImageEnhancer&) = delete;
  ImageEnhancer& operator=(const ImageEnhancer&) = delete;
  ~ImageEnhancer();

  // source: width x height pixels of channels bytes (B, G, R for 3), rows
  // packed. *buffer NULL: the engine allocates the output and stores it in
  // *buffer; it owns it, so take the result out before the engine is
  // destroyed. Otherwise *buffer (width x height x channels bytes, may be
  // source itself for one channel) is borrowed as the output. upper and
  // lower bound the changed values (a colour call keeps luma in 16..235);
  // x0, y0, x1, y1 the inclusive measuring rectangle, -1 for the whole plane.
  // Channel counts other than 1 and 3 return level and touch nothing.
  float Brightness(const uint8_t* source, int32_t width, int32_t height, int32_t channels, uint8_t** buffer,
                   float level, uint8_t upper, uint8_t lower, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  float Contrast(const uint8_t* source, int32_t width, int32_t height, int32_t channels, uint8_t** buffer,
                 float level, uint8_t upper, uint8_t lower, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  void AllocWork(int32_t width, int32_t height, int32_t channels);
  void AllocPlanes(int32_t width, int32_t height);
  void FreeWork();
  void FreeAll();
  void CopySource();
  // source (3 bytes a pixel) into the Y, Cb, Cr planes, and back into work.
  void RgbToYCbCr();
  void YCbCrToRgb();

  const uint8_t* source = nullptr;
  uint8_t* work = nullptr;
  uint8_t* yPlane = nullptr;
  uint8_t* cbPlane = nullptr;
  uint8_t* crPlane = nullptr;
  int32_t ownsWork = 0;
  int32_t ownsPlanes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  int64_t byteCount = 0;
  int64_t pixelCount = 0;

 private:
  void FreePlanes();
  using PlaneOperation = float (*)(uint8_t*, int32_t, int32_t, float, uint8_t, uint8_t, int32_t, int32_t, int32_t,
                                   int32_t);
  float Run(PlaneOperation operation, const uint8_t* source, int32_t width, int32_t height, int32_t channels,
            uint8_t** buffer, float level, uint8_t upper, uint8_t lower, int32_t x0, int32_t y0, int32_t x1,
            int32_t y1);
};

// Brightness of a plane: gain base k = 2 x upper / (min + mean); the measured
// level is ln(1 + 1.7183 / k); applying L multiplies every pixel of the
// rectangle by (e^L - 1) / 1.7183 x k. Levels are capped at 10.
float AdjustBrightnessPlane(uint8_t* plane, int32_t width, int32_t height, float level, uint8_t upper, uint8_t lower,
                            int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Contrast of a plane: spreads the pixels away from the mean by a gain from
// the room left above the bright and below the dark half. Returns half the
// internal level (so at most 5); a given level is doubled before use.
float AdjustContrastPlane(uint8_t* plane, int32_t width, int32_t height, float level, uint8_t upper, uint8_t lower,
                          int32_t x0, int32_t y0, int32_t x1, int32_t y1);
