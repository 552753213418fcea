// folvex scan: the scanner's capture loop over a sequence of frames.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "args.h"
#include "folvex/folvex.h"
#include "commands.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "library.h"
#include "output.h"
#include "scan_report.h"
#include "tool_error.h"

namespace folvex::tool {
namespace {

// Sequences longer than this get a progress bar (on a terminal only).
constexpr size_t kLongSequence = 20;

// stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
// examined gives false; runScan then treats it as a file and readImage reports the failure.
bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The frames of a directory: its image files in name order (zero-padded
// numbers sort as the sequence runs).
std::vector<std::string> framesOfDirectory(const std::string& dir) {
  DIR* handle = ::opendir(dir.c_str());
  // Throwing here leaks nothing because no handle was opened.
  if (handle == nullptr) throw fileError(dir, "cannot read directory");
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    // The test for a leading dot drops "." and ".." together with hidden files.
    if (name[0] == '.' || !isImagePath(name)) continue;
    const std::string path = (dir.back() == '/' ? dir : dir + "/") + name;
    // A subdirectory can carry an image-like name such as "old.png", so the extension alone is not
    // enough. The search does not go down into subdirectories.
    if (!isDirectory(path)) names.push_back(path);
  }
  ::closedir(handle);
  // readdir promises no order, while the capture rules depend on the sequence. The sort compares
  // characters, so "f10.png" comes before "f2.png" but after "f02.png".
  std::sort(names.begin(), names.end());
  if (names.empty()) throw fileError(dir, "no image files (.png, .jpg, .pgm, .ppm, .y, .nv21)");
  return names;
}

// Draws on standard error, which keeps the command's own output free of it. The destructor erases
// the bar, also when an exception from a bad frame unwinds through the scan loop.
class ProgressBar {
 public:
  // The bar needs more than kLongSequence frames to show, so total_ cannot be zero when update
  // divides by it.
  explicit ProgressBar(size_t total) : total_(total), shown_(total > kLongSequence && ::isatty(STDERR_FILENO)) {}
  ~ProgressBar() {
    // The carriage return goes to the start of the line and the escape sequence clears from there
    // to its end.
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void update(size_t done) {
    if (!shown_) return;
    const int width = 30;
    // The division rounds down: 10 of 40 frames give 10 * 30 / 40 = 7 marks and 23 dots. done must
    // not exceed total_, or the count of dots would go negative.
    const auto filled = static_cast<int>(done * width / total_);
    std::fprintf(stderr, "\r[%s%s] %zu/%zu frames", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '.').c_str(), done, total_);
    std::fflush(stderr);
  }

