// The C capture object: the core's decision over the frame measures the
// object takes in a caller's workspace.
#include <cstdlib>
#include <new>

#include "capi/checks.h"
#include "capi/workspace.h"
#include "capture/capture_decider.h"
#include "folvex/folvex.h"

// Turns a stream of grey frames into capture decisions for C callers. A folvex_capture holds the
// checked settings and the decider, whose state carries from one frame to the next; the working
// memory for the pixels is the workspace passed with each feed. A feed measures blur, adds either
// the plane itself or a signature depending on the rule, hands the frame to the decider and copies
// its answer into a plain struct. Objects come from create, on the heap, or from init, in the
// caller's memory.
static_assert(FOLVEX_CAPTURE_STILL_MOVE16 == folvex::kStillMove16);

namespace {

// Only the signature rule is matched by name; the default rule and the motion rule both become
// kMotion. Other values are refused by checkSettings before an object is built.
folvex::CaptureSettings coreSettings(const folvex_capture_settings& s) {
  const folvex::CaptureRule rule =
      s.rule == FOLVEX_CAPTURE_RULE_SIGNATURE ? folvex::CaptureRule::kSignature : folvex::CaptureRule::kMotion;
  return {rule, s.threshold, s.steady_frames};
}

}  // namespace

// Keeps the settings beside the decider because a reset builds a new decider from them. The owned
// flag records whether create allocated the memory, and so whether destroy may free it.
struct folvex_capture {
  explicit folvex_capture(const folvex_capture_settings& s, bool isOwned)
      : settings(s), decider(coreSettings(s)), owned(isOwned) {}
  folvex_capture_settings settings;
  folvex::CaptureDecider decider;
  bool owned;
};

namespace {

// Zero is accepted for both numbers; only negative ones are refused.
folvex_status checkSettings(const folvex_capture_settings& s) {
  if (s.rule != FOLVEX_CAPTURE_RULE_DEFAULT && s.rule != FOLVEX_CAPTURE_RULE_SIGNATURE &&
      s.rule != FOLVEX_CAPTURE_RULE_MOTION) {
    return FOLVEX_ERROR_BAD_SETTING;
  }
  if (s.threshold < 0 || s.steady_frames < 0) return FOLVEX_ERROR_BAD_SETTING;
  return FOLVEX_OK;
}

// Returns a copy, so the object does not depend on the caller's struct after the call.
folvex_capture_settings settingsOrDefaults(const folvex_capture_settings* settings) {
  folvex_capture_settings s;
  folvex_capture_default_settings(&s);
  return settings == nullptr ? s : *settings;
}

// Has no default case, so a compiler can warn when a decision is added without a mapping. A value
// outside the enum gives -1, which folvex_capture_reason_string answers with "unknown".
int32_t reasonOf(folvex::CaptureDecision decision) {
  switch (decision) {
    case folvex::CaptureDecision::kCapture:
      return FOLVEX_CAPTURE_TAKEN;
    case folvex::CaptureDecision::kBlurred:
      return FOLVEX_CAPTURE_BLURRED;
    case folvex::CaptureDecision::kMoving:
      return FOLVEX_CAPTURE_MOVING;
    case folvex::CaptureDecision::kSamePage:
      return FOLVEX_CAPTURE_SAME_PAGE;
    case folvex::CaptureDecision::kNotSettled:
      return FOLVEX_CAPTURE_NOT_SETTLED;
  }
  return -1;
}

}  // namespace

