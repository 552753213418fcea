/*
 * Finds where a loaded object's code lies by walking the dynamic linker's list of objects:
 * codeOf() hands a suffix and an empty range through dl_iterate_phdr to visit(), which fills the
 * range from the first object that matches.
 */
#include "bench/arm/counting.h"

#include <link.h>

#include <cstring>

namespace folvex::armcount {

namespace {
struct Search {
  const char* suffix;
  CodeRange range;
};

int visit(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<Search*>(data);
  const size_t name = info->dlpi_name == nullptr ? 0 : std::strlen(info->dlpi_name);
  const size_t suffix = std::strlen(search->suffix);
  if (name < suffix || std::strcmp(info->dlpi_name + name - suffix, search->suffix) != 0) return 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
    const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    const uintptr_t end = start + ph.p_memsz;
    if (!search->range.found() || start < search->range.start) search->range.start = start;
    if (end > search->range.end) search->range.end = end;
    search->range.base = info->dlpi_addr;
  }
  // A nonzero return ends the walk, so later objects with the same ending are not looked at.
  return 1;
}
}  // namespace

CodeRange codeOf(const char* suffix) {
  Search search{suffix, {}};
  dl_iterate_phdr(visit, &search);
  return search.range;
}

}  // namespace folvex::armcount
