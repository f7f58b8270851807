// The platform layer on POSIX systems: files, errors and standard error.
// What names the running program and its image stands in a file of its own
// per system (platform_linux.cc).
//
// Error codes are errno values, handed on as they are: which of them have a
// message of their own is the failure's business (base/failure.h). POSIX has
// no share modes: the advisory "others may read, nobody may write" cannot be
// enforced here and is not attempted, but for the one case that would
// destroy data, output.txt being input.txt under another name.
#include "platform/platform_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/platform.h"

namespace platform {
namespace {

// False when standard error was closed at start and the null device could
// not take its place: a file of the run may then hold its number, and
// nothing is written to it.
bool standard_error_ours = true;

}  // namespace

void PrepareProcess() {
  // An ignored signal stays ignored in every thread: the write that would
  // have raised it returns EPIPE or EFBIG instead.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  // Descriptors are handed out lowest first, and 0..fd-1 are open by now: the
  // null device takes the closed number itself.
  for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_device;
    do {
      null_device = ::open("/dev/null", O_RDWR);
    } while (null_device < 0 && errno == EINTR);
    if (null_device < 0 && fd == STDERR_FILENO) standard_error_ours = false;
  }
}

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

namespace {

// Empties a regular file unless it is the one reading is open on; 0, or the
// code of the refusal. Other kinds of file (a FIFO, a device) hold no bytes
// to lose and are written as they are.
int EmptyUnlessInput(int fd, FileHandle reading) {
  struct stat output;
  if (::fstat(fd, &output) != 0) return errno;
  if (!S_ISREG(output.st_mode)) return 0;
  struct stat input;
  if (reading != NoFile && ::fstat(static_cast<int>(reading), &input) == 0 && input.st_dev == output.st_dev &&
      input.st_ino == output.st_ino)
    return EBUSY;
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

FileHandle CreateForWriting(const char* name, FileHandle reading, int* error) {
  // Opened without truncation: a link to input.txt must keep its bytes.
  int fd;
  do {
    fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = errno;
    return NoFile;
  }
  if (int refused = EmptyUnlessInput(fd, reading); refused != 0) {
    ::close(fd);
    *error = refused;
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

bool IsOutOfRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

std::int64_t BlockSize(FileHandle file) {
  struct stat info;
  return ::fstat(static_cast<int>(file), &info) == 0 && info.st_blksize > 0 ? std::int64_t{info.st_blksize} : 4096;
}

namespace {

// Cutting a file to the size it has frees the blocks preallocated past its
// end. Both calls are safe in a signal handler.
void Trim(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
  }
}

// The file that holds preallocated room past its end, or -1. Lock-free, so
// that a signal handler in any thread may read it.
std::atomic<int> holding_room{-1};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The ending signal's handler, installed with SA_RESETHAND: the room goes
// back, then the signal, raised again with its default action now in place,
// ends the process once the handler returns. A write in another thread may
// be under way, or about to start, meanwhile: the file's number is first
// turned to the null device, so that no later write reaches the file, and
// only then is the file cut to its size. A write already inside the system
// either ends before the cut, or is cut with it where it has got to, or
// starts after the cut exactly at the file's end: output.txt is a prefix
// of the report whichever comes first. Every call here is safe in a signal
// handler.
void GiveBackAndEnd(int signal) {
  if (const int fd = holding_room.load(std::memory_order_relaxed); fd >= 0) {
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (kept >= 0 && null_device >= 0 && ::dup2(null_device, fd) >= 0) {
      Trim(kept);
    } else {
      Trim(fd);
    }
  }
  ::raise(signal);
}

// Installs the handler for each ending signal that the process does not
// ignore (nohup's SIGHUP stays ignored), once.
void HandleEndingSignals() {
  // Room is made only within a write, and the report's writes are made one
  // at a time, by whichever thread holds the turn: never two at once here.
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : EndingSignals) {
    struct sigaction now;
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction handler = {};
    handler.sa_handler = GiveBackAndEnd;
    handler.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigemptyset(&handler.sa_mask);
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace

void HoldsPreallocation(FileHandle file) {
  HandleEndingSignals();
  // Relaxed: the handler needs the number alone, which is all it reads.
  holding_room.store(static_cast<int>(file), std::memory_order_relaxed);
}

void TrimPreallocation(FileHandle file) {
  holding_room.store(-1, std::memory_order_relaxed);
  Trim(static_cast<int>(file));
}

bool Close(FileHandle file, int* error) {
  // After an interrupted close the descriptor is gone on Linux: never retry.
  if (::close(static_cast<int>(file)) == 0 || errno == EINTR) return true;
  *error = errno;
  return false;
}

ErrorCodes SystemErrorCodes() { return ErrorCodes::Posix; }

int NoProgressError() { return EIO; }

void WriteStandardError(const char* bytes, std::size_t n) {
  if (!standard_error_ours) return;
  while (n > 0) {
    ssize_t put = ::write(STDERR_FILENO, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to say anything
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
}

void ToConsoleCodePage(char*, std::size_t) {}

}  // namespace platform
