// The platform layer's process services on Linux with an ELF image: the
// executable's name from /proc/self/exe, and the image's start from the ELF
// header that the linker places at the start of the first loaded segment;
// and the room preallocated ahead on the disk, with fallocate.
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_posix.h"

extern "C" const char __ehdr_start;  // the ELF header: the first byte of the image

namespace platform {

std::size_t ExecutableName(char* name, std::size_t capacity) {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  const char* start = "fsm-explain";
  std::size_t length = std::strlen(start);
  if (n > 0 && static_cast<std::size_t>(n) < sizeof path) {  // else cut short: its last part is no name
    const char* end = path + n;
    start = path;
    for (const char* p = path; p < end; ++p)
      if (*p == '/') start = p + 1;
    length = static_cast<std::size_t>(end - start);
  }
  if (length > capacity) length = capacity;
  std::memcpy(name, start, length);
  return length;
}

std::uintptr_t ImageBase() { return reinterpret_cast<std::uintptr_t>(&__ehdr_start); }

bool HeldInMemory(FileHandle file) {
  struct statfs where;
  return ::fstatfs(static_cast<int>(file), &where) == 0 && (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC);
}

Preallocation Preallocate(FileHandle file, std::int64_t offset, std::int64_t length) {
  const int fd = static_cast<int>(file);
  // tmpfs and ramfs would take the room from memory at once.
  if (HeldInMemory(file)) return Preallocation::Unsupported;
  int done;
  do {
    done = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
  } while (done != 0 && errno == EINTR);
  if (done == 0) {
    HoldsPreallocation(file);
    return Preallocation::Made;
  }
  return errno == ENOSPC || errno == EDQUOT ? Preallocation::NoSpace : Preallocation::Unsupported;
}

int UsableProcessors() {
  cpu_set_t usable;
  if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
  const int count = CPU_COUNT(&usable);
  return count > 0 ? count : 1;
}

}  // namespace platform
