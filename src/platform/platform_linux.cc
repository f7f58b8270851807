// The platform layer's process services on Linux with an ELF image: the
// executable's name from /proc/self/exe, and the image's start from the ELF
// header that the linker places at the start of the first loaded segment;
// the room preallocated ahead on the disk, with fallocate; and the
// processors the process may use, from its affinity mask and its cgroup's
// quota.
#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

namespace platform {
namespace {

// Reads a small file whole into text as a C string; false when it cannot be
// read or does not fit.
bool ReadSmallFile(const char* path, char* text, std::size_t room) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  std::size_t length = 0;
  for (;;) {
    const ssize_t got = ::read(fd, text + length, room - 1 - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += static_cast<std::size_t>(got);
    if (length == room - 1) break;
  }
  ::close(fd);
  text[length] = '\0';
  return length > 0 && length < room - 1;
}

// True when the comma-separated list holds the word.
bool ListHolds(const char* list, std::size_t length, const char* word) {
  const std::size_t n = std::strlen(word);
  for (std::size_t at = 0; at < length;) {
    std::size_t end = at;
    while (end < length && list[end] != ',') ++end;
    if (end - at == n && std::memcmp(list + at, word, n) == 0) return true;
    at = end + 1;
  }
  return false;
}

// The quota that one cgroup directory sets, in thousandths of a processor; 0 for none.
int QuotaOf(const char* dir, bool v2) {
  char path[2 * PATH_MAX + 32];
  char text[64];
  long long quota = 0;
  long long period = 0;
  if (v2) {
    // "max 100000", or "20000 100000" for a fifth of a processor.
    std::snprintf(path, sizeof path, "%s/cpu.max", dir);
    if (!ReadSmallFile(path, text, sizeof text) || std::sscanf(text, "%lld %lld", &quota, &period) != 2) return 0;
  } else {
    std::snprintf(path, sizeof path, "%s/cpu.cfs_quota_us", dir);
    if (!ReadSmallFile(path, text, sizeof text) || std::sscanf(text, "%lld", &quota) != 1) return 0;
    std::snprintf(path, sizeof path, "%s/cpu.cfs_period_us", dir);
    if (!ReadSmallFile(path, text, sizeof text) || std::sscanf(text, "%lld", &period) != 1) return 0;
  }
  if (quota <= 0 || period <= 0) return 0;
  const long long millis = quota * 1000 / period;
  return millis < 1 ? 1 : millis > INT_MAX ? INT_MAX : static_cast<int>(millis);
}

// The process's cgroup path in the hierarchy that holds the cpu controller
// (v1), or in the unified one (v2), from /proc/self/cgroup; false for none.
bool CgroupPath(const char* cgroups, bool v2, char* path, std::size_t room) {
  for (const char* line = cgroups; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const char* first = static_cast<const char*>(std::memchr(line, ':', static_cast<std::size_t>(end - line)));
    const char* second = first ? static_cast<const char*>(std::memchr(first + 1, ':', static_cast<std::size_t>(end - first - 1))) : nullptr;
    if (second != nullptr) {
      const std::size_t controllers = static_cast<std::size_t>(second - first - 1);
      const bool wanted = v2 ? controllers == 0 && first - line == 1 && line[0] == '0'
                             : ListHolds(first + 1, controllers, "cpu");
      const std::size_t length = static_cast<std::size_t>(end - second - 1);
      if (wanted && length < room) {
        std::memcpy(path, second + 1, length);
        path[length] = '\0';
        return true;
      }
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return false;
}

// The mount of the hierarchy (cgroup2, or cgroup with the cpu controller)
// from /proc/self/mountinfo: where it is mounted and which of its
// directories is mounted there; false for none.
bool CgroupMount(const char* mounts, bool v2, char* point, char* root, std::size_t room) {
  for (const char* line = mounts; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    // Fields: id, parent, device, root, mount point, options, optional
    // fields, "-", file system type, source, super options.
    const char* field[5];
    const char* at = line;
    int n = 0;
    for (; n < 5 && at < end; ++n) {
      field[n] = at;
      while (at < end && *at != ' ') ++at;
      ++at;
    }
    const char* dash = n == 5 ? std::strstr(at, " - ") : nullptr;
    if (dash != nullptr && dash < end) {
      const char* type = dash + 3;
      const char* type_end = type;
      while (type_end < end && *type_end != ' ') ++type_end;
      const char* source_end = type_end + 1;
      while (source_end < end && *source_end != ' ') ++source_end;
      const char* options = source_end + 1;
      const std::string_view kind(type, static_cast<std::size_t>(type_end - type));
      const bool wanted = v2 ? kind == "cgroup2"
                             : kind == "cgroup" && options < end &&
                                   ListHolds(options, static_cast<std::size_t>(end - options), "cpu");
      const std::size_t root_length = static_cast<std::size_t>(field[4] - field[3] - 1);
      const char* point_end = field[4];
      while (point_end < end && *point_end != ' ') ++point_end;
      const std::size_t length = static_cast<std::size_t>(point_end - field[4]);
      if (wanted && root_length < room && length < room) {
        std::memcpy(root, field[3], root_length);
        root[root_length] = '\0';
        std::memcpy(point, field[4], length);
        point[length] = '\0';
        return true;
      }
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return false;
}

// The smallest quota of the process's cgroup and those above it, in one
// hierarchy; 0 for none.
int HierarchyQuota(const char* cgroups, const char* mounts, bool v2) {
  char path[PATH_MAX];
  char point[PATH_MAX];
  char root[PATH_MAX];
  if (!CgroupPath(cgroups, v2, path, sizeof path) || !CgroupMount(mounts, v2, point, root, sizeof point)) return 0;
  // The path as seen below the mount: less the mounted directory, where it starts with it.
  const std::size_t root_length = std::strcmp(root, "/") == 0 ? 0 : std::strlen(root);
  const char* below = std::strncmp(path, root, root_length) == 0 ? path + root_length : path;
  char dir[2 * PATH_MAX];
  const int length = std::snprintf(dir, sizeof dir, "%s%s", point, below);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof dir) return 0;
  const std::size_t top = std::strlen(point);
  int least = 0;
  for (std::size_t end = static_cast<std::size_t>(length);;) {
    while (end > top && dir[end - 1] == '/') --end;
    dir[end] = '\0';
    const int quota = QuotaOf(dir, v2);
    if (quota > 0 && (least == 0 || quota < least)) least = quota;
    if (end <= top) break;
    while (end > top && dir[end - 1] != '/') --end;
  }
  return least;
}

}  // namespace

std::int64_t ThreadWaitingTime() {
  // The thread's time on a processor, its time waiting for one, and its
  // time slices, in nanoseconds.
  char text[96];
  long long ran = 0;
  long long waited = 0;
  if (!ReadSmallFile("/proc/thread-self/schedstat", text, sizeof text) ||
      std::sscanf(text, "%lld %lld", &ran, &waited) != 2)
    return -1;
  return waited;
}

int ProcessorQuota() {
  static char cgroups[4096];
  static char mounts[65536];
  if (!ReadSmallFile("/proc/self/cgroup", cgroups, sizeof cgroups) ||
      !ReadSmallFile("/proc/self/mountinfo", mounts, sizeof mounts))
    return 0;
  const int v1 = HierarchyQuota(cgroups, mounts, false);
  const int v2 = HierarchyQuota(cgroups, mounts, true);
  return v1 == 0 ? v2 : v2 == 0 || v1 < v2 ? v1 : v2;
}

}  // namespace platform
