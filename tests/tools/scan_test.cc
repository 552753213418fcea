// The scan of the bundled sample sequence that the README's first command
// shows; the decision rule itself is tested in tests/capture/.
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "capture/capture_decider.h"
#include "json.h"
#include "tool_test_util.h"

extern char** environ;

namespace folvex::testing {
namespace {

// The bundled sequence: focusing, page one held still, shake, page two.
TEST(SampleScan, CapturesEachPageOnceWhenItHoldsStill) {
  ScratchDir dir;
  const ToolRun r = runTool({"scan", sampleSequenceDir(), "--json", "--report", dir.path("report.html")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // not a terminal: no progress bar
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["settings"]["rule"].string(), "motion");
  EXPECT_EQ(doc["settings"]["steadyFrames"].number(), kDefaultCaptureSettings.steadyFrames);
  const Json& frames = doc["frames"];
  ASSERT_EQ(frames.size(), 15u);
  // Frames 1 and 11 are so far out of focus that their centres have little
  // texture left, but they are not still blank pages: the verdict stands.
  const std::string expected[15] = {"blurred", "blurred", "moving", "not settled", "not settled",
                                    "capture", "moving", "moving", "moving", "moving",
                                    "blurred", "moving", "not settled", "not settled", "capture"};
  for (size_t i = 0; i < 15; ++i) {
    SCOPED_TRACE(frames[i]["file"].string());
    EXPECT_EQ(frames[i]["decision"].string(), expected[i]);
    EXPECT_EQ(frames[i]["captured"].boolean(), expected[i] == "capture");
    EXPECT_EQ(frames[i]["move"].isNull(), i == 0);
  }
  // The held frames drift by about a pixel a frame; shake and the page turn
  // move the page far more.
  for (size_t i : {3, 4, 5, 12, 13, 14}) EXPECT_LE(frames[i]["move"].number(), 1.0);
  for (size_t i : {6, 7, 8, 9}) EXPECT_GE(frames[i]["move"].number(), 4.0);
  ASSERT_EQ(doc["captured"].size(), 2u);
  EXPECT_EQ(doc["captured"][0].string(), sampleSequenceDir() + "/06-steady.jpg");
  EXPECT_EQ(doc["captured"][1].string(), sampleSequenceDir() + "/15-steady.jpg");
  EXPECT_EQ(doc["report"].string(), dir.path("report.html"));

  // The report stands alone: every image inline, nothing fetched.
  const std::vector<uint8_t> bytes = readFile(dir.path("report.html"));
  const std::string html(bytes.begin(), bytes.end());
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("</html>"), std::string::npos);
  const auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("src=\"data:image/png;base64,"), 15u);
  EXPECT_EQ(count("src="), 15u);
  EXPECT_EQ(count("href="), 0u);
  EXPECT_EQ(count("<svg "), 2u);  // sharpness and distance charts
  EXPECT_EQ(count("class=\"frame capture\""), 2u);
  EXPECT_EQ(count("class=\"captured\""), 4u);  // a band per capture in each chart
  EXPECT_NE(html.find("Captured 2 frames: 06-steady.jpg, 15-steady.jpg."), std::string::npos);

  // A thumbnail is a colour PNG of the frame at most 160 pixels wide.
  const std::string marker = "src=\"data:image/png;base64,";
  const size_t start = html.find(marker) + marker.size();
  const std::string encoded = html.substr(start, html.find('"', start) - start);
  std::vector<uint8_t> png;
  uint32_t bits = 0;
  int held = 0;
  for (char c : encoded) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    bits = bits << 6 | static_cast<uint32_t>(at - digits);
    if ((held += 6) >= 8) png.push_back(static_cast<uint8_t>(bits >> (held -= 8)));
  }
  writeFile(dir.path("thumb.png"), png);
  const DecodedPng thumb = decodePng(dir.path("thumb.png"));
  EXPECT_EQ(thumb.width, 128);  // 384 x 288 in blocks of 3
  EXPECT_EQ(thumb.height, 96);
  EXPECT_EQ(thumb.channels, 3);
}

TEST(SampleScan, TableMarksTheCapturesAndSettingsChangeThem) {
  const ToolRun r = runTool({"scan", sampleSequenceDir()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(" 6  \\S+/06-steady\\.jpg .* CAPTURE\n")));
  EXPECT_TRUE(std::regex_search(r.out, std::regex("15  \\S+/15-steady\\.jpg .* CAPTURE\n")));
  EXPECT_TRUE(std::regex_search(r.out, std::regex(" 5  \\S+/05-steady\\.jpg .* not settled\n")));
  EXPECT_NE(r.out.find("captured 2 of 15 frames (6, 15)"), std::string::npos);
  // One still frame fewer: each page a frame earlier.
  EXPECT_NE(runTool({"scan", sampleSequenceDir(), "--steady", "2"}).out.find("captured 2 of 15 frames (5, 14)"),
            std::string::npos);
  // The first rule, as it always decided; one more steady frame takes each
  // page a frame later, and a threshold below the still camera's noise never
  // lets it be steady.
  const ToolRun first = runTool({"scan", sampleSequenceDir(), "--rule", "signature"});
  EXPECT_NE(first.out.find("captured 2 of 15 frames (5, 14); steady means 2 frames in a row within distance 5"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(first.out, std::regex(" 6  \\S+/06-steady\\.jpg .* same page\n")));
  EXPECT_NE(runTool({"scan", sampleSequenceDir(), "--rule", "signature", "--steady", "3"}).out.find(
                "captured 2 of 15 frames (6, 15)"),
            std::string::npos);
  EXPECT_NE(runTool({"scan", sampleSequenceDir(), "--rule=signature", "--threshold=0"}).out.find(
                "captured 0 of 15 frames;"),
            std::string::npos);
  // Files given one by one run in the order given.
  const ToolRun two = runTool({"scan", sampleSequenceDir() + "/14-steady.jpg", sampleSequenceDir() + "/05-steady.jpg"});
  EXPECT_NE(two.out.find("captured 0 of 2 frames"), std::string::npos);
}

TEST(SampleScan, RuleOptionsAreChecked) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--rule", "fast"}, "--rule fast is not motion or signature"},
      {{"--threshold", "4"}, "--threshold applies to --rule signature only"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"scan", sampleSequenceDir()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun r = runTool(args);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(SampleScan, ShowsProgressOnATerminalForLongSequences) {
  ScratchDir dir;
  const std::vector<uint8_t> png = greyPng(pagePattern(48, 40, 9), 48, 40);
  for (int i = 0; i < 21; ++i) writeFile(dir.path("f" + std::to_string(100 + i) + ".png"), png);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char outPath[] = "/tmp/folvex-scan-out-XXXXXX";
  const int outFd = mkstemp(outPath);
  std::string tool = FOLVEX_TOOL_PATH, cmd = "scan", where = dir.path("");
  char* argv[] = {tool.data(), cmd.data(), where.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  std::string terminal;
  char chunk[4096];
  for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) terminal.append(chunk, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(outFd);
  const std::vector<uint8_t> out = readFile(outPath);
  unlink(outPath);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(terminal.find("] 1/21 frames"), std::string::npos);
  EXPECT_NE(terminal.find("[##############################] 21/21 frames"), std::string::npos);
  EXPECT_NE(terminal.find("\r\033[K"), std::string::npos);  // the bar is cleared at the end
  EXPECT_NE(std::string(out.begin(), out.end()).find("of 21 frames"), std::string::npos);
}

}  // namespace
}  // namespace folvex::testing
