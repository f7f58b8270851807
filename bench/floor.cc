// The floor of the trace's benchmark: what writing a report's bytes costs
// with nothing computed. Writes SIZE bytes to FILE, created afresh, from
// three buffers of 256 KiB that the writing thread filled itself and so
// holds in its cache, each write a whole buffer at an offset that is a
// multiple of it (the last one the rest). With --reserve the room is
// reserved ahead as the program reserves it on a disk: nothing for the
// first four buffers, then 32 MiB steps ahead of the writes, kept off the
// file's size, the rest cut off at the end.
//
// With --turns, two threads write in turns as the program's do: each
// fills a buffer of its own, one chunk of 458,752 bytes at a time (a
// memset, which leaves the bytes in its processor's cache as formatting
// does), waits for its turn (a spin of at most 1 ms, then a sleep, the
// turn passed under a lock as the program passes it) and writes it;
// nothing else is computed. It is the floor of writing the
// report from two processors.
//
//     floor [--reserve] [--turns] FILE SIZE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr long long Buffer = 1 << 18;
constexpr long long Step = 32ll << 20;
constexpr long long Unreserved = 4 * Buffer;

alignas(4096) unsigned char buffers[3][Buffer];

// The turns' chunk, and each thread's buffer for it.
constexpr long long Chunk = 458752;
alignas(4096) unsigned char chunks[2][Chunk];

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

// The file's writes, one after the other, with the room reserved ahead
// as the program reserves it when `reserving`.
struct Writes {
  int fd;
  bool reserving;
  long long written = 0;
  long long reserved = 0;

  bool Write(const unsigned char* bytes, long long n) {
    const long long end = written + n;
    if (reserving && n >= Buffer && end > reserved && end > Unreserved) {
      const long long until = (end + Step - 1) / Step * Step;
      if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, reserved, until - reserved) == 0)
        reserved = until;
      else
        reserving = false;
    }
    if (!WriteAll(fd, bytes, n)) return false;
    written = end;
    return true;
  }
};

// The turns: turn k is chunk k's, passed under the lock, a sleeper woken
// on its own turn's condition, as the program passes them.
struct Turns {
  std::atomic<long long> next{0};
  std::mutex lock;
  std::condition_variable passed[2];
  bool failed = false;
};

// Thread t's part of the turns: chunks t, t + 2, ...
void TakeTurns(Writes& w, Turns& turns, long long size, int t) {
  for (long long k = t; k * Chunk < size; k += 2) {
    const long long n = size - k * Chunk < Chunk ? size - k * Chunk : Chunk;
    std::memset(chunks[t], 'a' + static_cast<int>(k % 3), static_cast<size_t>(n));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (turns.next.load(std::memory_order_acquire) != k && std::chrono::steady_clock::now() < until)
      __builtin_ia32_pause();
    {
      std::unique_lock<std::mutex> held(turns.lock);
      while (turns.next.load(std::memory_order_relaxed) != k) turns.passed[t].wait(held);
    }
    if (!turns.failed && !w.Write(chunks[t], n)) turns.failed = true;
    {
      std::lock_guard<std::mutex> held(turns.lock);
      turns.next.store(k + 1, std::memory_order_release);
    }
    turns.passed[1 - t].notify_one();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool reserve = false;
  bool turns = false;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--reserve") == 0)
      reserve = true;
    else if (std::strcmp(argv[arg], "--turns") == 0)
      turns = true;
    else
      break;
  }
  if (argc - arg != 2) {
    std::fprintf(stderr, "usage: floor [--reserve] [--turns] FILE SIZE\n");
    return 2;
  }
  const long long size = std::atoll(argv[arg + 1]);
  const int fd = ::open(argv[arg], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[arg]);
    return 1;
  }
  Writes w{fd, reserve};
  if (turns) {
    Turns turns;
    std::thread other(TakeTurns, std::ref(w), std::ref(turns), size, 1);
    TakeTurns(w, turns, size, 0);
    other.join();
    if (turns.failed) {
      std::perror("write");
      return 1;
    }
  } else {
    for (int k = 0; k < 3; ++k) std::memset(buffers[k], 'a' + k, Buffer);
    for (int k = 0; w.written < size; k = (k + 1) % 3) {
      const long long n = size - w.written < Buffer ? size - w.written : Buffer;
      if (!w.Write(buffers[k], n)) {
        std::perror("write");
        return 1;
      }
    }
  }
  if (w.reserved > w.written && ::ftruncate(fd, w.written) != 0) {
    std::perror("ftruncate");
    return 1;
  }
  if (::close(fd) != 0) {
    std::perror("close");
    return 1;
  }
  return 0;
}
