// The ordered writer: takes the report's buffers, in the order they are
// handed over, to the report file, and owns the buffers it hands back to be
// filled. It owns the ring of Slots buffers, the writer thread and the
// protocol between that thread and the calling thread, and the choice of
// which of the two writes a buffer (WritesOnThread); and the turns, in which
// a few threads each write the buffers they filled themselves, with their
// own protocol (WriteTurns), and the choice of how many take turns
// (TurnThreads).
//
// Invariants, both ways: the writes reach the file in the report's order,
// and no write starts before the one before it is done; a buffer is handed
// back to be filled only once its earlier bytes are written; after a
// refused write no later one is made. A write's outcome comes back to the
// caller as a Refusal, once: the writer keeps no error of its own to report
// twice.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "report/report_file.h"

namespace fsm {

// Whether a writer thread pays for a report on a file: only where the file
// is held in memory, so that the system's copy is the long part of every
// write, and the process may run on four processors or more, so that one is
// left for the rest of the system besides the two threads. Elsewhere the
// calling thread writes each buffer right after filling it, while its bytes
// are in that processor's cache: a copy from another processor's cache
// costs the system more than formatting while writing saves, on a disk by
// far, and on up to three processors in memory too.
bool WriterThreadPays(bool held_in_memory, int usable_processors);
bool WriterThreadPays(platform::FileHandle file);

// Buffers in the ring: one being filled while the writer thread has the others.
inline constexpr std::size_t Slots = 3;

// A refused write: the system's code and the code offset of the call that
// handed the bytes over; error 0 for none.
struct Refusal {
  int error = 0;
  const void* site = nullptr;
};

// One buffer handed over.
struct HandedBuffer {
  const unsigned char* bytes = nullptr;
  std::size_t n = 0;
  const void* site = nullptr;
  int error = 0;  // the write's outcome, once it is made
};

// What the writer thread and the calling thread share, built fresh for
// each thread. queued, finished and stopping are guarded by lock. The
// entries of handed are not, and need not be: handed[k % Slots] is stored by
// the caller before it raises queued past k, and read by the thread only
// after it has seen queued past k; its error is stored by the thread before
// it raises finished past k, and read by the caller only after it has seen
// that; the caller stores to it again only after finished has passed k. The
// lock, taken on both sides of each step, orders each pair. A thread that
// waits does so on its condition variable, under the lock, for a change
// that the other makes under the lock before it notifies: no wake-up can be
// lost.
struct WriterRing {
  std::mutex lock;
  std::condition_variable queued_more;    // the writer thread waits here for buffers or the stop
  std::condition_variable finished_more;  // the caller waits here for a slot or the settling
  std::uint64_t queued = 0;               // buffers handed to the thread
  std::uint64_t finished = 0;             // buffers the thread has written (or dropped after a refusal)
  bool stopping = false;
  HandedBuffer handed[Slots];
};

// Turns: several threads each fill buffers of their own, the k-th of a run
// of whole buffers, and each writes the buffer it filled itself when its
// turn comes, in the order of k, so that the system copies the bytes from
// the cache of the processor that put them together. The turn is `next`,
// the buffer whose write may start: stored by the thread whose write just
// ended (release), read by the one whose buffer comes next (acquire), so
// each write follows the one before it and sees the file state it left. A
// thread that waits for its turn spins a little, then sleeps on passed;
// sleepers counts those asleep or about to be. The passing thread stores
// next and then reads sleepers, the waiting one raises sleepers and then
// reads next, all in one total order (seq_cst): either the waiter sees its
// turn, or the passer sees the sleeper and notifies under the lock, which
// the waiter holds from its last look at next until it sleeps. No wake-up
// is lost. After a refused write, refused is set and no later buffer is
// written; the refusal itself is read only once every thread has ended.
struct WriteTurns {
  std::atomic<std::uint64_t> next{0};
  std::atomic<int> sleepers{0};
  std::atomic<bool> refused{false};
  std::mutex lock;
  std::condition_variable passed;
  Refusal refusal;                                // the refused write, stored before its turn is passed on
  std::size_t bytes = 0;                          // each buffer's: a whole number of the writer's
  void* storage[MostTurnThreads] = {};
  unsigned char* buffer[MostTurnThreads] = {};
};

// The writer's state, built fresh by NewWriter.
struct OrderedWriter {
  // Written to by whoever writes: the calling thread while no writer thread
  // runs, the writer thread while it does; and the calling thread again
  // once it has settled every buffer handed over (WriteThrough), while the
  // thread waits for the next.
  ReportFileState file;

