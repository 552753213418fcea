/*
 * Formats the eight statistics as a table or as JSON, and the summary of a written file as one
 * line or as a JSON document.
 */
#include "report_text.h"

namespace folvex::tool {

std::string statisticsTable(const float v[8]) {
  std::string out = "  " + padRight("", 10);
  for (const char* name : {"minimum", "mean", "maximum", "deviation"}) out += padLeft(name, 12);
  out += "\n";
  const char* rows[2] = {"intensity", "gradient"};
  for (int row = 0; row < 2; ++row) {
    out += "  " + padRight(rows[row], 10);
    // Row 0 reads v[0] to v[3] and row 1 reads v[4] to v[7], so the values must be stored in the
    // order of the header names.
    for (int i = 0; i < 4; ++i) out += padLeft(formatFloat(v[4 * row + i]), 12);
    out += "\n";
  }
  return out;
}

// Adds one complete object to the caller's writer, which has to be at a point where a value may
// stand, such as after a key.
void writeStatisticsJson(JsonWriter& json, const float v[8]) {
  json.beginObject();
  const char* groups[2] = {"intensity", "gradient"};
  for (int g = 0; g < 2; ++g) {
    json.key(groups[g]).beginObject();
    json.key("minimum").value(v[4 * g]).key("mean").value(v[4 * g + 1]);
    json.key("maximum").value(v[4 * g + 2]).key("deviation").value(v[4 * g + 3]);
    json.endObject();
  }
  json.endObject();
}

}  // namespace folvex::tool

#include "written_file.h"

namespace folvex::tool {

std::string describeWrittenFile(const WrittenFile& file, bool json) {
  if (!json) {
    return file.input + " -> " + file.output + ": " + std::to_string(file.width) + "x" +
           std::to_string(file.height) + " " + file.format + "\n";
  }
  JsonWriter writer;
  writer.beginObject().key("input").value(file.input).key("output").value(file.output);
  writer.key("width").value(file.width).key("height").value(file.height).key("format").value(file.format);
  return writer.endObject().text();
}

}  // namespace folvex::tool
