// The C interface with random sizes, strides and declared lengths. Every
// buffer is allocated exactly as long as the length the call declares, so a
// call that accepts its arguments and then reads or writes past them shows
// under ASan; a call that rejects them must leave every output as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "folvex/folvex.h"

namespace {

// The longest buffer a call gets: big enough for a 1280 x 720 plane with
// padding, small enough that every accepted call is quick.
constexpr size_t kMaxLength = size_t{1} << 22;

// Aborting is how a failed check reaches libFuzzer: it takes the signal for a crash and saves the
// input that caused it.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Five draws in eight give a side of 1 to 70, so most frames are small; the others give a larger
// side, zero or a small negative, or any 32-bit value. Once the input is used up,
// FuzzedDataProvider answers with the lowest value of a range, so the side is then INT32_MIN.
int32_t takeSide(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return in.ConsumeIntegral<int32_t>();
    case 1:
      return in.ConsumeIntegralInRange<int32_t>(-4, 0);
    case 2:
      return in.ConsumeIntegralInRange<int32_t>(200, 1300);
    default:
      return in.ConsumeIntegralInRange<int32_t>(1, 70);
  }
}

// A plane the call is told about: its bytes (exactly `length` of them, or no
// buffer at all), its stride and its declared length.
struct Plane {
  std::vector<uint8_t> bytes;
  // Makes data() return a null pointer while length keeps its declared value, so a call can be
  // told of bytes at a null address.
  bool null = false;
  int32_t stride = 0;
  size_t length = 0;
  uint8_t* data() { return null ? nullptr : bytes.data(); }
};

// Picks a stride first, then a length around what that stride needs. With rowBytes 10, rows 4 and
// stride 14, the need is 3 * 14 + 10 = 52 bytes, and the length becomes 52, 51, 53 to 116, or any
// up to the cap. With the input used up, the plane is null, of length 0 and stride INT32_MIN.
Plane takePlane(FuzzedDataProvider& in, int64_t rowBytes, int64_t rows, uint8_t fill) {
  Plane p;
  const int64_t row = rowBytes > 0 ? rowBytes : 0;
  switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
      p.stride = in.ConsumeIntegral<int32_t>();
      break;
    case 1:
      // One byte less than a row, the largest stride at which rows would overlap.
      p.stride = static_cast<int32_t>(row > 0 ? row - 1 : 0);
      break;
    case 2:
      // ARGB strides off a multiple of 4.
      p.stride = static_cast<int32_t>(row < INT32_MAX - 3 ? row + in.ConsumeIntegralInRange<int32_t>(1, 3) : row);
      break;
    default:
      // Padding of 0 to 64 bytes in steps of 4 keeps an ARGB stride a multiple of 4. The guard
      // keeps the padded sum within int32_t.
      p.stride = static_cast<int32_t>(row < INT32_MAX - 64 ? row + 4 * in.ConsumeIntegralInRange<int32_t>(0, 16) : row);
      break;
  }
  // The last row counts without its padding. The arithmetic is 64-bit because rows and stride can
  // each be near 2^31. With no rows or a stride of zero or less, nothing is needed.
  const int64_t needed = rows > 0 && p.stride > 0 ? (rows - 1) * int64_t{p.stride} + row : 0;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      p.length = in.ConsumeIntegralInRange<size_t>(0, kMaxLength);
      break;
    case 1:
      // One byte short: a call that accepts this length and touches the last pixel steps outside
      // the block.
      p.length = needed > 0 ? static_cast<size_t>(needed - 1) : 0;
      break;
    case 2:
      p.length = static_cast<size_t>(needed) + in.ConsumeIntegralInRange<size_t>(1, 64);
      break;
    default:
      p.length = static_cast<size_t>(needed);
      break;
  }
  p.null = in.ConsumeIntegralInRange<int>(0, 31) == 0;
  // Must come before the allocation below, or a huge frame would ask for gigabytes. A frame that
  // needs more than the cap is thereby declared too short.
  if (p.length > kMaxLength) p.length = kMaxLength;
  p.bytes.assign(p.length, fill);
  // Spends one input byte on every 97th position and leaves the fill elsewhere, so a 1000-byte
  // plane takes only 11. Planes drawn later share what remains of the input.
  for (size_t i = 0; i < p.length && in.remaining_bytes() > 0; i += 97) p.bytes[i] = in.ConsumeIntegral<uint8_t>();
  return p;
}

// What the outputs held before a call.
struct Snapshot {
  // Has to be built after the planes are drawn and before the call under test. It keeps pointers
  // to the planes for the later comparison, so they must outlive it and stay in place.
  explicit Snapshot(std::initializer_list<const Plane*> planes) {
    for (const Plane* p : planes) copies.push_back({p, p->bytes});
  }
  void unchangedOr(folvex_status status) const {
    // An accepted call may write its outputs freely; only a rejected one is held to the old
    // contents.
    if (status == FOLVEX_OK) return;
    for (const auto& c : copies) {
      if (c.first->bytes != c.second) fail("a rejected call wrote its output");
    }
  }
  std::vector<std::pair<const Plane*, std::vector<uint8_t>>> copies;
};