 private:
  size_t total_;
  bool shown_;
};

std::string fixed(float value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
  return text;
}

// Every rule other than the signature rule is shown as motion, in the table and in the JSON alike.
bool motionRule(const folvex_capture_settings& settings) { return settings.rule != FOLVEX_CAPTURE_RULE_SIGNATURE; }

// Turns a count of sixteenths into decimal text: 24 becomes "1.50".
std::string sixteenths(int32_t value) { return fixed(static_cast<float>(value) / 16.0f, 2); }

// Builds one row per frame and gathers the captured frame numbers on the way for the summary line.
// The rule decides both the column headings and which step values fill them, so the two choices
// must change together.
std::string table(const std::vector<ScannedFrame>& frames, const folvex_capture_settings& settings) {
  const bool motion = motionRule(settings);
  // Five is the length of the heading "frame"; longer paths widen the column.
  size_t nameWidth = 5;
  for (const ScannedFrame& f : frames) nameWidth = std::max(nameWidth, f.path.size());
  std::string out = padLeft("#", 3) + "  " + padRight("frame", nameWidth) + "  " + padLeft("share", 9) + "  " +
                    padRight("sharpness", 9) + "  " + padLeft(motion ? "move" : "distance", 8) + "  " +
                    padLeft(motion ? "still" : "steady", 6) + "  decision\n";
  std::string captured;
  int count = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const ScannedFrame& f = frames[i];
    const bool take = f.step.capture != 0;
    // A step without a move or distance shows "-", so that it is not mistaken for a measured zero.
    const std::string change = motion ? (f.step.has_move ? sixteenths(f.step.move16) : "-")
                                      : (f.step.has_distance ? std::to_string(f.step.distance) : "-");
    out += padLeft(std::to_string(i + 1), 3) + "  " + padRight(f.path, nameWidth) + "  " +
           padLeft(fixed(f.averageShare, 4), 9) + "  " + padRight(f.blurred ? "blurred" : "sharp", 9) + "  " +
           padLeft(change, 8) + "  " + padLeft(std::to_string(f.step.steady_frames), 6) + "  " +
           (take ? "CAPTURE" : folvex_capture_reason_string(f.step.reason)) + "\n";
    // count++ yields the old count, so the first number gets no comma: frames 3 and 7 give "3, 7".
    // Numbers start at 1 to match the first column.
    if (take) captured += (count++ ? ", " : "") + std::to_string(i + 1);
  }
  out += "\ncaptured " + std::to_string(count) + " of " + std::to_string(frames.size()) + " frames" +
         (count ? " (" + captured + ")" : "") + "; ";
  if (motion) {
    out += "still means moved at most " + sixteenths(FOLVEX_CAPTURE_STILL_MOVE16) +
           " px since the previous frame, a page is taken once after " + std::to_string(settings.steady_frames) +
           " still frames\n";
  } else {
    out += "steady means " + std::to_string(settings.steady_frames) + " frames in a row within distance " +
           std::to_string(settings.threshold) + "\n";
  }
  return out;
}

// Follows the writer's order of key, then value, throughout. Values that a step does not have are
// written as null so that the key is still present; the motion measures appear only under the
// motion rule.
std::string json(const std::vector<ScannedFrame>& frames, const folvex_capture_settings& settings, const std::string& report) {
  const bool motion = motionRule(settings);
  JsonWriter j;
  j.beginObject().key("settings").beginObject().key("rule").value(motion ? "motion" : "signature");
  j.key("threshold").value(settings.threshold).key("steadyFrames").value(settings.steady_frames);
  j.key("blurredBelow").value(FOLVEX_SHARP_SHARE_LIMIT).endObject();
  j.key("frames").beginArray();
  for (const ScannedFrame& f : frames) {
    j.beginObject().key("file").value(f.path).key("width").value(f.width).key("height").value(f.height);
    j.key("blurred").value(f.blurred).key("averageShare").value(f.averageShare);
    j.key("quadrantShares").array(f.shares, 4);
    j.key("distance");
    f.step.has_distance ? j.value(f.step.distance) : j.null();
    j.key("steadyFrames").value(f.step.steady_frames).key("pageDistance");
    // A negative page distance stands for no value.
    f.step.page_distance >= 0 ? j.value(f.step.page_distance) : j.null();
    if (motion) {
      j.key("move");
      f.step.has_move ? j.value(static_cast<double>(f.step.move16) / 16.0) : j.null();
      j.key("mismatch");
      f.step.has_move ? j.value(f.step.mismatch) : j.null();
      j.key("offRange").value(f.step.off_range != 0).key("texture").value(f.step.texture);
    }
    j.key("decision").value(folvex_capture_reason_string(f.step.reason)).key("captured").value(f.step.capture != 0);
    j.endObject();
  }
  j.endArray().key("captured").beginArray();
  // A second pass lists the captured paths, because the frames array has to be closed before this
  // one begins.
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].step.capture != 0) j.value(frames[i].path);
  }
  j.endArray();
  j.key("report");
  report.empty() ? j.null() : j.value(report);
  return j.endObject().text();
}

}  // namespace

