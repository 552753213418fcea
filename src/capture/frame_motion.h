// The frame-to-frame cue of the capture decision: how far the page moved
// since the previous frame, from projections of the frame downsampled to at
// most kMotionSide pixels a side, and whether the window at the centre has
// any texture. Integer arithmetic throughout, so that other implementations
// (the Java decider) reproduce every value from the same downsampled bytes.
#pragma once

#include <cstdint>

namespace folvex {

// Longest side of the downsampled frame the cue works on.
inline constexpr int32_t kMotionSide = 480;

// The downsampling factor for a width x height frame: the smallest power of
// two that brings both sides (rounded up, as the downsampling counts them)
// to at most kMotionSide. Needs positive sizes.
int32_t motionDownsampleFactor(int32_t width, int32_t height);

// Four projections of the window that leaves an eighth of the small frame
// on each side, each as differences of neighbouring sums (so a change of
// exposure offset cancels): the column sums of the window's top and bottom
// halves, the row sums of its left and right halves.
struct MotionProfiles {
  bool valid = false;  // false when the window is too small to compare
  int32_t smallWidth = 0, smallHeight = 0;
  int32_t halfHeight = 0, halfWidth = 0;  // rows of each column band, columns of each row band
  int32_t columns = 0, rows = 0;          // differences in each column and row profile
  int32_t top[kMotionSide] = {}, bottom[kMotionSide] = {};
  int32_t left[kMotionSide] = {}, right[kMotionSide] = {};
};

void computeMotionProfiles(const uint8_t* small, int32_t smallWidth, int32_t smallHeight, MotionProfiles* out);

// Shifts searched on each side, in small-frame pixels.
inline constexpr int32_t kMotionRange = 8;

struct Motion {
  bool measured;  // false without comparable profiles (first frame, another size, a flat window)
  bool offRange;  // some profile's best match lay at the end of the search range
  // Largest move of the four bands plus the move a rotation adds at the
  // corners, in sixteenths of a frame pixel.
  int32_t move16;
  // Per mille of the profiles' weight that the best shift leaves unmatched
  // (the worst of the four): near 100 for a still page, 600 and more when
  // another page comes in.
  int32_t mismatch;
};

// The motion from `previous` to `current`, measured on frames downsampled by
// `factor`.
Motion compareMotionProfiles(const MotionProfiles& previous, const MotionProfiles& current, int32_t factor);

// Mean absolute difference of pixels two apart, across and down, in the
// window of the small frame that covers the central 256 x 256 frame pixels
// (where the blur verdict looks), in thousandths of a grey level. Sensor
// noise alone stays below a few thousand; any printed content is far above.
int32_t centralTexture(const uint8_t* small, int32_t smallWidth, int32_t smallHeight, int32_t factor);

}  // namespace folvex
