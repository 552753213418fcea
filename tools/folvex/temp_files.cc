/*
 * Writes an output file under a temporary name and renames it to its target at the end. A TempFile
 * is used in the order construct, write, commit; without a successful commit the destructor
 * deletes the temporary file. The path is also kept in gActiveTemp, shared with the signal
 * handler, so only one TempFile may be in use at a time.
 */
#include "temp_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "tool_error.h"

namespace folvex::tool {
namespace {

// The one temporary file being written (the tool writes one at a time), kept
// as plain characters so the signal handler can unlink it.
char gActiveTemp[PATH_MAX];

// A path too long for the buffer is left to the destructor alone.
void setActive(const std::string& path) {
  if (path.size() < sizeof gActiveTemp) {
    std::memcpy(gActiveTemp, path.c_str(), path.size() + 1);
  } else {
    gActiveTemp[0] = '\0';
  }
}

// Restoring the default action and raising the signal again ends the process by that signal, so
// its parent sees the real cause.
extern "C" void onInterrupt(int signal) {
  if (gActiveTemp[0] != '\0') ::unlink(gActiveTemp);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

std::string writeError(const std::string& target, int error) {
  return target + ": cannot write (" + std::strerror(error) + ")";
}

}  // namespace

TempFile::TempFile(const std::string& target) : target_(target) {
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) throw ToolError(target + ": output name is a directory");
  // The nine extra characters are the leading dot, ".XXXXXX" and the terminating zero; mkstemp
  // fills in the X's in place.
  std::vector<char> pattern(dir.size() + name.size() + 9);
  const std::string text = dir + "." + name + ".XXXXXX";
  std::memcpy(pattern.data(), text.c_str(), text.size() + 1);
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) throw ToolError(writeError(target, errno));
  tempPath_ = pattern.data();
  setActive(tempPath_);
  // mkstemp makes the file private; the result should have the permissions
  // of any other new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

TempFile::~TempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(tempPath_.c_str());
  gActiveTemp[0] = '\0';
}

void TempFile::write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // A call may take only part of the data, so the loop goes on with the rest.
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(writeError(target_, errno));
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void TempFile::commit() {
  const int fd = fd_;
  // Cleared before the close so that the destructor cannot close the descriptor a second time.
  fd_ = -1;
  // Closing before the rename lets an error reported only at close keep the old target in place.
  if (::close(fd) != 0) throw ToolError(writeError(target_, errno));
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) throw ToolError(writeError(target_, errno));
  committed_ = true;
}

void installInterruptCleanup() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, onInterrupt);
}

}  // namespace folvex::tool
