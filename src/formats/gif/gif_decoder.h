// GIF 87a/89a decoding into one index raster of the logical screen and one
// shared colour table. Every image of the stream is drawn at the screen's
// top-left corner, later images over earlier ones; each local colour table
// overwrites the first entries of the shared table. Transparency, timing and
// disposal have no effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

struct GifImage {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
  uint8_t* pixels;  // width x height palette indices, rows top-down; std::malloc block
  int32_t width;    // logical screen size
  int32_t height;
};

struct GifImageDeleter {
  void operator()(GifImage* image) const {
    std::free(image->pixels);
    std::free(image);
  }
};
using GifImagePtr = std::unique_ptr<GifImage, GifImageDeleter>;

// Decodes a GIF from file (read from its current position) or, when file is
// null, from data..data+length. True when at least one image was decoded and
// nothing failed. The record made so far is left in *out either way. Never
// reads past the data or the file's end and never writes outside the raster.
bool ReadGif(FILE* file, GifImagePtr* out, const uint8_t* data, size_t length);
