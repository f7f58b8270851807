// The ordered writer's two ways of writing: the calling thread's, each
// buffer written where it is handed over, and the turns, whose protocol is
// the one stated at WriteTurns.
#include "report/ordered_writer.h"

#include <chrono>
#include <cstdlib>

namespace fsm {
namespace {

// Buffers start on a page of their own.
constexpr std::size_t PageSize = 4096;

// Storage for a buffer of `bytes` and the spare bytes past them, and for its
// start on a page of its own; nullptr when it cannot be had.
void* AllocateBuffer(std::size_t bytes, std::size_t spare) { return std::malloc(bytes + spare + PageSize); }

// Where the buffer starts in its allocation; nullptr for none.
unsigned char* PageStart(void* storage) {
  if (storage == nullptr) return nullptr;
  const auto start = (reinterpret_cast<std::uintptr_t>(storage) + PageSize - 1) / PageSize * PageSize;
  return reinterpret_cast<unsigned char*>(start);
}

}  // namespace

OrderedWriter NewWriter(ReportFile file, std::size_t capacity, std::size_t spare) {
  void* storage = AllocateBuffer(capacity, spare);
  return OrderedWriter{.file = OpenReportFile(file, capacity),
                       .capacity = capacity,
                       .spare = spare,
                       .storage = storage,
                       .filling = PageStart(storage)};
}

void EndWriter(OrderedWriter& w) {
  std::free(w.storage);
  w.storage = nullptr;
  w.filling = nullptr;
  for (void*& storage : w.turns.storage) {
    std::free(storage);
    storage = nullptr;
  }
}

Refusal HandOver(OrderedWriter& w, std::size_t n, const void* site) {
  return Refusal{WriteToFile(w.file, w.filling, n), site};
}

Refusal WriteThrough(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site) {
  return Refusal{WriteToFile(w.file, bytes, n), site};
}

void Drain(OrderedWriter& w) { TrimRoom(w.file); }

std::size_t TurnThreads(WriterThread choice, int usable_processors, bool build_has_threads) {
  if (choice == WriterThread::Never || !build_has_threads) return 1;
  const std::size_t usable = usable_processors > 1 ? static_cast<std::size_t>(usable_processors) : 1;
  const std::size_t threads = usable < MostTurnThreads ? usable : MostTurnThreads;
  if (choice == WriterThread::WhereOneCanBeHad) return threads > 2 ? threads : 2;
  return threads;
}

std::size_t TurnThreads(const OrderedWriter& w) {
  return TurnThreads(w.file.file.writer_thread, platform::UsableProcessors(), platform::BuildHasThreads());
}

std::size_t TurnBytes(const OrderedWriter& w) {
  const std::size_t at_least = (ShortestTurn + w.capacity - 1) / w.capacity;
  return w.capacity * (at_least > TurnBuffers ? at_least : TurnBuffers);
}

bool BeginTurns(OrderedWriter& w, std::size_t threads) {
  if (threads > MostTurnThreads) return false;
  WriteTurns& t = w.turns;
  t.bytes = TurnBytes(w);
  for (std::size_t k = 0; k < threads; ++k) {
    if (t.storage[k] == nullptr) {
      t.storage[k] = AllocateBuffer(t.bytes, w.spare);
      t.buffer[k] = PageStart(t.storage[k]);
    }
    if (t.storage[k] == nullptr) return false;
  }
  t.next.store(0, std::memory_order_relaxed);
  t.sleepers.store(0, std::memory_order_relaxed);
  t.refused.store(false, std::memory_order_relaxed);
  t.passed_at.store(0, std::memory_order_relaxed);
  t.slow_passes.store(0, std::memory_order_relaxed);
  t.refusal = Refusal{};
  return true;
}

namespace {

// How long the thread whose turn is next spins before it sleeps: longer
// than the write before it takes (a turn's 512 KiB take about 0.3 ms on
// tmpfs, 0.1 ms on a disk), so that the next write starts at once, and not
// a sleeper's wake-up later, which on a virtual machine takes about as long
// as a write on a disk. Only that one thread spins; the others sleep until
// theirs is next, woken meanwhile.
constexpr auto LongestSpin = std::chrono::microseconds(1000);

// A turn taken up this many nanoseconds after it was passed, by a thread
// that was waiting for it, was taken up late: a spinner notices at once,
// and a sleeper is woken in well under a millisecond, unless it has to wait
// for a processor.
constexpr std::int64_t SlowPass = 2'000'000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Sleeps until the turn is at least `turn`.
void SleepUntil(WriteTurns& t, std::uint64_t turn) {
  std::unique_lock<std::mutex> held(t.lock);
  t.sleepers.fetch_add(1, std::memory_order_seq_cst);
  while (t.next.load(std::memory_order_seq_cst) < turn) t.passed.wait(held);
  t.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

// Nanoseconds on the steady clock.
std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the turn of buffer k: sleeps until it is the next, then spins
// for it, at most LongestSpin, then sleeps again.
void AwaitTurn(WriteTurns& t, std::uint64_t k, std::uint64_t now) {
  if (now + 1 < k) SleepUntil(t, k - 1);
  const auto until = std::chrono::steady_clock::now() + LongestSpin;
  for (unsigned spin = 1;; ++spin) {
    if (t.next.load(std::memory_order_acquire) == k) return;
    Pause();
    if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  SleepUntil(t, k);
}

void WaitForTurn(WriteTurns& t, std::uint64_t k) {
  const std::uint64_t now = t.next.load(std::memory_order_acquire);
  if (now == k) return;
  AwaitTurn(t, k, now);
  // A turn passed to a thread that was waiting for it, and taken up late:
  // the threads do not all run (the processors are busy with other work).
  if (Now() - t.passed_at.load(std::memory_order_relaxed) > SlowPass) {
    t.slow_passes.fetch_add(1, std::memory_order_relaxed);
  }
}

void PassTurn(WriteTurns& t, std::uint64_t k) {
  t.passed_at.store(Now(), std::memory_order_relaxed);
  t.next.store(k + 1, std::memory_order_seq_cst);
  if (t.sleepers.load(std::memory_order_seq_cst) > 0) {
    { std::lock_guard<std::mutex> held(t.lock); }
    t.passed.notify_all();
  }
}

}  // namespace

bool WriteInTurn(OrderedWriter& w, std::uint64_t k, const unsigned char* bytes, const void* site) {
  WriteTurns& t = w.turns;
  WaitForTurn(t, k);
  bool written = false;
  if (!t.refused.load(std::memory_order_relaxed)) {
    if (const int error = WriteToFile(w.file, bytes, t.bytes); error != 0) {
      t.refusal = Refusal{error, site};
      t.refused.store(true, std::memory_order_relaxed);
    } else {
      written = true;
    }
  }
  PassTurn(t, k);
  return written;
}

}  // namespace fsm
