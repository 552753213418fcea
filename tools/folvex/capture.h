// The capture decision of the scanner loop: take a frame when it is sharp,
// the scene has held still for a few frames, and it shows a page that has
// not been taken yet.
#pragma once

#include <cstdint>
#include <vector>

#include "measures/frame_signature.h"

namespace folvex::tool {

struct CaptureSettings {
  // Largest signature distance between two frames that still counts as the
  // camera holding still (and as the same page).
  int32_t threshold;
  // How many frames in a row must each be within `threshold` of the frame
  // before it.
  int32_t steadyFrames;
};

// Measured on the bundled sample sequence (README, "Capture decision"): a
// camera held still moves the signature by 1 or 2, the two pages differ by 9
// or 10, shake and refocusing by 20 or more.
inline constexpr CaptureSettings kDefaultCapture = {5, 2};

enum class Verdict {
  kCapture,   // sharp, steady, a new page
  kBlurred,   // the library's verdict says blurred
  kMoving,    // not yet steady for steadyFrames frames
  kSamePage,  // would qualify, but this page was already captured
};

const char* verdictName(Verdict verdict);

struct CaptureStep {
  bool hasDistance;      // false for the first frame and after a size change
  int32_t distance;      // to the previous frame
  int32_t steadyFrames;  // frames in a row (ending here) within the threshold of their predecessor
  int32_t pageDistance;  // to the last captured frame; -1 before any capture
  Verdict verdict;
};

class CaptureDecider {
 public:
  explicit CaptureDecider(const CaptureSettings& settings) : settings_(settings) {}

  // The next frame of the sequence: its verdict and 33-entry signature.
  CaptureStep next(bool blurred, const int32_t* signature, int32_t width, int32_t height);

 private:
  struct Seen {
    bool valid = false;
    int32_t width = 0, height = 0;
    int32_t signature[kSignatureLength] = {};
  };
  // Distance from `from` to the signature, or -1 when the sizes differ.
  static int32_t distanceFrom(const Seen& from, const int32_t* signature, int32_t width, int32_t height);

  CaptureSettings settings_;
  Seen previous_;
  Seen captured_;
  int32_t steady_ = 0;
};

}  // namespace folvex::tool