  // The calling thread's.
  std::size_t capacity = 0;   // bytes per buffer
  std::size_t spare = 0;      // bytes each buffer has past its capacity
  void* storage[Slots] = {};  // the buffers' allocations: the first one's, and the ring's once a thread runs
  unsigned char* slot[Slots] = {};
  std::size_t filling = 0;  // the slot being filled
  struct Counts {
    std::uint64_t handed = 0;   // buffers queued for the present thread
    std::uint64_t learned = 0;  // of them, those whose outcome the caller has taken
  } counts = {};                // built fresh, with the ring, for each thread
  platform::Thread* thread = nullptr;
  bool thread_refused = false;  // no thread pays, or none, or no memory for its ring, could be had

  WriterRing ring = {};
  WriteTurns turns = {};
};

// A writer on the file, with one buffer of capacity bytes (at least 1) and
// spare bytes past them, and no thread; its FillingBuffer is nullptr when
// that buffer cannot be had.
OrderedWriter NewWriter(ReportFile file, std::size_t capacity, std::size_t spare);

// Ends the thread once everything handed over is written, and frees the
// buffers; the writer is then only to be destroyed.
void EndWriter(OrderedWriter& w);

// The buffer to fill: capacity bytes, and the spare ones past them.
inline unsigned char* FillingBuffer(const OrderedWriter& w) { return w.slot[w.filling]; }

// Writes the first n bytes of the buffer being filled, after every write
// handed over before; from then on, FillingBuffer may be another buffer, and
// the one handed over may be read but not stored to.
Refusal HandOver(OrderedWriter& w, std::size_t n, const void* site);

// Writes the caller's bytes, once everything handed over before is written;
// they are done with on return.
Refusal WriteThrough(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site);

// Waits until every write handed over so far is made.
Refusal Settle(OrderedWriter& w);

// Settles, ends the writer thread and gives back the room made past the
// file's end.
Refusal Drain(OrderedWriter& w);

// Settles and starts fresh turns for threads buffers, the first of them the
// buffer being filled; the buffers past it are allocated here. False when
// they cannot be had, or a write handed over before was refused (its
// refusal is then in *before).
bool BeginTurns(OrderedWriter& w, std::size_t threads, Refusal* before);

// How many threads take turns on the file: one per processor the process
// may run on, up to MostTurnThreads; 1, none, where the file's writer_thread
// is Never or the build has no threads. Turns pay on a disk and in memory alike: the system's copy of a
// buffer from the cache of the processor that filled it is as cheap as it
// can be, and the others format meanwhile. Asked only for a long trace, so
// a short report never asks.
std::size_t TurnThreads(const OrderedWriter& w);

// Buffer t of the turns: TurnBytes and the spare bytes past them.
inline unsigned char* TurnBuffer(const OrderedWriter& w, std::size_t t) { return w.turns.buffer[t]; }

// Waits for the turn of buffer k, writes its capacity bytes unless a write
// was refused before, and passes the turn on. False once a write has been
// refused, this one or one before.
bool WriteInTurn(OrderedWriter& w, std::uint64_t k, const unsigned char* bytes, const void* site);

// The bytes of each turn's buffer: TurnBuffers of the writer's buffers. Two
// of 256 KiB are half a processor's L2 cache here, and on a disk fewer,
// bigger writes pay; four gained no more. A stream of small buffers (a
// test's) takes turns of a page at least.
inline constexpr std::size_t TurnBuffers = 2;
inline constexpr std::size_t ShortestTurn = 4096;
std::size_t TurnBytes(const OrderedWriter& w);

// True once a write in turn has been refused: no more buffers need filling.
inline bool TurnRefused(const OrderedWriter& w) { return w.turns.refused.load(std::memory_order_relaxed); }

// After every thread of the turns has ended: the refused write, if any.
inline Refusal EndTurns(const OrderedWriter& w) { return w.turns.refusal; }

}  // namespace fsm
