// Grey B-spline samples eight at a time, for the grey token kernels. Every
// form gives each sample exactly as the single-sample rule does: weights
// from CubicBSplineWeight's formula, each tap's product added in double
// precision and the running sum rounded to single after every tap.
#pragma once

#include <cstdint>
#include <vector>

struct GreySplineBatch {
  static constexpr int kLanes = 8;
  const uint8_t* corner[kLanes];  // each sample's pixel (ix - 1, iy - 1)
  int64_t stride;                 // bytes from one source row to the next
  float fx[kLanes];
  float fy[kLanes];
  uint8_t* out[kLanes];
};

using GreySplineFunction = void (*)(const GreySplineBatch& batch);

// The fastest form this CPU runs.
GreySplineFunction ChosenGreySpline();

// Every form this CPU runs, the plain one first, for tests that hold them
// against each other.
struct GreySplineForm {
  const char* name;
  GreySplineFunction run;
};
std::vector<GreySplineForm> GreySplineForms();
