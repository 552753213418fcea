// Output of the subcommands: JSON text and terminal tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folvex::tool {

// Builds one JSON document. Object members go on their own indented lines;
// arrays stay on one line, so number lists remain compact. Non-finite
// numbers become null; strings are escaped and invalid UTF-8 replaced.
class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(const std::string& name);
  JsonWriter& value(const std::string& text);
  JsonWriter& value(const char* text) { return value(std::string(text)); }
  JsonWriter& value(int64_t number);
  JsonWriter& value(int32_t number) { return value(static_cast<int64_t>(number)); }
  JsonWriter& value(uint32_t number) { return value(static_cast<int64_t>(number)); }
  JsonWriter& value(float number);
  JsonWriter& value(double number);
  JsonWriter& value(bool flag);
  JsonWriter& null();
  template <typename T>
  JsonWriter& array(const T* values, size_t count) {
    beginArray();
    for (size_t i = 0; i < count; ++i) value(values[i]);
    return endArray();
  }

  // The finished document, with a closing newline.
  std::string text() const { return out_ + "\n"; }

 private:
  void beforeValue();
  void writeString(const std::string& text);
  struct Level {
    bool object;
    int count;
  };
  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// The shortest decimal text that reads back as the same float ("0.05",
// "18.7082863"); "nan" and "inf" for non-finite values.
std::string formatFloat(float number);

// A horizontal bar of `width` cells scaled so that `maximum` fills it, drawn
// with eighth-block characters.
std::string bar(int64_t amount, int64_t maximum, int width);

// Pads `text` with spaces to `width` display columns.
std::string padRight(const std::string& text, size_t width);
std::string padLeft(const std::string& text, size_t width);

}  // namespace folvex::tool
