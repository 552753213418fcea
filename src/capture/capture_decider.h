// The capture decision of the scanner loop: take each page once, at a sharp
// frame of a settled page. A plain object over each frame's measures: it
// keeps fixed-size state, allocates nothing and reads only sparse rows and
// columns of the frame it is given.
#pragma once

#include <cstdint>

#include "capture/frame_motion.h"
#include "measures/frame_signature.h"

namespace folvex {

enum class CaptureRule : int32_t {
  // The first rule: steady by the signature distance between frames, a new
  // page by the distance to the last capture.
  kSignature = 0,
  // Still by the shift between frames; a capture disarms the decision until
  // a page turn (another page coming in, or a move past the search range).
  kMotion = 1,
};

// "signature" or "motion", as the tool's --rule names them.
const char* captureRuleName(CaptureRule rule);

struct CaptureSettings {
  CaptureRule rule;
  // kSignature: largest signature distance between two frames that still
  // counts as the camera holding still (and as the same page).
  int32_t threshold;
  // kSignature: frames in a row each within `threshold` of the one before.
  // kMotion: still frames in a row (each within kStillMove16 of the one
  // before), so the page has settled after it landed.
  int32_t steadyFrames;
};

// The first rule's values, measured on the bundled sample sequence (README,
// "Capture decision"): a camera held still moves the signature by 1 or 2,
// the two pages differ by 9 or 10, shake and refocusing by 20 or more.
inline constexpr CaptureSettings kSignatureCaptureSettings = {CaptureRule::kSignature, 5, 2};
// Three still frames: two let more of a landed page's last wobble through.
inline constexpr CaptureSettings kDefaultCaptureSettings = {CaptureRule::kMotion, 5, 3};

// A frame counts as still when its page moved at most this much since the
// previous frame (sixteenths of a pixel) and the profiles match well: a page
// still wobbling after it landed leaves 150 to 400 per mille unmatched where
// a settled one leaves 30 to 150, but sensor noise in low light alone leaves
// 200 to 400. So the limit is twice the best match of the last
// kMismatchHistory frames (the scene's noise floor), within these bounds.
inline constexpr int32_t kStillMove16 = 16;
inline constexpr int32_t kStillMismatchLow = 250;
inline constexpr int32_t kStillMismatchHigh = 450;
inline constexpr int32_t kMismatchHistory = 32;
// More unmatched than this, or a best shift at the end of the search range
// that leaves more than kStillMismatchHigh unmatched: the page changed, and
// the decision re-arms.
inline constexpr int32_t kTurnMismatch = 600;
// Below this central texture (centralTexture) there is nothing for the blur
// verdict to judge: such a page is taken once it is still.
inline constexpr int32_t kBlankTexture = 8000;

// What happens to a frame: taken, or the first reason it is not.
enum class CaptureDecision : int32_t {
  kCapture = 0,     // taken
  kBlurred = 1,     // the library's verdict says blurred (kMotion: unless a still page has no texture to judge)
  kMoving = 2,      // kSignature: not yet steady; kMotion: moved since the previous frame
  kSamePage = 3,    // this page was taken already
  kNotSettled = 4,  // kMotion: not measured against a previous frame, still but not yet for
                    // steadyFrames frames, or the focus is still changing
};

// The decision's name as the tool prints it: "capture", "blurred", "moving",
// "same page", "not settled".
const char* captureDecisionName(CaptureDecision decision);

// What the decision reads of one frame.
struct CaptureFrame {
  bool blurred;              // the blur verdict
  const int32_t* signature;  // kSignature only (may be null for kMotion): kSignatureLength entries
  int32_t width;             // the frame's size
  int32_t height;
  // kMotion only (may be null for kSignature): the frame's luma, rows
  // `stride` bytes apart; the cue reads a sparse part of it.
  const uint8_t* grey;
  int32_t stride;
};

struct CaptureStep {
  CaptureDecision decision;
  // kSignature only (kMotion takes no signatures: false and -1).
  bool hasDistance;      // false for the first frame and after a size change
  int32_t distance;      // signature distance to the previous frame
  int32_t steadyFrames;  // kSignature: steady frames in a row; kMotion: still frames in a row (ending here)
  int32_t pageDistance;  // signature distance to the last captured frame; -1 before any capture or across a size change
  Motion motion;         // kMotion: the cue against the previous frame
  int32_t texture;       // kMotion: centralTexture of the frame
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
  CaptureDecision bySignature(const CaptureFrame& frame, const CaptureStep& step) const;
  CaptureDecision byMotion(const CaptureFrame& frame, CaptureStep& step);

  CaptureSettings settings_;
  Seen previous_;
  Seen captured_;
  int32_t steady_ = 0;
  // kMotion: the previous frame's profiles, and whether a new page may be taken.
  MotionProfiles profiles_[2];
  int32_t current_ = 0;
  bool armed_ = true;
  int32_t previousTexture_ = 0;
  // The mismatches of the last measured frames, oldest overwritten first.
  int32_t mismatches_[kMismatchHistory] = {};
  int32_t mismatchNext_ = 0, mismatchHeld_ = 0;
};

}  // namespace folvex
