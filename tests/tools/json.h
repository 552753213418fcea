// A small JSON reader for checking the tool's --json output: strict enough
// that malformed output fails to parse (trailing commas, bare words, junk
// after the document), small enough to read at a glance.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace folvex::testing {

class Json {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  // Throws std::runtime_error with the offset of the first problem.
  static Json parse(const std::string& text);

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::kNull; }
  bool boolean() const { return expect(Type::kBool), flag_; }
  double number() const { return expect(Type::kNumber), number_; }
  const std::string& string() const { return expect(Type::kString), text_; }
  const std::vector<Json>& array() const { return expect(Type::kArray), items_; }
  const Json& operator[](size_t i) const { return array().at(i); }
  const Json& operator[](const std::string& key) const;
  bool has(const std::string& key) const { return expect(Type::kObject), members_.count(key) != 0; }
  size_t size() const { return type_ == Type::kObject ? members_.size() : array().size(); }

  // Convenience: the numbers of an array.
  std::vector<double> numbers() const;

 private:
  void expect(Type type) const {
    if (type_ != type) throw std::runtime_error("JSON value of another type");
  }
  Type type_ = Type::kNull;
  bool flag_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<Json> items_;
  std::map<std::string, Json> members_;
  friend class JsonParser;
};

}  // namespace folvex::testing
