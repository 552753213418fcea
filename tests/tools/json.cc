/*
 * Reads JSON text in one left-to-right pass and builds a tree of Json values, then serves checked
 * lookups on that tree. Json::parse makes a JsonParser for a single call; document reads one
 * value, and parseValue calls itself for nested objects and arrays. The parsing methods share one
 * position that moves only forward, and a problem they detect leaves through fail as an exception,
 * so no partial tree is returned. The lookups throw too, on a wrong type or a missing key.
 */
#include "json.h"

#include <cctype>
#include <cstdlib>

namespace folvex::testing {

class JsonParser {
 public:
  // Keeps a reference to the text, not a copy, so the text has to outlive the parser.
  explicit JsonParser(const std::string& text) : s_(text) {}

  Json document() {
    Json value = parseValue();
    // parseValue skips space before a value but not after it, so a final newline has to be skipped
    // here before the end check.
    skipSpace();
    if (pos_ != s_.size()) fail("text after the document");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(pos_));
  }
  void skipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  bool consume(const char* word) {
    const std::string w(word);
    // This matches a prefix, not a whole word: "trueish" passes as true, and the leftover "ish" is
    // then rejected by the caller, which expects a separator or the end.
    if (s_.compare(pos_, w.size(), w) != 0) return false;
    pos_ += w.size();
    return true;
  }
  Json parseValue() {
    skipSpace();
    if (pos_ >= s_.size()) fail("unexpected end");
    Json v;
    const char c = s_[pos_];
    if (c == '{') {
      v.type_ = Json::Type::kObject;
      ++pos_;
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, v;
      for (;;) {
        // After a comma the loop comes back here and insists on a quote, which is how {"a":1,}
        // fails.
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '"') fail("expected a key");
        const std::string key = parseString();
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_++] != ':') fail("expected ':'");
        // Without this check a repeated key would silently replace the earlier value in the map.
        if (v.members_.count(key) != 0) fail("duplicate key " + key);
        v.members_[key] = parseValue();
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, v;
        fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      v.type_ = Json::Type::kArray;
      ++pos_;
      skipSpace();
      if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, v;
      for (;;) {
        // In [1,] this call meets the bracket, which starts no value, and fails with "unexpected
        // character".
        v.items_.push_back(parseValue());
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ',') {
          ++pos_;
          continue;
        }
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, v;
        fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      v.type_ = Json::Type::kString;
      v.text_ = parseString();
      return v;
    }
    if (consume("true")) return v.type_ = Json::Type::kBool, v.flag_ = true, v;
    if (consume("false")) return v.type_ = Json::Type::kBool, v;
    // A new Json is already null, so nothing has to be set.
    if (consume("null")) return v;
    // Numbers: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const size_t start = pos_;
    if (s_[pos_] == '-') ++pos_;
    // A leading zero stands alone: in "01" only the 0 is taken, and the 1 left behind makes the
    // caller fail.
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    } else {
      fail("unexpected character");
    }
    // Takes one or more digits, so "1." and "1e+" are errors.
    auto digits = [&] {
      const size_t before = pos_;
      while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      if (pos_ == before) fail("digits expected");
    };
    if (pos_ < s_.size() && s_[pos_] == '.') ++pos_, digits();
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      digits();
    }
    v.type_ = Json::Type::kNumber;
    // The scan above has settled the extent, so strtod gets exactly that slice and its end pointer
    // isn't needed.
    v.number_ = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
    return v;
  }
  std::string parseString() {
    ++pos_;  // opening quote
    std::string out;
    while (pos_ < s_.size()) {
      // Unsigned, so that UTF-8 bytes from 0x80 up aren't negative and mistaken for control
      // characters below.
      const unsigned char c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return out;
      if (c < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      // A backslash as the last byte leaves the while loop and ends as an unterminated string.
      if (pos_ >= s_.size()) break;
      const char e = s_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (pos_ + 4 > s_.size()) fail("short \\u escape");
          const unsigned long code = std::strtoul(s_.substr(pos_, 4).c_str(), nullptr, 16);
          pos_ += 4;
          // Enough for the tool's escapes: control characters and U+FFFD.
          if (code < 0x80) {
            out += static_cast<char>(code);
          } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
          }
          break;
        }
        default:
          fail("bad escape");
      }
    }
    fail("unterminated string");
  }

  const std::string& s_;
  size_t pos_ = 0;
};

Json Json::parse(const std::string& text) { return JsonParser(text).document(); }

const Json& Json::operator[](const std::string& key) const {
  expect(Type::kObject);
  const auto it = members_.find(key);
  if (it == members_.end()) throw std::runtime_error("JSON: no member " + key);
  return it->second;
}

std::vector<double> Json::numbers() const {
  std::vector<double> out;
  // Throws if this value is not an array or if one of its items is not a number; an empty array
  // gives an empty vector.
  for (const Json& item : array()) out.push_back(item.number());
  return out;
}

}  // namespace folvex::testing
