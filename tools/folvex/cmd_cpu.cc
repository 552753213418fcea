// folvex cpu: what the library's CPU detection reports for this machine.
#include <cinttypes>
#include <cstdio>

#include "args.h"
#include "commands.h"
#include "folvex/folvex.h"
#include "output.h"

namespace folvex::tool {
namespace {

// Reports the CPU family, feature bits and processor count that the library detects, as JSON or as
// three lines of text. runCpu asks for each value once, then walks kFeatureNames to turn set bits
// into names, filling the JSON writer and the names string in the same pass. Set bits that the
// table lacks are gathered into one hex remainder.
struct FeatureName {
  uint64_t bit;
  const char* name;
};

// The order here is the order of the names in both reports. The table also decides which bits
// count as named, so a new entry leaves the remainder without further changes.
constexpr FeatureName kFeatureNames[] = {
    {FOLVEX_CPU_ARMV7, "armv7"},           {FOLVEX_CPU_VFPV3, "vfpv3"},
    {FOLVEX_CPU_NEON, "neon"},             {FOLVEX_CPU_LDREX_STREX, "ldrex-strex"},
    {FOLVEX_CPU_VFPV2, "vfpv2"},           {FOLVEX_CPU_VFP_D32, "vfp-d32"},
    {FOLVEX_CPU_HALF_FLOAT, "half-float"}, {FOLVEX_CPU_VFP_FMA, "vfp-fma"},
    {FOLVEX_CPU_NEON_FMA, "neon-fma"},     {FOLVEX_CPU_IDIV_ARM, "idiv-arm"},
    {FOLVEX_CPU_IDIV_THUMB, "idiv-thumb"}, {FOLVEX_CPU_IWMMXT, "iwmmxt"},
};

// Any code without a case of its own becomes "unknown"; both reports print the number next to the
// name, so the code is still visible.
const char* familyName(int32_t family) {
  switch (family) {
    case FOLVEX_CPU_FAMILY_ARM:
      return "arm";
    case FOLVEX_CPU_FAMILY_OTHER:
      return "other";
    default:
      return "unknown";
  }
}

}  // namespace

std::string runCpu(int argc, char** argv) {
  const Arguments args("cpu", argc, argv, 2, {{"--json", false}});
  args.expectOperands(0, 0, "[--json]");
  const int32_t family = folvex_cpu_family();
  const uint64_t features = folvex_cpu_features();
  const int32_t count = folvex_cpu_count();
  // The longest result is "0x", 16 hex digits and the terminator, 19 bytes in all.
  char word[32];
  std::snprintf(word, sizeof word, "0x%" PRIx64, features);

  std::string names;
  uint64_t known = 0;
  JsonWriter json;
  json.beginObject().key("family").value(family).key("familyName").value(familyName(family));
  json.key("features").value(static_cast<int64_t>(features)).key("featuresHex").value(word);
  json.key("featureNames").beginArray();
  for (const FeatureName& f : kFeatureNames) {
    known |= f.bit;
    if ((features & f.bit) == 0) continue;
    json.value(f.name);
    names += names.empty() ? f.name : std::string(" ") + f.name;
  }
  json.endArray();
  // Bits the tool has no name for are shown, not hidden.
  if ((features & ~known) != 0) {
    char extra[40];
    std::snprintf(extra, sizeof extra, "0x%" PRIx64, features & ~known);
    json.key("unnamedBits").value(extra);
    names += std::string(names.empty() ? "" : " ") + "+" + extra;
  }
  json.key("cpuCount").value(count).endObject();
  if (args.has("--json")) return json.text();

  std::string out;
  out += "family    " + std::to_string(family) + " (" + familyName(family) + ")\n";
  // The remainder is appended to names too, so "(none)" appears only when the whole feature word
  // is zero.
  out += std::string("features  ") + word + (names.empty() ? " (none)" : " " + names) + "\n";
  out += "cpus      " + std::to_string(count) + "\n";
  return out;
}

}  // namespace folvex::tool
