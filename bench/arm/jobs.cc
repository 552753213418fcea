/*
 * Runs a driver's jobs and prints the lines that tie the plugin's numbered reports to objects,
 * jobs and sizes. The command line is checked in full before anything is counted; then each object
 * found in memory gets an address-range slot, and each wanted job is set up and counted at each
 * size. Counting is on just around the call itself, and the totals are reset once per job and
 * size, so the second report includes the first. A driver for a shared library enters one step
 * earlier, where the library is opened and placed first among the objects.
 */
#include "bench/arm/jobs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "bench/arm/counting.h"

namespace folvex::armcount {

namespace {

struct Size {
  int32_t width, height;
};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    // Empty parts are dropped, so "--jobs=" leaves an empty list, which runJobs takes as no
    // filter, while "--sizes=" is rejected by parseSizes.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

bool parseSizes(const std::string& text, std::vector<Size>* sizes) {
  sizes->clear();
  for (const std::string& part : split(text)) {
    int w = 0, h = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "640x480" converts two fields and passes, "640x480p"
    // converts three and is refused.
    if (std::sscanf(part.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w <= 0 || h <= 0) return false;
    sizes->push_back({w, h});
  }
  return !sizes->empty();
}

bool option(const char* arg, const char* name, std::string* value) {
  const size_t n = std::strlen(name);
  // The '=' must follow the name directly, so a longer option that merely begins with it does not
  // match.
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *value = arg + n + 1;
  return true;
}

}  // namespace

int runJobs(int argc, char** argv, const std::vector<CountedObject>& objects, const std::vector<Job>& jobs) {
  std::vector<Size> sizes{{640, 480}, {1920, 1080}};
  int calls = 2;
  std::vector<std::string> only;
  bool profile = false;
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (option(argv[i], "--sizes", &value)) {
      if (!parseSizes(value, &sizes)) {
        std::fprintf(stderr, "bad --sizes: %s\n", value.c_str());
        return 2;
      }
    } else if (option(argv[i], "--calls", &value)) {
      calls = std::atoi(value.c_str());
      if (calls < 1) {
        std::fprintf(stderr, "bad --calls: %s\n", value.c_str());
        return 2;
      }
    } else if (option(argv[i], "--jobs", &value)) {
      only = split(value);
    } else if (std::strcmp(argv[i], "--profile") == 0) {
      profile = true;
    } else if (std::strcmp(argv[i], "--list") == 0) {
      for (const Job& job : jobs) std::printf("%s\t%s\n", job.name.c_str(), job.label.c_str());
      return 0;
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  for (const std::string& name : only) {
    bool known = false;
    for (const Job& job : jobs) known = known || job.name == name;
    if (!known) {
      std::fprintf(stderr, "unknown job %s\n", name.c_str());
      return 2;
    }
  }

  int slot = 0;
  for (const CountedObject& object : objects) {
    const CodeRange range = codeOf(object.suffix.c_str());
    if (!range.found()) {
      // A runtime library that is not loaded takes no slot, so slot numbers follow the objects
      // found and not their place in the list.
      if (!object.own) continue;
      std::fprintf(stderr, "%s is not loaded\n", object.suffix.c_str());
      return 1;
    }
    if (slot == COUNT_SLOTS) {
      std::fprintf(stderr, "more than %d objects to count\n", COUNT_SLOTS);
      return 1;
    }
    // An empty suffix is the program itself, the first object listed.
    std::printf("object %d %s %s 0x%llx 0x%llx 0x%llx\n", slot, object.own ? "own" : "runtime",
                object.suffix.empty() ? "(program)" : object.suffix.c_str(), static_cast<unsigned long long>(range.start),
                static_cast<unsigned long long>(range.end), static_cast<unsigned long long>(range.base));
    countRange(slot++, range.start, range.end);
  }

  unsigned tag = 0;
  for (const Job& job : jobs) {
    if (!only.empty()) {
      bool wanted = false;
      for (const std::string& name : only) wanted = wanted || job.name == name;
      if (!wanted) continue;
    }
    for (const Size& size : sizes) {
      const Calls set = job.setUp(size.width, size.height);
      std::printf("job %u %s %dx%d %d %s\n", tag, job.name.c_str(), size.width, size.height, calls,
                  job.label.c_str());
      // The plugin's reports do not pass through stdio, so the job line must leave the buffer
      // before they are made.
      std::fflush(stdout);
      countReset();
      for (unsigned half = 0; half < 2; ++half) {
        for (int n = 0; n < calls; ++n) {
          if (set.prepare) set.prepare();
          countOn();
          set.call();
          countOff();
        }
        countReport(2 * tag + half);
        if (profile) countProfile(2 * tag + half);
      }
      // Advances only for jobs that ran, so a --jobs filter renumbers them. At two sizes, the
      // first job reports as 0 to 3 and the second as 4 to 7.
      ++tag;
    }
  }
  return 0;
}

void* exportedSymbol(void* library, const std::string& name) {
  void* entry = dlsym(library, name.c_str());
  if (entry == nullptr) {
    std::fprintf(stderr, "the library does not export %s\n", name.c_str());
    std::exit(1);
  }
  return entry;
}

int runLibraryJobs(int argc, char** argv, void** library, std::vector<Job> (*jobs)()) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s LIBRARY [--sizes=WxH,...] [--calls=N] [--jobs=NAME,...] [--profile] [--list]\n",
                 argv[0]);
    return 2;
  }
  *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (*library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  std::string name = argv[1];
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.find_last_of('/') + 1);
  std::vector<CountedObject> objects{{"/" + name, true}};
  for (const auto& runtime : runtimeObjects()) objects.push_back(runtime);
  // Shifted by one, LIBRARY stands where runJobs expects the program name, which it skips.
  return runJobs(argc - 1, argv + 1, objects, jobs());
}

}  // namespace folvex::armcount
