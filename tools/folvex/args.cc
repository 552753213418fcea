/*
 * Splits a subcommand's command line into operands and options, and turns text into range-checked
 * numbers. The constructor does the whole parse in one pass, so the accessors only read finished
 * state, and expectOperands then checks the operand count separately. Input that breaks a rule is
 * reported by throwing usageError.
 */
#include "args.h"

#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tool_error.h"

namespace folvex::tool {

Arguments::Arguments(const std::string& command, int argc, char** argv, int first,
                     std::initializer_list<OptionRule> rules)
    : command_(command) {
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // "-" alone and negative numbers ("rotate ... -90 ...") are operands.
    const bool dashed = arg.size() >= 2 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
    if (optionsEnded || !dashed) {
      operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Without a '=' this is npos, and substr(0, npos) is the whole argument; "--size=640x480"
    // gives the name "--size".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRule* rule = nullptr;
    for (const OptionRule& s : rules) {
      if (name == s.name) rule = &s;
    }
    if (rule == nullptr) throw usageError(command_ + ": unknown option " + name);
    if (!rule->takesValue) {
      if (equals != std::string::npos) throw usageError(command_ + ": option " + name + " takes no value");
      values_[name] = "";
    } else if (equals != std::string::npos) {
      values_[name] = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // Takes the next argument even if it starts with a dash, and advances i so the loop does not
      // read it twice. A repeated option overwrites its earlier value.
      values_[name] = argv[++i];
    } else {
      throw usageError(command_ + ": option " + name + " needs a value");
    }
  }
}

void Arguments::expectOperands(size_t min, size_t max, const std::string& synopsis) const {
  if (operands_.size() < min || operands_.size() > max) {
    const char* problem = operands_.size() < min ? "missing arguments" : "too many arguments";
    throw usageError(command_ + ": " + problem + "\nusage: folvex " + command_ + " " + synopsis);
  }
}

int32_t parseInteger(const std::string& text, const std::string& what, int32_t min, int32_t max) {
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12x" leaves end at the x and is refused; errno catches what overflows long long. Comparing
  // the wide value first means the cast below cannot truncate.
  if (text.empty() || *end != '\0' || errno != 0 || value < min || value > max) {
    throw usageError(what + " " + text + ": expected a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max));
  }
  return static_cast<int32_t>(value);
}

double parseNumber(const std::string& text, const std::string& what, double min, double max) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod accepts "nan", which would slip through both range comparisons, hence the finite test.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value) || value < min || value > max) {
    char range[64];
    std::snprintf(range, sizeof range, "%g to %g", min, max);
    throw usageError(what + " " + text + ": expected a number from " + range);
  }
  return value;
}

}  // namespace folvex::tool
