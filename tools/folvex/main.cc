// folvex: runs the library's jobs on image files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "commands.h"
#include "folvex/folvex.h"
#include "temp_files.h"
#include "tool_error.h"

namespace folvex::tool {

// The row of null pointers ends the table: both loops over it stop at a null name, so new commands
// go above that row. The row order is also the order of the help text.
const Command kCommands[] = {
    {"analyze", "FILE... [--size WxH] [--json]",
     "blur verdict with quadrant shares, statistics, bucket distribution, signature", runAnalyze},
    {"scan", "FILE...|DIR [--threshold D] [--steady N] [--report FILE.html] [--size WxH] [--json]",
     "the capture loop over a frame sequence: verdict, scene distance, capture decision", runScan},
    {"edges", "IN OUT.png [--size WxH]", "the normalised edge bitmap (grey PNG, PGM or raw .y by extension)", runEdges},
    {"downsample", "IN FACTOR OUT.png [--size WxH]", "block-averaged grey image, 1/FACTOR in each direction",
     runDownsample},
    {"stats", "FILE... [--size WxH] [--json]", "the eight intensity and gradient statistics", runStats},
    {"convert", "IN.nv21 --size WxH [--half|--rgb565] OUT.png",
     "NV21 frame to RGB (full size, half size, or through RGB565)", runConvert},
    {"to-nv21", "IN.png OUT.nv21 [--via-rgb565]", "colour image to an NV21 frame (from ARGB8888 or RGB565)",
     runToNv21},
    {"rotate", "IN.nv21 --size WxH DEGREES OUT.nv21", "NV21 frame turned clockwise by 0, 90 or 180 degrees",
     runRotate},
    {"mirror", "IN.nv21 --size WxH OUT.nv21", "NV21 frame mirrored left to right", runMirror},
    {"cpu", "[--json]", "processor family, feature word with its bits named, CPU count", runCpu},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// The command list is built from kCommands, so a new row shows up in the help by itself; the
// introduction above it is fixed text.
std::string usage() {
  std::string text =
      "usage: folvex COMMAND [ARGUMENTS]\n"
      "       folvex --version\n"
      "Runs the Folvex image library's jobs on image files: PNG, JPEG, binary PGM/PPM,\n"
      "raw grey .y and raw .nv21 frames (these with --size WxH). Tables by default,\n"
      "JSON with --json. Frame outputs named .png or .jpg are written as the RGB picture\n"
      "of the frame; other names get the raw bytes.\n\ncommands:\n";
  for (const Command* c = kCommands; c->name != nullptr; ++c) {
    text += std::string("  ") + c->name + " " + c->synopsis + "\n      " + c->summary + "\n";
  }
  return text;
}

// Picks the command by its exact name and returns the exit code of a normal end. Failures leave as
// exceptions, which main turns into a message and a code.
int run(int argc, char** argv) {
  // This must come before argv[1] is read. Usage goes to stderr here because nothing was asked
  // for, but to stdout when help is requested.
  if (argc < 2) {
    std::fputs(usage().c_str(), stderr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("folvex %s\n", folvex_version());
    return kExitOk;
  }
  if (name == "help" || name == "--help" || name == "-h") {
    std::fputs(usage().c_str(), stdout);
    return kExitOk;
  }
  for (const Command* c = kCommands; c->name != nullptr; ++c) {
    if (name == c->name) {
      // The text is written only after the command has returned, so a command that throws leaves
      // none of it on standard output.
      const std::string out = c->run(argc, argv);
      std::fwrite(out.data(), 1, out.size(), stdout);
      // Output may still sit in the buffer; flushing now lets a failed write, such as on a full
      // disk, change the exit code.
      if (std::fflush(stdout) != 0) throw ToolError("cannot write to standard output");
      return kExitOk;
    }
  }
  throw usageError("unknown command " + name + " (folvex help lists them)");
}

}  // namespace
}  // namespace folvex::tool

int main(int argc, char** argv) {
  using namespace folvex::tool;
  // Comes before run, so it is in place before any command starts.
  installInterruptCleanup();
  try {
    return run(argc, argv);
  } catch (const ToolError& e) {
    std::fprintf(stderr, "folvex: %s\n", e.what());
    // A ToolError brings its own exit code; the handlers below use kExitFailure. std::bad_alloc
    // derives from std::exception, so its handler has to stand before the general one.
    return e.exitCode();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "folvex: out of memory\n");
    return kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "folvex: %s\n", e.what());
    return kExitFailure;
  }
}