// Settles all options first, expands the operands into one list of paths, then feeds the frames in
// order to a single capture object. Output is built only after the last frame, so one unreadable
// frame ends the command with an error and no partial table.
std::string runScan(int argc, char** argv) {
  const Arguments args("scan", argc, argv, 2,
                       {{"--json", false},
                        {"--size", true},
                        {"--report", true},
                        {"--rule", true},
                        {"--threshold", true},
                        {"--steady", true}});
  args.expectOperands(
      1, SIZE_MAX,
      "FILE...|DIR [--size WxH] [--rule motion|signature] [--threshold D] [--steady N] [--report FILE.html] [--json]");
  folvex_capture_settings settings;
  // Defaults go in first; the options below then overwrite single fields.
  folvex_capture_default_settings(&settings);
  if (args.has("--rule")) {
    const std::string rule = args.value("--rule");
    if (rule == "signature") {
      // The first rule with its own defaults.
      settings.rule = FOLVEX_CAPTURE_RULE_SIGNATURE;
      // This must stay ahead of the --steady handling, so that an explicit --steady replaces the
      // 2.
      settings.steady_frames = 2;
    } else if (rule != "motion") {
      throw usageError("--rule " + rule + " is not motion or signature");
    }
  }
  if (args.has("--threshold")) settings.threshold = parseInteger(args.value("--threshold"), "--threshold", 0, 100);
  // Tested once the rule is settled, so the result does not depend on where the two options stand
  // on the command line.
  if (args.has("--threshold") && settings.rule != FOLVEX_CAPTURE_RULE_SIGNATURE) {
    throw usageError("--threshold applies to --rule signature only");
  }
  if (args.has("--steady")) settings.steady_frames = parseInteger(args.value("--steady"), "--steady", 0, 1000);
  // Without --size the FrameSize stays unset, and decodeRaw refuses raw frames that need it.
  const FrameSize size = args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{};
  const std::string report = args.has("--report") ? args.value("--report") : "";

  std::vector<std::string> paths;
  // A directory is expanded in its operand's place, so the operands' order is the frame order. A
  // path given twice is fed twice.
  for (const std::string& operand : args.operands()) {
    if (isDirectory(operand)) {
      const std::vector<std::string> inDir = framesOfDirectory(operand);
      paths.insert(paths.end(), inDir.begin(), inDir.end());
    } else {
      paths.push_back(operand);
    }
  }

  std::vector<ScannedFrame> frames;
  folvex_capture* capture = nullptr;
  expectOk(folvex_capture_create(&settings, &capture), "folvex_capture_create");
  // Takes ownership right after creation, so the capture is destroyed on return and when a later
  // frame throws.
  const std::unique_ptr<folvex_capture, void (*)(folvex_capture*)> owned(capture, folvex_capture_destroy);
  {
    // The enclosing block ends the bar's life before the report is written and the text returned.
    ProgressBar progress(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      const Image image = readImage(paths[i], size);
      const std::vector<uint8_t> grey = greyPixels(image);
      ScannedFrame f;
      f.path = paths[i];
      f.width = image.width;
      f.height = image.height;
      // The capture carries its state from frame to frame, so each frame is fed once and in
      // sequence. The grey rows are dense, which is why the stride equals the width.
      expectOk(folvex_capture_feed(capture, toolWorkspace(), grey.data(), image.width, grey.size(), image.width,
                                   image.height, &f.step),
               "folvex_capture_feed");
      f.blurred = f.step.blur.blurred != 0;
      std::copy(f.step.blur.quadrant_share, f.step.blur.quadrant_share + 4, f.shares);
      f.averageShare = f.step.blur.sharp_share;
      // The pixels are gone after this iteration, so a thumbnail has to be made now; without a
      // report that work is skipped.
      if (!report.empty()) f.thumbnailPng = makeThumbnail(image, grey);
      frames.push_back(std::move(f));
      progress.update(i + 1);
    }
  }
  // The report is written before the text is returned, so a failed write throws and no line claims
  // that the report exists.
  if (!report.empty()) {
    const std::string html = scanReportHtml(frames, settings);
    writeFileAtomically(report, html.data(), html.size());
  }
  std::string out = args.has("--json") ? json(frames, settings, report) : table(frames, settings);
  // The JSON already names the report under its own key, and an extra line would make it invalid.
  if (!report.empty() && !args.has("--json")) out += "report written to " + report + "\n";
  return out;
}

}  // namespace folvex::tool
