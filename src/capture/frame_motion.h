// The frame-to-frame cue of the capture decision: how far the page moved
// since the previous frame, from projections of a window of the frame read
// on a sparse set of its rows and columns, and whether the window at the
// centre has any texture. The frame is read in cells of f x f pixels (f a
// power of two that brings the longer side to at most kMotionSide cells),
// never downsampled as a whole. Integer arithmetic throughout, so that other
// implementations (the Java decider) reproduce every value from the same
// frame bytes.
#pragma once

#include <cstdint>

namespace folvex {

// Most cells along the longer side of a frame.
inline constexpr int32_t kMotionSide = 480;

// The cell size for a width x height frame: the smallest power of two that
// brings both sides (rounded up) to at most kMotionSide cells. Needs
// positive sizes.
int32_t motionCellSize(int32_t width, int32_t height);

// Frames whose cells would be larger (sides beyond 15,000 pixels) have no
// profiles: the sums then stay inside their 16-bit lanes.
inline constexpr int32_t kMaxMotionCell = 32;

// Shifts searched on each side, in cells.
inline constexpr int32_t kMotionRange = 8;

// The profiles' middle is scaled so its absolute values add up to this.
inline constexpr int32_t kProfileScale = 1 << 16;

// Four projections of the window that leaves an eighth of the frame's cells
// on each side, each as differences of neighbouring cell sums (so a change
// of exposure offset cancels), scaled by their own middle's weight (so a
// change of gain cancels): the column sums of the window's top and bottom
// halves, read on runs of kColumnBandRunRows frame rows every 2 f^2 rows
// (f the cell size), and the row sums of its left and right halves, read on every
// other frame row across kRowBandRuns runs of kRowBandRunBytes pixels
// spread over each half.
inline constexpr int32_t kColumnBandRunRows = 2;
inline constexpr int32_t kRowBandRuns = 2;
inline constexpr int32_t kRowBandRunBytes = 32;
// How far ahead the row bands ask for rows (a hint only: values never change).
inline constexpr int32_t kPrefetchRows = 8;

struct MotionProfiles {
  bool valid = false;  // false when the window is too small to compare
  int32_t width = 0, height = 0, cell = 1;
  int32_t halfHeight = 0, halfWidth = 0;  // cell rows of each column band, cell columns of each row band
  int32_t columns = 0, rows = 0;          // differences in each column and row profile
  // Per profile (top, bottom, left, right): whether its middle has any weight.
  bool weighed[4] = {};
  int32_t top[kMotionSide] = {}, bottom[kMotionSide] = {};
  int32_t left[kMotionSide] = {}, right[kMotionSide] = {};
};

// Profiles of a width x height grey frame (positive sizes), rows `stride`
// bytes apart.
void computeMotionProfiles(const uint8_t* grey, int32_t stride, int32_t width, int32_t height,
                           MotionProfiles* out);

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

// The motion from `previous` to `current`.
Motion compareMotionProfiles(const MotionProfiles& previous, const MotionProfiles& current);

// Mean absolute difference of cells two apart, across and down, in the
// cells that cover the central 256 x 256 frame pixels (where the blur
// verdict looks), taken on every other cell row and column and on two rows
// of each such cell, as the mean of a pixel in thousandths of a grey level. Sensor noise alone stays below a
// few thousand; any printed content is far above.
int32_t centralTexture(const uint8_t* grey, int32_t stride, int32_t width, int32_t height);

}  // namespace folvex
