// The ordered writer's two ways of writing: the calling thread's, each
// buffer written where it is handed over, and the turns, whose protocol is
// the one stated at WriteTurns.
#include "report/ordered_writer.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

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

// Nanoseconds on the steady clock.
std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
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

Refusal WriteOut(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site) {
  return Refusal{WriteToFile(w.file, bytes, n), site};
}

void GiveBackRoom(OrderedWriter& w) { TrimRoom(w.file); }

std::size_t TurnThreads(const TurnFacts& facts) {
  if (!facts.build_has_threads || facts.chunks < FewestTurnChunks) return 1;
  if (facts.asked != ThreadsThatPay) return facts.asked < MostTurnThreads ? facts.asked : MostTurnThreads;
  if (facts.chunks < FewestPayingChunks) return 1;
  std::size_t threads = facts.usable_processors > 1 ? static_cast<std::size_t>(facts.usable_processors) : 1;
  if (facts.quota_millis > 0) {
    const auto whole = static_cast<std::size_t>(facts.quota_millis / 1000);
    if (whole < threads) threads = whole > 1 ? whole : 1;
  }
  return threads < MostPayingThreads ? threads : MostPayingThreads;
}

std::size_t TurnThreads(const OrderedWriter& w, std::int64_t chunks) {
  const ReportFile& file = w.file.file;
  TurnFacts facts{.asked = file.threads,
                  .build_has_threads = platform::BuildHasThreads(),
                  .usable_processors = 1,
                  .quota_millis = 0,
                  .chunks = chunks};
  // The system is asked only for a trace long enough, and only as much as
  // the choice needs.
  if (facts.build_has_threads && chunks >= FewestPayingChunks && file.threads == ThreadsThatPay) {
    facts.usable_processors = platform::UsableProcessors();
    if (facts.usable_processors > 1) facts.quota_millis = platform::ProcessorQuota();
  }
  return TurnThreads(facts);
}

bool BeginTurns(OrderedWriter& w, std::size_t threads, std::size_t room, std::int64_t (*clock)()) {
  if (threads > MostTurnThreads) return false;
  WriteTurns& t = w.turns;
  for (std::size_t k = 0; k < threads; ++k) {
    if (t.storage[k] != nullptr && t.room < room) {
      std::free(t.storage[k]);
      t.storage[k] = nullptr;
    }
    if (t.storage[k] == nullptr) {
      t.storage[k] = AllocateBuffer(TurnLead + room, w.spare);
      t.buffer[k] = t.storage[k] != nullptr ? PageStart(t.storage[k]) + TurnLead : nullptr;
    }
    if (t.storage[k] == nullptr) return false;
  }
  t.room = room;
  t.next.store(0, std::memory_order_relaxed);
  t.refused.store(false, std::memory_order_relaxed);
  t.crowded.store(false, std::memory_order_relaxed);
  t.refusal = Refusal{};
  t.written = 0;
  t.bytes = 0;
  t.align = w.capacity < PageSize ? w.capacity : PageSize;
  t.carried = 0;
  t.late = 0;
  t.clock = clock != nullptr ? clock : SteadyNow;
  t.passed_at = t.clock();
  return true;
}

namespace {

// How long a thread that waits for its turn spins before it sleeps: longer
// than the writes before it take (half a megabyte takes about 0.3 ms on
// tmpfs, 0.1 ms on a disk, and a thread waits for those of the others at
// most), so that its write starts at once, and not a sleeper's wake-up
// later, which on a virtual machine takes about as long as a write on a
// disk and costs the system more than the spin costs the thread.
constexpr auto LongestSpin = std::chrono::microseconds(1000);

// The slot whose sleepers turn k wakes.
std::condition_variable& SlotOf(WriteTurns& t, std::uint64_t k) { return t.passed[k % MostTurnThreads]; }

// Sleeps, on the slot of turn k, until it is the turn.
void SleepUntil(WriteTurns& t, std::uint64_t k) {
  std::unique_lock<std::mutex> held(t.lock);
  while (t.next.load(std::memory_order_relaxed) < k) SlotOf(t, k).wait(held);
}

// Waits for turn k: spins for it, at most LongestSpin, then sleeps.
void WaitForTurn(WriteTurns& t, std::uint64_t k) {
  if (t.next.load(std::memory_order_acquire) == k) return;
  const auto until = std::chrono::steady_clock::now() + LongestSpin;
  for (unsigned spin = 1;; ++spin) {
    if (t.next.load(std::memory_order_acquire) == k) return;
    platform::SpinPause();
    if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  SleepUntil(t, k);
}

// Passes the turn after k, and wakes the thread of turn k + 1 if it sleeps.
void PassTurn(WriteTurns& t, std::uint64_t k) {
  t.passed_at = t.clock();
  {
    std::lock_guard<std::mutex> held(t.lock);
    t.next.store(k + 1, std::memory_order_release);
  }
  SlotOf(t, k + 1).notify_one();
}

}  // namespace

bool WriteInTurn(OrderedWriter& w, std::uint64_t k, unsigned char* bytes, std::size_t n, const void* site) {
  WriteTurns& t = w.turns;
  // A turn taken up late, whether its thread waited for it or it waited for
  // its thread: the threads do not all run (the processors are busy with
  // other work), since a thread takes up a turn it waits for at once, and
  // fills a chunk in a small part of LateTurn.
  WaitForTurn(t, k);
  if (t.clock() - t.passed_at > LateTurn) {
    ++t.late;
    if (TurnsCrowded(t.late, t.written + 1)) t.crowded.store(true, std::memory_order_relaxed);
  }
  t.bytes += static_cast<std::int64_t>(n);
  bool written = false;
  if (t.refusal.error == 0) {
    // The bytes carried from the turn before go first, then whole pages go
    // out and the rest is carried on.
    unsigned char* const from = bytes - t.carried;
    std::memcpy(from, t.carry, t.carried);
    const std::size_t all = t.carried + n;
    const std::size_t whole = all - all % t.align;
    t.carried = all - whole;
    std::memcpy(t.carry, from + whole, t.carried);
    if (const int error = WriteToFile(w.file, from, whole); error != 0) {
      t.refusal = Refusal{error, site};
      t.refused.store(true, std::memory_order_relaxed);
    } else {
      written = true;
    }
  }
  ++t.written;
  PassTurn(t, k);
  return written;
}

void NoteTurnThreadWaiting(OrderedWriter& w, std::int64_t waited, std::int64_t elapsed) {
  if (ThreadStarved(waited, elapsed)) w.turns.crowded.store(true, std::memory_order_relaxed);
}

Refusal EndTurns(OrderedWriter& w, unsigned char* to) {
  WriteTurns& t = w.turns;
  std::memcpy(to, t.carry, t.carried);
  return t.refusal;
}

}  // namespace fsm
