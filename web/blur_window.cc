// The pixels the blur verdict reads, so index.js copies no more of a frame
// into the module than that: at 1280 x 720 a third of the frame.
#include <cstdint>

#include "sharpness/blur_classification.h"

// window[0..3]: left, top, width and height (0 x 0 for no window).
extern "C" __attribute__((used, visibility("default"))) void folvex_web_blur_window(int32_t width, int32_t height,
                                                                                   int32_t* window) {
  const folvex::BlurWindow w = folvex::blurWindowFor(width, height);
  window[0] = w.x0;
  window[1] = w.y0;
  window[2] = 2 * w.qw;
  window[3] = 2 * w.qh;
}
