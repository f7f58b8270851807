// The ordered writer's ways of writing. Without a thread the calling
// thread writes each buffer where it hands it over, and goes on filling the
// same one. With one, full buffers wait in the ring for the writer thread
// while the calling thread fills the next slot; the protocol is the one
// stated at WriterRing, a mutex and two condition variables. Both ways make
// the same writes in the same calls, and the choice between them is made in
// WritesOnThread alone. In turns, each of a few threads writes the buffers
// it filled, one after the other; the protocol is the one stated at
// WriteTurns.
#include "report/ordered_writer.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace fsm {
namespace {

// Buffers start on a page of their own.
constexpr std::size_t PageSize = 4096;

// Where the buffers go: a thread of the report's own writes them, from the
// first whole buffer after the file's first buffers on (a smaller report
// never starts one), where the file's writer_thread lets one, one pays,
// and one can be had; else the calling thread, right after filling each.
bool WritesOnThread(OrderedWriter& w, std::size_t n);

// Storage for a buffer of the capacity and the spare bytes past it, and
// for its start on a page of its own; nullptr when it cannot be had.
void* AllocateBuffer(std::size_t capacity, std::size_t spare) { return std::malloc(capacity + spare + PageSize); }

// Where the buffer starts in its allocation; nullptr for none.
unsigned char* PageStart(void* storage) {
  if (storage == nullptr) return nullptr;
  const auto start = (reinterpret_cast<std::uintptr_t>(storage) + PageSize - 1) / PageSize * PageSize;
  return reinterpret_cast<unsigned char*>(start);
}

// Slot k's buffer, allocated once; false when it cannot be had.
bool AllocateSlot(OrderedWriter& w, std::size_t k) {
  if (w.storage[k] == nullptr) {
    w.storage[k] = AllocateBuffer(w.capacity, w.spare);
    w.slot[k] = PageStart(w.storage[k]);
  }
  return w.storage[k] != nullptr;
}

// The writer thread: writes the queued buffers in order until it is
// stopped. After a refusal it drops every buffer that follows.
void WriterThread(void* context) {
  OrderedWriter& w = *static_cast<OrderedWriter*>(context);
  WriterRing& r = w.ring;
  bool refused = false;
  std::uint64_t next = 0;
  for (;;) {
    std::uint64_t queued;
    {
      std::unique_lock<std::mutex> held(r.lock);
      r.queued_more.wait(held, [&] { return r.queued != next || r.stopping; });
      queued = r.queued;
    }
    if (queued == next) return;  // stopped, with nothing left to write
    for (; next < queued; ++next) {
      HandedBuffer& h = r.handed[next % Slots];
      if (!refused) {
        h.error = WriteToFile(w.file, h.bytes, h.n);
        refused = h.error != 0;
      }
      {
        std::lock_guard<std::mutex> held(r.lock);
        r.finished = next + 1;
      }
      r.finished_more.notify_one();
    }
  }
}

// Waits until the writer thread is done with count buffers, and takes the
// outcome of every buffer it is done with so far.
Refusal WaitFinished(OrderedWriter& w, std::uint64_t count) {
  WriterRing& r = w.ring;
  std::uint64_t finished;
  {
    std::unique_lock<std::mutex> held(r.lock);
    r.finished_more.wait(held, [&] { return r.finished >= count; });
    finished = r.finished;
  }
  Refusal refusal;
  for (; w.counts.learned < finished; ++w.counts.learned) {
    const HandedBuffer& h = r.handed[w.counts.learned % Slots];
    if (h.error != 0 && refusal.error == 0) refusal = Refusal{h.error, h.site};
  }
  return refusal;
}

// Starts the writer thread on a fresh ring; where none can be had, or no
// memory for the ring, the calling thread writes from now on.
void StartThread(OrderedWriter& w) {
  for (std::size_t k = 0; k < Slots; ++k) {
    if (!AllocateSlot(w, k)) {
      w.thread_refused = true;
      return;
    }
  }
  std::destroy_at(&w.ring);
  std::construct_at(&w.ring);
  w.counts = OrderedWriter::Counts{};
  w.thread = platform::StartThread(WriterThread, &w);
  if (w.thread == nullptr) w.thread_refused = true;
}

// Ends the writer thread once everything handed to it is written.
Refusal StopThread(OrderedWriter& w) {
  if (w.thread == nullptr) return {};
  const Refusal refusal = WaitFinished(w, w.counts.handed);
  {
    std::lock_guard<std::mutex> held(w.ring.lock);
    w.ring.stopping = true;
  }
  w.ring.queued_more.notify_one();
  platform::JoinThread(w.thread);
  w.thread = nullptr;
  return refusal;
}

bool WritesOnThread(OrderedWriter& w, std::size_t n) {
  if (w.thread != nullptr) return true;
  const ReportFile& file = w.file.file;
  if (w.thread_refused || file.writer_thread == WriterThread::Never || n < w.capacity || !PastFirstBuffers(w.file))
    return false;
  // Asked here, once, so that a short report never asks.
  if (file.writer_thread == WriterThread::WherePays && !WriterThreadPays(file.handle)) {
    w.thread_refused = true;
    return false;
  }
  StartThread(w);
  return w.thread != nullptr;
}

}  // namespace

