// Exposure control: plain automatic or manual exposure, or a step from the
// brightness of the face window of the eye-aligned exposure token.
#pragma once

#include <cstdint>

#include "include/orvcapture.h"

class CDibImage;

// 1 when eyes is NULL or both eyes share one x (eyes[0] == eyes[2]), else 0.
int32_t NoEyePositions(const int32_t* eyes);

// Mean grey of the face window of an 80 x 100 token (rows top-down, 80 bytes
// a row): rows 45-55 x columns 36-45 and rows 56-75 x columns 21-60.
int32_t ExposureWindowMean(const uint8_t* token);

// Moves the exposure by the steps the window mean of image's token asks for
// (+2 for a mean below 16 down to -3 from 240), clamped to [min, max] with
// min winning, and sets it manually unless it is unchanged. The new value
// goes to *newValue (when not NULL) only when it was set. Takes and gives
// back a reference on control. Status codes; component failures throw.
uint32_t AdjustExposureStep(IVideoCameraControl* control, CDibImage* image, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t min, int32_t max, int32_t step, int32_t* newValue);
