// Runs the counted loops of loops_*.S under the instruction-count plugin and
// prints what each report must say: "expect TAG SLOT COUNT" on standard
// output, beside the plugin's "report TAG N0 N1 ..." lines
// (check_plugin.py compares them).
//
// Each case counts one loop in slot 0 and the loop_outside function in slot
// 1 while both run with counting on, then runs the loop again with counting
// off, which must add nothing. Cases after the first of a loop reuse blocks
// translated before their range was named.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "bench/arm/counting.h"
#include "bench/arm/test/loops.h"

extern "C" {
void loop_short(uint32_t n);
void loop_outside(uint32_t n);
void loop_long(uint32_t n);
extern const char loop_short_end[], loop_outside_end[], loop_long_end[];
#if defined(__arm__)
void loop_thumb(uint32_t n);
extern const char loop_thumb_end[];
#endif
}

namespace {

using namespace folvex::armcount;

struct Loop {
  const char* name;
  void (*run)(uint32_t);
  const char* end;
  uint64_t perIteration;
};

uintptr_t address(void (*f)(uint32_t)) {
  // A Thumb function's address has bit 0 set; its code starts one byte lower.
  return reinterpret_cast<uintptr_t>(f) & ~uintptr_t{1};
}

}  // namespace

int main() {
  const Loop loops[] = {
      {"short", loop_short, loop_short_end, LOOP_SHORT_PAD + 2},
      {"long", loop_long, loop_long_end, LOOP_LONG_PAD + 2},
#if defined(__arm__)
      {"thumb", loop_thumb, loop_thumb_end, 2 * LOOP_THUMB_PAD + 2},
#endif
  };
  const uint64_t outsidePerIteration = LOOP_SHORT_PAD + 2;
  unsigned tag = 0;
  for (const Loop& loop : loops) {
    for (uint32_t n : {1u, 7u, 1000u, 100000u}) {
      countRange(0, address(loop.run), reinterpret_cast<uintptr_t>(loop.end));
      countRange(1, address(loop_outside), reinterpret_cast<uintptr_t>(loop_outside_end));
      countReset();
      const uint32_t outside = n / 2 + 1;
      countOn();
      loop.run(n);
      loop_outside(outside);
      countOff();
      loop.run(n + 3);
      countReport(tag);
      std::printf("expect %u 0 %llu %s x %u\n", tag, static_cast<unsigned long long>(n * loop.perIteration + 1),
                  loop.name, n);
      std::printf("expect %u 1 %llu outside x %u\n", tag,
                  static_cast<unsigned long long>(outside * outsidePerIteration + 1), outside);
      ++tag;
    }
  }
  return 0;
}
