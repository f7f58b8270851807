// The ordered writer: takes the report's buffers, in the report's order, to
// the report file, and owns the buffers it hands back to be filled. Two
// ways, both writing each buffer from the processor that filled it, right
// after filling it, while its bytes are in that processor's cache (a copy
// from another processor's cache costs the system more than formatting
// while writing saves):
// - the calling thread writes each buffer where it hands it over, and goes
//   on filling the same one (HandOver, WriteThrough);
// - in turns, a few threads each fill buffers of their own and write each
//   one themselves when its turn comes (WriteTurns, WriteInTurn), while the
//   others fill the buffers after it; the writer owns their buffers, the
//   protocol between them, and the choice of how many take turns
//   (TurnThreads).
//
// Invariants, both ways: the writes reach the file in the report's order,
// and no write starts before the one before it is done; after a refused
// write no later one is made. A write's outcome comes back to the caller as
// a Refusal, once: the writer keeps no error of its own to report twice.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "report/report_file.h"

namespace fsm {

// A refused write: the system's code and the code offset of the call that
// handed the bytes over; error 0 for none.
struct Refusal {
  int error = 0;
  const void* site = nullptr;
};

// Turns: several threads each fill buffers of their own, the k-th of a run
// of whole buffers, and each writes the buffer it filled itself when its
// turn comes, in the order of k. The turn is `next`, the buffer whose write
// may start: stored by the thread whose write just ended, read by the one
// whose buffer comes next, so each write follows the one before it and sees
// the file state it left. A thread that waits for its turn sleeps on passed
// until its buffer is the next, then spins until its turn; sleepers counts
// those asleep or about to be. The passing thread stores next and then
// reads sleepers, the waiting one raises sleepers and then reads next, all
// in one total order (seq_cst): either the waiter sees the turn it waits
// for, or the passer sees the sleeper and notifies under the lock, which the
// waiter holds from its last look at next until it sleeps. No wake-up is
// lost. After a refused write, refused is set and no later buffer is
// written; the refusal itself is read only once every thread has ended.
struct WriteTurns {
  std::atomic<std::uint64_t> next{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> refused{false};
  std::atomic<std::int64_t> passed_at{0};  // when the turn was last passed, steady-clock nanoseconds
  std::atomic<int> slow_passes{0};         // turns taken up late (TurnsCrowded)
  std::mutex lock;
  std::condition_variable passed;
  Refusal refusal;       // the refused write, stored before its turn is passed on
  std::size_t bytes = 0;  // each buffer's: a whole number of the writer's
  void* storage[MostTurnThreads] = {};
  unsigned char* buffer[MostTurnThreads] = {};
};

// The writer's state, built fresh by NewWriter.
struct OrderedWriter {
  // Written to by whoever writes: the calling thread, or in turns the
  // thread whose turn it is.
  ReportFileState file;

  std::size_t capacity = 0;  // bytes per buffer
  std::size_t spare = 0;     // bytes each buffer has past its capacity
  void* storage = nullptr;   // the buffer's allocation
  unsigned char* filling = nullptr;

  WriteTurns turns = {};
};

// A writer on the file, with one buffer of capacity bytes (at least 1) and
// spare bytes past them; its FillingBuffer is nullptr when that buffer
// cannot be had.
OrderedWriter NewWriter(ReportFile file, std::size_t capacity, std::size_t spare);

// Frees the buffers; the writer is then only to be destroyed.
void EndWriter(OrderedWriter& w);

// The buffer to fill: capacity bytes, and the spare ones past them.
inline unsigned char* FillingBuffer(const OrderedWriter& w) { return w.filling; }

// Writes the first n bytes of the buffer being filled, which is then empty
// to be filled again.
Refusal HandOver(OrderedWriter& w, std::size_t n, const void* site);

// Writes the caller's bytes; they are done with on return.
Refusal WriteThrough(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site);

// Gives back the room made past the file's end.
void Drain(OrderedWriter& w);

// How many threads take turns on the file: one per processor the process
// may run on, up to MostTurnThreads; 1, none, where the file's writer_thread
// is Never or the build has no threads, and 2 at least where it is
// WhereOneCanBeHad. Turns pay on a disk and in memory alike: each buffer is
// copied into the system from the cache of the processor that filled it,
// and the others format meanwhile. Asked only for a long trace, so a short
// report never asks.
std::size_t TurnThreads(WriterThread choice, int usable_processors, bool build_has_threads);
std::size_t TurnThreads(const OrderedWriter& w);

// The bytes of each turn's buffer: TurnBuffers of the writer's buffers. Two
// of 256 KiB are half a processor's L2 cache here, and on a disk fewer,
// bigger writes pay; four gained no more. A stream of small buffers (a
// test's) takes turns of a page at least.
inline constexpr std::size_t TurnBuffers = 2;
inline constexpr std::size_t ShortestTurn = 4096;
std::size_t TurnBytes(const OrderedWriter& w);

// Starts fresh turns for `threads` threads, with their buffers; false when
// those cannot be had.
bool BeginTurns(OrderedWriter& w, std::size_t threads);

// Buffer t of the turns: TurnBytes and the spare bytes past them.
inline unsigned char* TurnBuffer(const OrderedWriter& w, std::size_t t) { return w.turns.buffer[t]; }

// Waits for the turn of buffer k, writes its TurnBytes unless a write was
// refused before, and passes the turn on. False once a write has been
// refused, this one or one before.
bool WriteInTurn(OrderedWriter& w, std::uint64_t k, const unsigned char* bytes, const void* site);

// True once a write in turn has been refused: no more buffers need filling.
inline bool TurnRefused(const OrderedWriter& w) { return w.turns.refused.load(std::memory_order_relaxed); }

// True once turns have been taken up late a few times: the processors are
// crowded with other work, so that every turn passed waits for one to be
// free, and one thread alone goes faster (it never waits for its turn).
inline constexpr int CrowdedAfter = 4;
inline bool TurnsCrowded(const OrderedWriter& w) {
  return w.turns.slow_passes.load(std::memory_order_relaxed) >= CrowdedAfter;
}

// After every thread of the turns has ended: the refused write, if any.
inline Refusal EndTurns(const OrderedWriter& w) { return w.turns.refusal; }

}  // namespace fsm
