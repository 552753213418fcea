/*
 * Builds JSON text piece by piece and formats numbers, bars and padded cells for terminal tables.
 * JsonWriter appends straight to one string and keeps a stack of open objects and arrays; the
 * stack depth gives the indentation, and a level's count decides whether a separator is due. It
 * relies on the caller to nest the calls properly and, inside an object, to call key() before a
 * value or container.
 */
#include "output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace folvex::tool {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 if it is not one.
size_t utf8Length(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // Rejects overlong forms such as E0 80 80, surrogates and codes past the Unicode range, which
  // the lead byte ranges alone let through.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Display columns of UTF-8 text (every code point counts as one column).
size_t displayWidth(const std::string& text) {
  size_t width = 0;
  for (unsigned char c : text) width += (c & 0xC0) != 0x80;
  return width;
}

}  // namespace

// A value after a key takes no separator, because key() already wrote it and counted the member.
// Otherwise the value is an array element, or the top-level value when no level is open.
void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!levels_.empty()) {
    if (levels_.back().count++ > 0) out_ += ", ";
  }
}

JsonWriter& JsonWriter::beginObject() {
  beforeValue();
  out_ += '{';
  levels_.push_back({true, 0});
  return *this;
}

JsonWriter& JsonWriter::endObject() {
  // Read before the pop removes the level. The indentation then uses the parent's depth, so the
  // brace lines up with the line that opened the object; an empty object stays {}.
  const bool empty = levels_.back().count == 0;
  levels_.pop_back();
  if (!empty) out_ += "\n" + std::string(2 * levels_.size(), ' ');
  out_ += '}';
  return *this;
}

JsonWriter& JsonWriter::beginArray() {
  beforeValue();
  out_ += '[';
  levels_.push_back({false, 0});
  return *this;
}

JsonWriter& JsonWriter::endArray() {
  levels_.pop_back();
  out_ += ']';
  return *this;
}

JsonWriter& JsonWriter::key(const std::string& name) {
  Level& level = levels_.back();
  out_ += level.count++ > 0 ? ",\n" : "\n";
  out_ += std::string(2 * levels_.size(), ' ');
  writeString(name);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(const std::string& text) {
  beforeValue();
  writeString(text);
  return *this;
}

void JsonWriter::writeString(const std::string& text) {
  out_ += '"';
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += static_cast<char>(c);
      ++i;
    } else if (c == '\n') {
      out_ += "\\n", ++i;
    } else if (c == '\t') {
      out_ += "\\t", ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out_ += escaped;
      ++i;
    } else if (c < 0x80) {
      out_ += static_cast<char>(c);
      ++i;
    } else if (const size_t length = utf8Length(text, i); length > 0) {
      out_.append(text, i, length);
      i += length;
    } else {
      out_ += "\\ufffd";  // file names need not be UTF-8; JSON must be
      // Moves on by one byte only, so a valid character right after a bad byte is kept.
      ++i;
    }
  }
  out_ += '"';
}

JsonWriter& JsonWriter::value(int64_t number) {
  beforeValue();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::value(float number) {
  // null() calls beforeValue() itself, so this check has to come first; running both would count
  // an array element twice.
  if (!std::isfinite(number)) return null();
  beforeValue();
  out_ += formatFloat(number);
  return *this;
}

JsonWriter& JsonWriter::value(double number) {
  if (!std::isfinite(number)) return null();
  beforeValue();
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", number);
  out_ += text;
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  beforeValue();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::null() {
  beforeValue();
  out_ += "null";
  return *this;
}

std::string formatFloat(float number) {
  if (std::isnan(number)) return "nan";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  char text[32];
  // Nine significant digits are enough to restore any finite float, so the text is exact by the
  // last round. %g drops trailing zeros, so 0.05 already comes out at precision 6.
  for (int precision = 6; precision <= 9; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(number));
    if (std::strtof(text, nullptr) == number) break;
  }
  return text;
}

std::string bar(int64_t amount, int64_t maximum, int width) {
  static const char* const kEighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  if (maximum <= 0 || amount <= 0) return "";
  // Rounds to the nearest eighth of a cell: amount 1 of 3 at width 10 gives (80 + 1) / 3 = 27
  // eighths, drawn as three full cells and a three-eighths block.
  const int64_t eighths = (amount * width * 8 + maximum / 2) / maximum;
  std::string out;
  for (int64_t i = 0; i < eighths / 8; ++i) out += "█";
  out += kEighths[eighths % 8];
  // Something present never draws as nothing.
  if (out.empty()) out = kEighths[1];
  return out;
}

std::string padRight(const std::string& text, size_t width) {
  const size_t have = displayWidth(text);
  return have >= width ? text : text + std::string(width - have, ' ');
}

std::string padLeft(const std::string& text, size_t width) {
  const size_t have = displayWidth(text);
  return have >= width ? text : std::string(width - have, ' ') + text;
}

}  // namespace folvex::tool
