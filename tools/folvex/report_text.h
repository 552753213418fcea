// Pieces of output that several subcommands share.
#pragma once

#include <cstdint>
#include <string>

#include "output.h"

namespace folvex::tool {

// The eight statistics (intensity minimum, mean, maximum, deviation, then
// the same for the gradient) as two table rows under a header.
std::string statisticsTable(const float values[8]);
void writeStatisticsJson(JsonWriter& json, const float values[8]);

}  // namespace folvex::tool
