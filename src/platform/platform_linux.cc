// The platform layer's process services on Linux with an ELF image: the
// executable's name from /proc/self/exe, and the image's start from the ELF
// header that the linker places at the start of the first loaded segment.
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/platform.h"

extern "C" const char __ehdr_start;  // the ELF header: the first byte of the image

namespace platform {

std::string ExecutableName() {
  char path[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
  if (n <= 0) return "fsm-explain";
  std::string full(path, static_cast<std::size_t>(n));
  std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start); }

}  // namespace platform