bool WriterThreadPays(bool held_in_memory, int usable_processors) { return held_in_memory && usable_processors >= 4; }

bool WriterThreadPays(platform::FileHandle file) {
  return WriterThreadPays(platform::HeldInMemory(file), platform::UsableProcessors());
}

OrderedWriter NewWriter(ReportFile file, std::size_t capacity, std::size_t spare) {
  void* first = AllocateBuffer(capacity, spare);
  return OrderedWriter{.file = OpenReportFile(file, capacity),
                       .capacity = capacity,
                       .spare = spare,
                       .storage = {first},
                       .slot = {PageStart(first)}};
}

void EndWriter(OrderedWriter& w) {
  StopThread(w);
  for (void*& storage : w.storage) {
    std::free(storage);
    storage = nullptr;
  }
  for (void*& storage : w.turns.storage) {
    std::free(storage);
    storage = nullptr;
  }
}

std::size_t TurnThreads(const OrderedWriter& w) {
  const fsm::WriterThread choice = w.file.file.writer_thread;
  if (choice == fsm::WriterThread::Never || !platform::BuildHasThreads()) return 1;
  const std::size_t usable = static_cast<std::size_t>(platform::UsableProcessors());
  const std::size_t threads = usable < MostTurnThreads ? usable : MostTurnThreads;
  if (choice == fsm::WriterThread::WhereOneCanBeHad) return threads > 2 ? threads : 2;
  return threads;
}

std::size_t TurnBytes(const OrderedWriter& w) {
  const std::size_t at_least = (ShortestTurn + w.capacity - 1) / w.capacity;
  return w.capacity * (at_least > TurnBuffers ? at_least : TurnBuffers);
}

bool BeginTurns(OrderedWriter& w, std::size_t threads, Refusal* before) {
  *before = Settle(w);
  if (before->error != 0 || threads > MostTurnThreads) return false;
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

void WaitForTurn(WriteTurns& t, std::uint64_t k) {
  const std::uint64_t now = t.next.load(std::memory_order_acquire);
  if (now == k) return;
  if (now + 1 < k) SleepUntil(t, k - 1);
  const auto until = std::chrono::steady_clock::now() + LongestSpin;
  for (unsigned spin = 1;; ++spin) {
    if (t.next.load(std::memory_order_acquire) == k) return;
    Pause();
    if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  SleepUntil(t, k);
}

void PassTurn(WriteTurns& t, std::uint64_t k) {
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

Refusal HandOver(OrderedWriter& w, std::size_t n, const void* site) {
  if (!WritesOnThread(w, n)) return Refusal{WriteToFile(w.file, FillingBuffer(w), n), site};
  WriterRing& r = w.ring;
  r.handed[w.counts.handed % Slots] = HandedBuffer{FillingBuffer(w), n, site};
  ++w.counts.handed;
  {
    std::lock_guard<std::mutex> held(r.lock);
    r.queued = w.counts.handed;
  }
  r.queued_more.notify_one();
  w.filling = (w.filling + 1) % Slots;
  // The slot to fill now held the buffer handed over Slots - 1 buffers before this one.
  return WaitFinished(w, w.counts.handed >= Slots ? w.counts.handed - (Slots - 1) : 0);
}

Refusal WriteThrough(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site) {
  if (const Refusal refusal = Settle(w); refusal.error != 0) return refusal;
  return Refusal{WriteToFile(w.file, bytes, n), site};
}

Refusal Settle(OrderedWriter& w) { return w.thread != nullptr ? WaitFinished(w, w.counts.handed) : Refusal{}; }

Refusal Drain(OrderedWriter& w) {
  const Refusal refusal = StopThread(w);
  TrimRoom(w.file);
  return refusal;
}

}  // namespace fsm
