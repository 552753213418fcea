// Counts what the motion capture rule adds to a frame beside one blur
// verdict, the budget it is held to: the projections read from sparse rows
// and columns of the frame, their match against the previous frame's and
// the central texture (CaptureDecider::next); and what the first rule adds (the
// distribution, the signature and its decision). The library's objects are
// linked in, so the count is this driver's own code.
//
// folvex_armcount_capture [options of runJobs]
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/arm/jobs.h"
#include "bench/frames.h"
#include "capture/capture_decider.h"
#include "measures/bucket_distribution.h"
#include "measures/shared_scene_workspace.h"
#include "sharpness/blur_workspace_pool.h"

namespace {

using folvex::armcount::Calls;
using folvex::armcount::Job;

struct MotionInputs {
  std::vector<uint8_t> frames[2];  // the test frame and the same moved by a pixel
  int32_t signature[folvex::kSignatureLength] = {};
  folvex::CaptureDecider decider{folvex::kDefaultCaptureSettings};
  int next = 0;
};

std::vector<Job> jobs() {
  std::vector<Job> list;
  list.push_back({"blur_verdict", "measurePooledBlur", [](int32_t w, int32_t h) {
                    auto frame = std::make_shared<std::vector<uint8_t>>(folvex::bench::greyFrame(w, h));
                    Calls c;
                    c.call = [=] {
                      folvex::BlurMeasures m;
                      folvex::measurePooledBlur(frame->data(), w, h, &m);
                    };
                    return c;
                  }});
  list.push_back({"capture_motion", "CaptureDecider::next (motion)", [](int32_t w, int32_t h) {
                    auto in = std::make_shared<MotionInputs>();
                    in->frames[0] = folvex::bench::greyFrame(w, h);
                    in->frames[1] = in->frames[0];
                    for (int32_t y = 0; y < h; ++y) {
                      uint8_t* row = in->frames[1].data() + static_cast<size_t>(y) * w;
                      for (int32_t x = w - 1; x > 0; --x) row[x] = row[x - 1];
                    }
                    Calls c;
                    c.call = [=] {
                      const std::vector<uint8_t>& frame = in->frames[in->next ^= 1];
                      in->decider.next({false, in->signature, w, h, frame.data(), w});
                    };
                    return c;
                  }});
  list.push_back({"capture_signature", "distribution + signature + CaptureDecider::next (signature)",
                  [](int32_t w, int32_t h) {
                    auto frame = std::make_shared<std::vector<uint8_t>>(folvex::bench::greyFrame(w, h));
                    auto decider = std::make_shared<folvex::CaptureDecider>(folvex::kSignatureCaptureSettings);
                    Calls c;
                    c.call = [=] {
                      int32_t buckets[folvex::kBucketCount], signature[folvex::kSignatureLength];
                      folvex::computeSharedBucketDistribution(frame->data(), w, h, buckets);
                      folvex::computeSharedFrameSignature(w, h, signature);
                      decider->next({false, signature, w, h, nullptr, 0});
                    };
                    return c;
                  }});
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<folvex::armcount::CountedObject> objects{{"", true}};
  for (const auto& runtime : folvex::armcount::runtimeObjects()) objects.push_back(runtime);
  return folvex::armcount::runJobs(argc, argv, objects, jobs());
}
