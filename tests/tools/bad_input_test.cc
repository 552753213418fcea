// Every kind of bad input: a one-line error naming the file and the problem,
// a non-zero exit, nothing on standard output and no file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image_table.h"
#include "tool_test_util.h"

namespace folvex::testing {
namespace {

// Placeholders in a case's arguments and message: "@" is the scratch dir.
std::string expand(const std::string& text, const std::string& dir) {
  // The text is copied one character at a time and an inserted directory is not scanned again, so
  // an "@" inside the directory's own path stays as it is. With dir "/tmp/x", "@/out.png" becomes
  // "/tmp/x/out.png".
  std::string out;
  for (char c : text) out += c == '@' ? dir : std::string(1, c);
  return out;
}

// gtest builds a new fixture for each test, so a test may change or add files in its scratch
// directory without disturbing the others.
class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> grey = pagePattern(16, 12, 3);
    const std::vector<uint8_t> png = greyPng(grey, 16, 12);
    const std::vector<uint8_t> jpeg = greyJpeg(grey, 16, 12, 90);
    writeFile(dir.path("good.png"), png);
    writeFile(dir.path("odd.png"), colourPng(colourPattern(5, 4, 1), 5, 4));
    // The first half keeps the PNG signature, so the file is still taken for a PNG and the error
    // must come from the decoder running out of data, not from format detection.
    writeFile(dir.path("half.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    std::vector<uint8_t> garbled = png;
    // The first 16 bytes are the signature (8) and the length and type of the IHDR chunk (8).
    // Leaving them alone keeps the file recognisable as a PNG, while the overwritten header data
    // no longer agrees with its checksum, which is the error the case expects.
    for (size_t i = 16; i < garbled.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 7);
    writeFile(dir.path("garbled.png"), garbled);
    writeFile(dir.path("half.jpg"), std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    // Damaged entropy data: the headers survive, the coded pixels do not.
    std::vector<uint8_t> badJpeg = greyJpeg(pagePattern(64, 48, 4), 64, 48, 90);
    // The 100 bytes lie between 200 and 100 bytes before the end, inside the coded data and clear
    // of the end marker. The image must encode to at least 200 bytes, or the unsigned subtraction
    // would wrap; hence the 64x48 source instead of the 16x12 one.
    for (size_t i = badJpeg.size() - 200; i < badJpeg.size() - 100; ++i) badJpeg[i] = 0xFF;
    writeFile(dir.path("garbled.jpg"), badJpeg);
    writeFile(dir.path("short.y"), std::vector<uint8_t>(10, 7));
    // A 4x4 NV21 frame takes 4 * 4 * 3 / 2 = 24 bytes, so 30 cannot match the size given in the
    // case.
    writeFile(dir.path("frame.nv21"), std::vector<uint8_t>(30, 7));
    writeFile(dir.path("notes.txt"), {'h', 'e', 'l', 'l', 'o'});
    writeFile(dir.path("empty.png"), {});
    // The header promises 4x4 = 16 samples of one byte, and three follow.
    writeFile(dir.path("short.pgm"), {'P', '5', ' ', '4', ' ', '4', ' ', '2', '5', '5', '\n', 1, 2, 3});
    writeFile(dir.path("deep.pgm"), {'P', '5', ' ', '1', ' ', '1', ' ', '7', '0', '0', '0', '0', '\n', 1, 2});
    writeFile(dir.path("cmyk.jpg"), cmykJpeg(8, 8));
    // The four pixels are palette indices and the palette has 2 entries, so 0 and 1 are valid and
    // 5 points past its end.
    writeFile(dir.path("index.png"), palettePng({0, 1, 5, 1}, 2, 2, 2));
    // A maximum above 255 means two bytes a sample, high byte first: 0, 7 is 7 and within 1000,
    // while 0x03, 0xE9 is 1001, just one too many.
    writeFile(dir.path("above.pgm"), {'P', '5', ' ', '2', ' ', '1', ' ', '1', '0', '0', '0', '\n', 0, 7, 0x03, 0xE9});
    mkdir(dir.path("folder").c_str(), 0755);
    // The listing must be taken after the last fixture is written, since the cases compare the
    // directory with it. A fixture added below this line would look like a file left behind by the
    // tool.
    fixtures = dir.entries();
  }

  ScratchDir dir;
  std::vector<std::string> fixtures;
};

// The cases share one scratch directory and run in order, so a file left by one case also fails
// the listing check of the cases after it. The trace then helps find the first.
TEST_F(BadInput, GivesOneLineAndAnExitCodeAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    // In the table, 1 goes with files that cannot be opened, read, decoded or written, and 2 with
    // requests that are wrong in themselves: a bad option, number or command, or an output type
    // the job does not write.
    int exitCode;
    std::string message;  // the whole of standard error, without "folvex: " and the newline
  };
  const Case cases[] = {
      // Files that cannot be read.
      {{"stats", "@/missing.png"}, 1, "@/missing.png: cannot open (No such file or directory)"},
      {{"stats", "@/folder"}, 1, "@/folder: is a directory, not an image file"},
      // Opens but cannot be read (even by root): the tool's own memory at address 0.
      {{"stats", "/proc/self/mem"}, 1, "/proc/self/mem: cannot read (Input/output error)"},
      {{"stats", "@/empty.png"}, 1, "@/empty.png: empty file"},
      {{"stats", "@/notes.txt"}, 1,
       "@/notes.txt: unknown image format (expected PNG, JPEG, binary PGM/PPM, or raw .y/.nv21 with --size)"},
      // Corrupt and truncated images.
      {{"stats", "@/half.png"}, 1, "@/half.png: corrupt or truncated PNG (read beyond end of data)"},
      {{"stats", "@/garbled.png"}, 1, "@/garbled.png: corrupt or truncated PNG (IHDR: CRC error)"},
      {{"stats", "@/half.jpg"}, 1, "@/half.jpg: corrupt or truncated JPEG (Premature end of JPEG file)"},
      {{"stats", "@/garbled.jpg"}, 1, "@/garbled.jpg: corrupt or truncated JPEG (Corrupt JPEG data: premature end of data segment)"},
      {{"stats", "@/short.pgm"}, 1, "@/short.pgm: truncated PGM (3 of 16 pixel bytes)"},
      {{"stats", "@/deep.pgm"}, 1, "@/deep.pgm: unsupported PGM maximum value 70000 (from 1 to 65535)"},
      {{"stats", "@/cmyk.jpg"}, 1, "@/cmyk.jpg: unsupported JPEG colour space (CMYK or YCCK; grey and colour JPEGs are read)"},
      {{"stats", "@/index.png"}, 1, "@/index.png: corrupt image (palette index 5 past its 2 entries)"},
      {{"stats", "@/above.pgm"}, 1, "@/above.pgm: corrupt image (sample 1001 above the maximum value 1000)"},
      // Raw frames and their sizes.
      {{"stats", "@/short.y"}, 1, "@/short.y: raw frame needs --size WxH"},
      {{"stats", "@/short.y", "--size", "4x4"}, 1, "@/short.y: 10 bytes do not match --size 4x4 (grey needs 16)"},
      {{"stats", "@/frame.nv21", "--size=4x4"}, 1, "@/frame.nv21: 30 bytes do not match --size 4x4 (NV21 needs 24)"},
      {{"to-nv21", "@/frame.nv21", "@/out.nv21", "--size", "5x4"}, 1,
       "@/frame.nv21: odd size 5x4: NV21 frames need an even width and height"},
      {{"to-nv21", "@/odd.png", "@/out.nv21"}, 1, "@/odd.png: odd size 5x4: NV21 frames need an even width and height"},
      // Outputs that cannot be written.
      {{"to-nv21", "@/good.png", "@/folder/missing/out.nv21"}, 1,
       "@/folder/missing/out.nv21: cannot write (No such file or directory)"},
      {{"convert", "@/good.png", "@/out.bmp"}, 2, "@/out.bmp: colour output must be a .png or .jpg file"},
      {{"edges", "@/good.png", "@/out.gif"}, 2, "@/out.gif: unknown output type (use .png, .jpg, .pgm or .y)"},
      // A sequence with a bad frame: no report.
      {{"scan", "@/good.png", "@/half.png", "--report", "@/report.html"}, 1,
       "@/half.png: corrupt or truncated PNG (read beyond end of data)"},
      {{"scan", "@/folder"}, 1, "@/folder: no image files (.png, .jpg, .pgm, .ppm, .y, .nv21)"},
      // The command line itself.
      {{"scan", "@/good.png", "--threshold", "101"}, 2, "--threshold 101: expected a whole number from 0 to 100"},
      {{"scan", "@/good.png", "--steady", "-1"}, 2, "--steady -1: expected a whole number from 0 to 1000"},
      {{"downsample", "@/good.png", "0", "@/out.png"}, 2, "factor 0: expected a whole number from 1 to 16384"},
      {{"rotate", "@/good.png", "270", "@/out.nv21"}, 2,
       "rotate: unsupported rotation 270 (the library turns by 0, 90 or 180 degrees clockwise)"},
      {{"stats", "@/good.png", "--bogus"}, 2, "stats: unknown option --bogus"},
      {{"stats", "@/good.png", "--json=yes"}, 2, "stats: option --json takes no value"},
      {{"stats", "@/good.png", "--size"}, 2, "stats: option --size needs a value"},
      {{"stats", "@/short.y", "--size", "4by4"}, 2, "--size 4by4: expected WIDTHxHEIGHT, each from 1 to 16384"},
      {{"stats", "@/short.y", "--size", "0x4"}, 2, "--size 0x4: expected WIDTHxHEIGHT, each from 1 to 16384"},
      {{"stats"}, 2, "stats: missing arguments\nusage: folvex stats FILE... [--size WxH] [--json]"},
      {{"to-nv21", "@/good.png"}, 2, "to-nv21: missing arguments\nusage: folvex to-nv21 IN.png OUT.nv21 [--via-rgb565]"},
      {{"cpu", "extra"}, 2, "cpu: too many arguments\nusage: folvex cpu [--json]"},
      {{"convert", "@/good.png", "--half", "--rgb565", "@/out.png"}, 2, "convert: --half and --rgb565 exclude each other"},
      {{"frobnicate"}, 2, "unknown command frobnicate (folvex help lists them)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    // The cases put their own slash after "@", so the last character of dir.path("") is cut off;
    // otherwise the paths in arguments and messages would get a second separator.
    for (const std::string& a : c.args) args.push_back(expand(a, dir.path("").substr(0, dir.path("").size() - 1)));
    // The command alone would not tell the many "stats" cases apart, so the first argument is
    // added where there is one. Each case needs at least the command, as args[0] is read
    // unchecked.
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Comparing the whole stream, not searching it, also catches extra lines such as a decoder's
    // own warnings. The "missing arguments" and "too many arguments" cases carry a second line,
    // the usage, in their message.
    EXPECT_EQ(run.err, "folvex: " + expand(c.message, dir.path("").substr(0, dir.path("").size() - 1)) + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(), fixtures);  // no output, no temporary file
  }
}

// The input fails to decode while the output already exists. The old three bytes must survive, so
// the tool may not truncate or remove the target before it has a complete result.
TEST_F(BadInput, FailedWriteKeepsThePreviousOutput) {
  writeFile(dir.path("out.nv21"), {1, 2, 3});
  const ToolRun run = runTool({"to-nv21", dir.path("half.png"), dir.path("out.nv21")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(readFile(dir.path("out.nv21")), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(BadInput, UnreadableFileIsNamed) {
  // Root passes the permission check, so the chmod below would have no effect and the expected
  // error would not appear.
  if (geteuid() == 0) GTEST_SKIP() << "root reads files regardless of their permissions";
  chmod(dir.path("good.png").c_str(), 0);
  const ToolRun run = runTool({"stats", dir.path("good.png")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "folvex: " + dir.path("good.png") + ": cannot open (Permission denied)\n");
}

// A plain TEST is enough, as neither call reads or writes a file. Asking for help is a success
// (0), while leaving out the command is a usage error (2).
TEST(Usage, WithoutArgumentsGoesToStandardErrorAndHelpToStandardOutput) {
  const ToolRun bare = runTool({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_NE(bare.err.find("usage: folvex COMMAND"), std::string::npos);
  const ToolRun help = runTool({"help"});
  EXPECT_EQ(help.exitCode, 0);
  // The same text is expected on both streams, so checking its start once above covers both.
  EXPECT_EQ(help.out, bare.err);
}

}  // namespace
}  // namespace folvex::testing