extern "C" {

void folvex_capture_default_settings(folvex_capture_settings* settings) {
  if (settings == nullptr) return;
  settings->rule = FOLVEX_CAPTURE_RULE_DEFAULT;
  settings->threshold = folvex::kDefaultCaptureSettings.threshold;
  settings->steady_frames = folvex::kDefaultCaptureSettings.steadyFrames;
}

// The default rule and the motion rule get the same numbers, but the rule is stored as the caller
// gave it. Nothing is written unless the rule is known.
folvex_status folvex_capture_rule_settings(int32_t rule, folvex_capture_settings* settings) {
  if (settings == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (rule != FOLVEX_CAPTURE_RULE_DEFAULT && rule != FOLVEX_CAPTURE_RULE_SIGNATURE &&
      rule != FOLVEX_CAPTURE_RULE_MOTION) {
    return FOLVEX_ERROR_BAD_SETTING;
  }
  const folvex::CaptureSettings& defaults =
      rule == FOLVEX_CAPTURE_RULE_SIGNATURE ? folvex::kSignatureCaptureSettings : folvex::kDefaultCaptureSettings;
  settings->rule = rule;
  settings->threshold = defaults.threshold;
  settings->steady_frames = defaults.steadyFrames;
  return FOLVEX_OK;
}

size_t folvex_capture_size(void) { return sizeof(folvex_capture); }
size_t folvex_capture_alignment(void) { return alignof(folvex_capture); }

// Null settings mean the defaults. Bad settings leave *capture as it was, while a failed
// allocation sets it to null.
folvex_status folvex_capture_create(const folvex_capture_settings* settings, folvex_capture** capture) {
  if (capture == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  const folvex_capture_settings s = settingsOrDefaults(settings);
  FOLVEX_TRY(checkSettings(s));
  void* memory = folvex::capi::allocateAligned(sizeof(folvex_capture), alignof(folvex_capture));
  if (memory == nullptr) {
    *capture = nullptr;
    return FOLVEX_ERROR_OUT_OF_MEMORY;
  }
  *capture = new (memory) folvex_capture(s, true);
  return FOLVEX_OK;
}

// Does nothing for an object made by init, whose memory belongs to the caller. The memory came
// from posix_memalign, so the destructor is called by hand and free follows, not delete.
void folvex_capture_destroy(folvex_capture* capture) {
  if (capture == nullptr || !capture->owned) return;
  capture->~folvex_capture();
  free(capture);
}

folvex_status folvex_capture_init(void* memory, size_t size, const folvex_capture_settings* settings,
                                  folvex_capture** capture) {
  if (memory == nullptr || capture == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (size < sizeof(folvex_capture)) return FOLVEX_ERROR_BUFFER_TOO_SHORT;
  // An alignment is a power of two, so the mask keeps the address bits that must be zero: with 8,
  // an address ending in 4 leaves 4 and is refused.
  if ((reinterpret_cast<uintptr_t>(memory) & (alignof(folvex_capture) - 1)) != 0) return FOLVEX_ERROR_MISALIGNED;
  const folvex_capture_settings s = settingsOrDefaults(settings);
  FOLVEX_TRY(checkSettings(s));
  *capture = new (memory) folvex_capture(s, false);
  return FOLVEX_OK;
}

// Forgets the frames seen so far and keeps the settings and the memory.
folvex_status folvex_capture_reset(folvex_capture* capture) {
  if (capture == nullptr) return FOLVEX_ERROR_NULL_WORKSPACE;
  capture->decider = folvex::CaptureDecider(coreSettings(capture->settings));
  return FOLVEX_OK;
}

folvex_status folvex_capture_feed(folvex_capture* capture, folvex_workspace* workspace, const uint8_t* grey,
                                  int32_t stride, size_t length, int32_t width, int32_t height,
                                  folvex_capture_step* step) {
  if (grey == nullptr || step == nullptr) return FOLVEX_ERROR_NULL_POINTER;
  if (capture == nullptr || workspace == nullptr) return FOLVEX_ERROR_NULL_WORKSPACE;
  // The blur verdict checks the plane; once it has passed, the other
  // measures cannot fail.
  folvex_blur_result blur;
  FOLVEX_TRY(folvex_blur(workspace, grey, stride, length, width, height, &blur));
  // The default rule counts as motion here, as in coreSettings; the two must agree, or the decider
  // would lack the input its rule needs.
  const bool motion = capture->settings.rule != FOLVEX_CAPTURE_RULE_SIGNATURE;
  // Stays all zero under the motion rule, which skips the signature's cost.
  int32_t signature[FOLVEX_SIGNATURE_LENGTH] = {};
  folvex::CaptureFrame frame{blur.blurred != 0, signature, width, height, nullptr, 0};
  if (motion) {
    // The cue reads sparse rows of the plane itself.
    frame.grey = grey;
    frame.stride = stride;
  } else {
    // The counts are dropped: the call is made for what it leaves in the workspace, which
    // folvex_signature reads next.
    int32_t counts[FOLVEX_BUCKET_COUNT];
    FOLVEX_TRY(folvex_bucket_distribution(workspace, grey, stride, length, width, height, counts));
    FOLVEX_TRY(folvex_signature(workspace, width, height, signature));
  }
  // Reached only when the measures have succeeded, so a rejected frame does not change the
  // decider's state.
  const folvex::CaptureStep s = capture->decider.next(frame);
  step->reason = reasonOf(s.decision);
  step->capture = s.decision == folvex::CaptureDecision::kCapture ? 1 : 0;
  step->has_distance = s.hasDistance ? 1 : 0;
  step->distance = s.distance;
  step->steady_frames = s.steadyFrames;
  step->page_distance = s.pageDistance;
  step->blur = blur;
  // When no motion was measured, the move and the mismatch are reported as 0, so has_move tells a
  // real zero from a missing one. off_range is passed on either way.
  step->has_move = s.motion.measured ? 1 : 0;
  step->move16 = s.motion.measured ? s.motion.move16 : 0;
  step->mismatch = s.motion.measured ? s.motion.mismatch : 0;
  step->off_range = s.motion.offRange ? 1 : 0;
  step->texture = s.texture;
  return FOLVEX_OK;
}

const char* folvex_capture_reason_string(int32_t reason) {
  switch (reason) {
    case FOLVEX_CAPTURE_TAKEN:
      return "capture";
    case FOLVEX_CAPTURE_BLURRED:
      return "blurred";
    case FOLVEX_CAPTURE_MOVING:
      return "moving";
    case FOLVEX_CAPTURE_SAME_PAGE:
      return "same page";
    case FOLVEX_CAPTURE_NOT_SETTLED:
      return "not settled";
  }
  return "unknown";
}

}  // extern "C"
