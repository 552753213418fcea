// folvex stats: the eight intensity and gradient statistics of grey images.
#include <cstdint>

#include "args.h"
#include "commands.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "library.h"
#include "output.h"
#include "report_text.h"

namespace folvex::tool {

// Builds the JSON and the table side by side for every file and returns one of them at the end. An
// unreadable file throws, so the results of earlier files are not printed either.
std::string runStats(int argc, char** argv) {
  const Arguments args("stats", argc, argv, 2, {{"--json", false}, {"--size", true}});
  args.expectOperands(1, SIZE_MAX, "FILE... [--size WxH] [--json]");
  // The one size applies to all raw operands; image formats with a header carry their own.
  const FrameSize size = args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{};
  JsonWriter json;
  std::string table;
  json.beginArray();
  for (const std::string& path : args.operands()) {
    const Image image = readImage(path, size);
    const std::vector<uint8_t> grey = greyPixels(image);
    float v[8];
    // The grey rows are dense, so width and height describe the buffer fully. Both outputs below
    // read the same eight values.
    statisticsOf(grey.data(), image.width, image.height, v);
    json.beginObject().key("file").value(path).key("width").value(image.width).key("height").value(image.height);
    json.key("statistics");
    writeStatisticsJson(json, v);
    json.endObject();
    table += path + ": " + std::to_string(image.width) + " x " + std::to_string(image.height) + "\n";
    table += statisticsTable(v);
  }
  json.endArray();
  return args.has("--json") ? json.text() : table;
}

}  // namespace folvex::tool