// Each job's status ends up here, so a code that the library returns but cannot name fails on
// whichever call returned it.
void checkStatus(folvex_status status) {
  if (std::strcmp(folvex_status_string(status), "unknown status") == 0) fail("a status without a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // Created on the first run and shared by all later ones, so each call meets whatever scratch
  // data the previous sizes left. It is never destroyed; the static pointer keeps it reachable.
  static folvex_workspace* workspace = [] {
    folvex_workspace* w = nullptr;
    if (folvex_workspace_create(&w) != FOLVEX_OK) fail("no workspace");
    return w;
  }();
  // The order of the draws gives a saved input its meaning: moving one, or changing this range,
  // makes old inputs test something else. Job 11 has no case of its own and goes to the default,
  // the rotation.
  const int job = in.ConsumeIntegralInRange<int>(0, 12);
  const int32_t w = takeSide(in), h = takeSide(in);
  // 64-bit copies for the row sizes below: 4 * w would overflow int32_t from w = 2^29 on.
  const int64_t W = w, H = h;
  folvex_status status = FOLVEX_OK;
  switch (job) {
    case 0: {
      Plane grey = takePlane(in, W, H, 90);
      folvex_blur_result r;
      // A known pattern in every byte, so that a rejected call that writes even part of the result
      // shows in the memcmp.
      std::memset(&r, 0xee, sizeof r);
      const folvex_blur_result before = r;
      status = folvex_blur(workspace, grey.data(), grey.stride, grey.length, w, h, &r);
      if (status != FOLVEX_OK && std::memcmp(&r, &before, sizeof r) != 0) fail("a rejected blur wrote its result");
      // The flag must follow from the share in the same result: strictly below the limit means
      // blurred, a share equal to the limit does not.
      if (status == FOLVEX_OK && r.blurred != (r.sharp_share < FOLVEX_SHARP_SHARE_LIMIT ? 1 : 0)) fail("verdict");
      break;
    }
    case 1: {
      Plane grey = takePlane(in, W, H, 7);
      float v[FOLVEX_STATISTICS_COUNT];
      status = folvex_statistics(grey.data(), grey.stride, grey.length, w, h, v);
      break;
    }
    case 2: {
      Plane grey = takePlane(in, W, H, 200);
      int32_t counts[FOLVEX_BUCKET_COUNT], signature[FOLVEX_SIGNATURE_LENGTH];
      status = folvex_bucket_distribution(workspace, grey.data(), grey.stride, grey.length, w, h, counts);
      if (status == FOLVEX_OK) {
        int64_t sum = 0;
        for (int32_t c : counts) sum += c;
        folvex_rect crop;
        // The crop call stands first in the condition because it fills the sides that the
        // comparison reads. Every pixel of the crop must have landed in exactly one bucket.
        if (folvex_scene_crop(w, h, &crop) != FOLVEX_OK || sum != int64_t{crop.width} * crop.height) fail("counts");
        // This call gets no image, only the workspace and the same sizes, so it has to follow a
        // successful distribution.
        if (folvex_signature(workspace, w, h, signature) != FOLVEX_OK) fail("no signature after a distribution");
      }
      break;
    }
    case 3: {
      const int32_t factor = in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-1, 9) : in.ConsumeIntegral<int32_t>();
      Plane input = takePlane(in, W, H, 33);
      // The output is sized by the library's own answer, also for factors it may refuse; takePlane
      // treats a side of zero or less as empty.
      Plane output = takePlane(in, folvex_downsampled_size(w, factor), folvex_downsampled_size(h, factor), 1);
      const Snapshot before{&output};
      status = folvex_downsample(input.data(), input.stride, input.length, w, h, factor, output.data(), output.stride,
                                 output.length);
      before.unchangedOr(status);
      break;
    }
    case 4: {
      Plane input = takePlane(in, W, H, 33);
      Plane output = takePlane(in, W, H, 2);
      const Snapshot before{&output};
      status = folvex_edge_bitmap(input.data(), input.stride, input.length, w, h, output.data(), output.stride,
                                  output.length);
      before.unchangedOr(status);
      break;
    }
    case 5:
    case 6:
    case 7: {
      Plane luma = takePlane(in, W, H, 16), chroma = takePlane(in, W, H / 2, 128);
      const bool half = job == 6;
      // For a 64 x 48 frame, job 5 asks for 256 bytes by 48 rows, job 6 for 128 by 24 and job 7
      // for 128 by 48.
      Plane output = takePlane(in, (job == 7 ? 2 : 4) * (half ? W / 2 : W), half ? H / 2 : H, 3);
      const Snapshot before{&output};
      if (job == 7) {
        status = folvex_nv21_to_rgb565(luma.data(), luma.stride, luma.length, chroma.data(), chroma.stride,
                                       chroma.length, w, h, output.data(), output.stride, output.length);
      } else {
        // ARGB output on a 4-byte boundary, or one byte off it.
        uint8_t* out = output.data();
        // The shift is taken off the declared length too, so the declared end stays the end of the
        // buffer. Requiring a non-empty plane keeps that subtraction from wrapping around.
        const size_t shift = out != nullptr && output.length > 0 && in.ConsumeIntegralInRange<int>(0, 15) == 0;
        auto* words = reinterpret_cast<uint32_t*>(out == nullptr ? nullptr : out + shift);
        status = (half ? folvex_nv21_to_argb8888_half : folvex_nv21_to_argb8888)(
            luma.data(), luma.stride, luma.length, chroma.data(), chroma.stride, chroma.length, w, h, words,
            output.stride, output.length - shift);
      }
      before.unchangedOr(status);
      break;
    }
    case 8:
    case 9: {
      Plane input = takePlane(in, (job == 8 ? 4 : 2) * W, H, 77);
      Plane luma = takePlane(in, W, H, 4), chroma = takePlane(in, W, H / 2, 5);
      // Both planes are watched, so a call that writes luma before it finds the chroma arguments
      // bad is caught.
      const Snapshot before{&luma, &chroma};
      if (job == 8) {
        status = folvex_argb8888_to_nv21(reinterpret_cast<const uint32_t*>(input.data()), input.stride, input.length,
                                         w, h, luma.data(), luma.stride, luma.length, chroma.data(), chroma.stride,
                                         chroma.length);
      } else {
        status = folvex_rgb565_to_nv21(input.data(), input.stride, input.length, w, h, luma.data(), luma.stride,
                                       luma.length, chroma.data(), chroma.stride, chroma.length);
      }
      before.unchangedOr(status);
      break;
    }
    case 10: {
      Plane luma = takePlane(in, W, H, 9), chroma = takePlane(in, W, H / 2, 10);
      // The mirror works in place: the planes are input and output at once, and a rejected call
      // must leave the image itself intact.
      const Snapshot before{&luma, &chroma};
      status = folvex_nv21_mirror(luma.data(), luma.stride, luma.length, chroma.data(), chroma.stride, chroma.length,
                                  w, h);
      before.unchangedOr(status);
      break;
    }
    case 12: {
      // One sequence across the runs, frames of any size and layout.
      static folvex_capture* capture = [] {
        // Because the sequence lives on between runs, a failure here can depend on frames fed by
        // earlier inputs and need not repeat from one input alone.
        folvex_capture* c = nullptr;
        if (folvex_capture_create(nullptr, &c) != FOLVEX_OK) fail("no capture object");
        return c;
      }();
      Plane grey = takePlane(in, W, H, 150);
      folvex_capture_step step;
      std::memset(&step, 0xee, sizeof step);
      const folvex_capture_step before = step;
      status = folvex_capture_feed(capture, workspace, grey.data(), grey.stride, grey.length, w, h, &step);
      if (status != FOLVEX_OK && std::memcmp(&step, &before, sizeof step) != 0) fail("a rejected feed wrote its step");
      if (status == FOLVEX_OK && step.capture != (step.reason == FOLVEX_CAPTURE_TAKEN ? 1 : 0)) fail("decision");
      break;
    }
    default: {
      const int32_t rotation = in.ConsumeBool() ? 90 * in.ConsumeIntegralInRange<int32_t>(-1, 4) : in.ConsumeIntegral<int32_t>();
      // Only 90 swaps the output's sides: a 64 x 48 frame then gets 48 x 64 luma and 48 x 32
      // chroma. Any other value, valid or not, gets planes of the input's shape.
      const int64_t ow = rotation == 90 ? H : W, oh = rotation == 90 ? W : H;
      Plane luma = takePlane(in, W, H, 11), chroma = takePlane(in, W, H / 2, 12);
      Plane outLuma = takePlane(in, ow, oh, 13), outChroma = takePlane(in, ow, oh / 2, 14);
      const Snapshot before{&outLuma, &outChroma};
      status = folvex_nv21_rotate(rotation, luma.data(), luma.stride, luma.length, chroma.data(), chroma.stride,
                                  chroma.length, w, h, outLuma.data(), outLuma.stride, outLuma.length,
                                  outChroma.data(), outChroma.stride, outChroma.length);
      before.unchangedOr(status);
      break;
    }
  }
  checkStatus(status);
  return 0;
}
