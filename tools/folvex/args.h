// Command-line parsing shared by the subcommands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace folvex::tool {

struct OptionRule {
  const char* name;  // with its dashes: "--size"
  bool takesValue;
};

// Operands and options of one subcommand. Options may stand anywhere among
// the operands, as "--name value" or "--name=value"; "--" ends them.
class Arguments {
 public:
  // Parses argv[first..argc); throws a usage error naming the command for an
  // unknown option or a missing value.
  Arguments(const std::string& command, int argc, char** argv, int first, std::initializer_list<OptionRule> rules);

  const std::vector<std::string>& operands() const { return operands_; }
  bool has(const std::string& name) const { return values_.count(name) != 0; }
  const std::string& value(const std::string& name) const { return values_.at(name); }

  // Throws a usage error unless there are between min and max operands.
  void expectOperands(size_t min, size_t max, const std::string& synopsis) const;

 private:
  std::string command_;
  std::vector<std::string> operands_;
  std::map<std::string, std::string> values_;
};

// Parses a whole decimal number in [min, max]; throws a usage error that
// names `what`.
int32_t parseInteger(const std::string& text, const std::string& what, int32_t min, int32_t max);

// Parses a decimal number (fractions allowed) in [min, max].
double parseNumber(const std::string& text, const std::string& what, double min, double max);

}  // namespace folvex::tool
