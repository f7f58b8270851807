// The floor of the trace's benchmark: what writing a report's bytes costs
// with nothing computed. Writes SIZE bytes to FILE, created afresh, from
// three buffers of 256 KiB that the writing thread filled itself and so
// holds in its cache, each write a whole buffer at an offset that is a
// multiple of it (the last one the rest). With --reserve the room is
// reserved ahead as the program reserves it on a disk: nothing for the
// first four buffers, then 32 MiB steps ahead of the writes, kept off the
// file's size, the rest cut off at the end.
//
//     floor [--reserve] FILE SIZE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long long Buffer = 1 << 18;
constexpr long long Step = 32ll << 20;
constexpr long long Unreserved = 4 * Buffer;

alignas(4096) unsigned char buffers[3][Buffer];

bool WriteAll(int fd, const unsigned char* bytes, long long n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, bytes, static_cast<size_t>(n));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    n -= put;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool reserve = false;
  int arg = 1;
  if (arg < argc && std::strcmp(argv[arg], "--reserve") == 0) {
    reserve = true;
    ++arg;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: floor [--reserve] FILE SIZE\n");
    return 2;
  }
  const long long size = std::atoll(argv[arg + 1]);
  const int fd = ::open(argv[arg], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[arg]);
    return 1;
  }
  for (int k = 0; k < 3; ++k) std::memset(buffers[k], 'a' + k, Buffer);
  long long written = 0;
  long long reserved = 0;
  bool reserving = reserve;
  for (int k = 0; written < size; k = (k + 1) % 3) {
    const long long n = size - written < Buffer ? size - written : Buffer;
    const long long end = written + n;
    if (reserving && n == Buffer && end > reserved && end > Unreserved) {
      const long long until = (end + Step - 1) / Step * Step;
      if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, reserved, until - reserved) == 0)
        reserved = until;
      else
        reserving = false;
    }
    if (!WriteAll(fd, buffers[k], n)) {
      std::perror("write");
      return 1;
    }
    written = end;
  }
  if (reserved > written && ::ftruncate(fd, written) != 0) {
    std::perror("ftruncate");
    return 1;
  }
  if (::close(fd) != 0) {
    std::perror("close");
    return 1;
  }
  return 0;
}
