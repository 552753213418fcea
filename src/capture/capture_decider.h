// The capture decision of the scanner loop: take a frame when it is sharp,
// the scene has held still for a few frames, and it shows a page that has
// not been taken yet. A plain object over each frame's measures: it keeps
// fixed-size state, allocates nothing and sees no pixels.
#pragma once

#include <cstdint>

#include "measures/frame_signature.h"

namespace folvex {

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
inline constexpr CaptureSettings kDefaultCaptureSettings = {5, 2};

// What happens to a frame: taken, or the first reason it is not.
enum class CaptureDecision : int32_t {
  kCapture = 0,   // sharp, steady, a new page
  kBlurred = 1,   // the library's verdict says blurred
  kMoving = 2,    // not yet steady for steadyFrames frames
  kSamePage = 3,  // would qualify, but this page was already captured
};

// The decision's name as the tool prints it: "capture", "blurred", ...
const char* captureDecisionName(CaptureDecision decision);

// What the decision reads of one frame.
struct CaptureFrame {
  bool blurred;              // the blur verdict
  const int32_t* signature;  // kSignatureLength entries
  int32_t width;             // the frame's size: signatures of other sizes are not compared
  int32_t height;
};

struct CaptureStep {
  CaptureDecision decision;
  bool hasDistance;      // false for the first frame and after a size change
  int32_t distance;      // to the previous frame
  int32_t steadyFrames;  // frames in a row (ending here) within the threshold of their predecessor
  int32_t pageDistance;  // to the last captured frame; -1 before any capture or across a size change
};

class CaptureDecider {
 public:
  explicit CaptureDecider(const CaptureSettings& settings) : settings_(settings) {}

  // The next frame of the sequence; the state moves on to it.
  CaptureStep next(const CaptureFrame& frame);

  const CaptureSettings& settings() const { return settings_; }

 private:
  struct Seen {
    bool valid = false;
    int32_t width = 0, height = 0;
    int32_t signature[kSignatureLength] = {};
  };
  // Distance from `from` to the frame's signature, or -1 when the sizes differ.
  static int32_t distanceFrom(const Seen& from, const CaptureFrame& frame);
  static void remember(Seen& seen, const CaptureFrame& frame);

  CaptureSettings settings_;
  Seen previous_;
  Seen captured_;
  int32_t steady_ = 0;
};

}  // namespace folvex
