// The platform layer on POSIX systems: files, errors and standard error.
// What names the running program and its image stands in a file of its own
// per system (platform_linux.cc).
//
// Error codes are errno values, grouped into the four named messages as the
// report's readers know them from the program's other platform: a missing
// file, a bad name, too many open files, access denied; the rest show their
// number. POSIX has no share modes: the advisory "others may read, nobody may
// write" cannot be enforced here and is not attempted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

FileHandle OpenForReading(const char* name, int* error) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return NoFile;
  }
  // Reading a directory is refused when it is opened, not at its first read.
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    return NoFile;
  }
  return fd;
}

FileHandle CreateForWriting(const char* name, int* error) {
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return NoFile;
  }
  return fd;
}

std::int64_t FileSize(FileHandle file) {
  struct stat info;
  if (::fstat(static_cast<int>(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}

std::int64_t ReadSome(FileHandle file, void* buffer, std::size_t n, int* error) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(file), buffer, n);
    if (got >= 0) return got;
    if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

std::int64_t WriteSome(FileHandle file, const void* bytes, std::size_t n, int* error) {
  ssize_t put = ::write(static_cast<int>(file), bytes, n);
  if (put < 0) *error = errno;
  return put;
}

bool IsInterrupted(int error) { return error == EINTR; }

// Cutting a file to the size it has frees the blocks reserved past its end.
void ReleaseSpace(FileHandle file) {
  struct stat info;
  if (::fstat(static_cast<int>(file), &info) != 0 || !S_ISREG(info.st_mode)) return;
  while (::ftruncate(static_cast<int>(file), info.st_size) != 0 && errno == EINTR) {
  }
}

bool Close(FileHandle file, int* error) {
  // After an interrupted close the descriptor is gone on Linux: never retry.
  if (::close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
  *error = errno;
  return false;
}

std::string FileErrorMessage(int error) {
  switch (error) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(error);
  }
}

int NoProgressError() { return EIO; }

void WriteStandardError(const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(STDERR_FILENO, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to say anything
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
}

std::string ToConsoleCodePage(const std::string& text) { return text; }

}  // namespace platform
