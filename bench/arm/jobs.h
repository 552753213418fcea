// What the count drivers share: each job set up at each frame size, then
// counted over N calls and N more, so that one-time work in the first calls
// (a lazily taken CPU query, first-touch set-up) drops out of the
// difference.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace folvex::armcount {

// One job at one frame size, with its buffers set up: `call` is one counted
// call; `prepare`, when set, runs uncounted before each call.
struct Calls {
  std::function<void()> call;
  std::function<void()> prepare;
};

struct Job {
  std::string name;   // shared by our side and the peers' (e.g. "nv21_to_argb")
  std::string label;  // what runs: our method, or the peer's functions
  std::function<Calls(int32_t width, int32_t height)> setUp;
};

// A loaded object to count, by the end of its file name (e.g.
// "/libfolvex_image.so"; empty for the program itself): the job's own code,
// which must be loaded, or the runtime it calls (the C and C++ libraries),
// counted when loaded.
struct CountedObject {
  std::string suffix;
  bool own;
};

// The runtime every driver counts beside its own objects.
inline std::vector<CountedObject> runtimeObjects() {
  return {{"/libc.so.6", false}, {"/libm.so.6", false}, {"/libstdc++.so.6", false}, {"/libgcc_s.so.1", false}};
}

// Runs the jobs under the counting plugin, one slot per object.
// Options: --sizes=WxH,... (default 640x480,1920x1080), --calls=N (default 2),
// --jobs=NAME,... (default all), --profile (per-block counts too), --list.
// Prints "object SLOT own|runtime NAME START END BASE" per object and
// "job TAG NAME WxH CALLS LABEL" per job and size; the plugin reports
// 2 TAG after N calls and 2 TAG + 1 after 2 N. Returns the exit status.
int runJobs(int argc, char** argv, const std::vector<CountedObject>& objects, const std::vector<Job>& jobs);

// The address of a function the library exports; exits when it has none.
void* exportedSymbol(void* library, const std::string& name);

// The main of a driver that counts one shared library: LIBRARY [options of
// runJobs]. Opens the library into *library before building the job list
// (whose set-ups look its functions up there), then counts it and the
// runtime.
int runLibraryJobs(int argc, char** argv, void** library, std::vector<Job> (*jobs)());

}  // namespace folvex::armcount
