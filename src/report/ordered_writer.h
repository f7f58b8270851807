// The ordered writer: takes the report's bytes, in the report's order, to the
// report file, and owns the buffers that they are put together in. Two ways,
// both writing each buffer from the processor that filled it, right after
// filling it, while its bytes are in that processor's cache (a copy from
// another processor's cache costs the system more than formatting while
// writing saves):
// - the calling thread writes what it hands over where it hands it over
//   (WriteOut), and goes on filling the same buffer;
// - in turns, a few threads each put chunks of the trace together in a
//   buffer of their own and write each one themselves when its turn comes
//   (WriteInTurn), while the others fill the chunks after it. The writer
//   owns their buffers, the protocol between them (WriteTurns), and the
//   choice of how many take turns (TurnThreads).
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

// The room before each turn buffer's bytes for the bytes carried from the
// turn before: a page, the most that is carried.
inline constexpr std::size_t TurnLead = 4096;

// The turns, the one protocol between the threads that write the report.
//
// Turn k may be written once `next` is k: the thread that holds the turn
// owns the report file's state (ReportFileState, and through it the file's
// offset, its room, the signal handler's file number) and the fields below
// that say "the turn's"; no other thread touches them. It passes the turn
// by storing k + 1 into next under the lock and then notifying the sleeper
// of turn k + 1, if any, on that turn's slot of `passed`. The lock and the
// release store publish everything the holder did to whoever
// takes the turn up next: a waiter that spins reads next with an acquire
// load, one that sleeps reads it under the lock, after which both see the
// file state as the last write left it. A sleeper looks at next under the
// lock before every wait, and the passer stores it under the same lock, so
// no wake-up is lost; notifying after the lock is let go only spares the
// sleeper a wake-up onto a held lock. The turns not yet written that
// threads wait for are claimed and unwritten, at most one per thread, and
// so lie within MostTurnThreads of next: turn k's slot, k modulo
// MostTurnThreads, is its alone.
//
// Each write covers whole pages of the file (`align` bytes): the rest of a
// turn's bytes, less than a page, is carried to the start of the next
// turn's (which has room for it before it), and at the end of the turns
// back to the stream. A write that ends inside a page makes the next one
// start in it, which on ext4 costs the system a third more.
//
// The other fields are relaxed: `refused` and `crowded` are hints that only
// ever go from false to true, read to stop claiming chunks early (crowded
// is also set by a starved thread outside its turn), and what they stand
// for (the refusal itself, the late turns) is read under the turn, or once
// every thread has been joined, which orders everything.
//
// The signal handler that gives back room (platform::Preallocate) may run
// while a write is in flight in any thread; it turns the file's number to
// the null device before it cuts the file, so that whatever write comes
// after the cut reaches nothing: output.txt stays a prefix of the report.
struct WriteTurns {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> refused{false};
  std::atomic<bool> crowded{false};
  std::mutex lock;
  std::condition_variable passed[MostTurnThreads];

  // The turn's.
  Refusal refusal;               // the refused write, if any
  std::uint64_t written = 0;     // turns taken, written or dropped
  std::int64_t bytes = 0;        // the bytes given in those turns, the carried ones among them
  std::size_t align = 1;         // each write covers a whole number of these bytes
  std::size_t carried = 0;       // bytes carried to the next turn
  unsigned char carry[TurnLead] = {};
  std::int64_t passed_at = 0;    // when the turn was last passed, on the clock
  int late = 0;                  // turns taken up late (TurnsCrowded)
  std::int64_t (*clock)() = nullptr;  // nanoseconds on a steady clock

  std::size_t room = 0;  // bytes of each thread's buffer, past which its spare ones lie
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

// Writes the n bytes (the filling buffer's, or the caller's own), done with
// on return.
Refusal WriteOut(OrderedWriter& w, const unsigned char* bytes, std::size_t n, const void* site);

// Gives back the room made past the file's end.
void GiveBackRoom(OrderedWriter& w);

// What decides how many threads take turns on a trace.
struct TurnFacts {
  std::size_t asked;        // the file's threads: 0 for as many as pay, else exactly so many
  bool build_has_threads;
  int usable_processors;    // in the process's affinity mask
  int quota_millis;         // the processors' worth of time the process may have, in thousandths; 0 for no limit
  std::int64_t chunks;      // the chunks of the trace the turns would take
};

// The most threads that pay, on tmpfs and on a disk alike: the writes are
// one after the other, and each costs the system more the more processors
// take turns at them (a tenth more for two than for one, a third more for
// three, on ext4 here), while two threads already format faster than the
// writes go: a third only makes the writes slower. (MostTurnThreads is for
// a count asked for.)
inline constexpr std::size_t MostPayingThreads = 2;
// Fewer chunks than this start no threads where they are to pay: below
// some 60 MB of report (a chunk is some 470 KB) starting them, the first
// chunk that nobody overlaps and the writes from two processors cost more
// than the overlap saves (4 and 16 MiB reports took 1.1 to 1.5 times as
// long in turns, 64 MiB ones 0.8 to 0.95). A count asked for takes turns
// from FewestTurnChunks on, so that a test needs no such trace.
inline constexpr std::int64_t FewestPayingChunks = 128;
inline constexpr std::int64_t FewestTurnChunks = 8;

// How many threads take turns, the calling one among them; 1 for none.
// None without threads in the build, for a trace of too few chunks, or where
// less than two processors' worth of time is to be had (the affinity mask
// and the quota); else one per processor up to MostPayingThreads. An
// asked-for count is taken as it is, up to MostTurnThreads, wherever the
// build has threads and the trace is long.
std::size_t TurnThreads(const TurnFacts& facts);
// The same for the writer's file and the system the process runs on.
std::size_t TurnThreads(const OrderedWriter& w, std::int64_t chunks);

// Starts fresh turns for `threads` threads, each with a buffer of room
// bytes, TurnLead before them and the writer's spare ones past them; false
// when those cannot be had. clock gives the time for the late-turn rule.
// The writes cover pages, or buffers where they are smaller (a test's).
bool BeginTurns(OrderedWriter& w, std::size_t threads, std::size_t room, std::int64_t (*clock)());

// Buffer t of the turns.
inline unsigned char* TurnBuffer(const OrderedWriter& w, std::size_t t) { return w.turns.buffer[t]; }

// Waits for turn k, writes its n bytes after those carried to it (into the
// TurnLead before them, which a turn buffer has) unless a write was refused
// before, and passes the turn on. False once a write has been refused,
// this one or one before.
bool WriteInTurn(OrderedWriter& w, std::uint64_t k, unsigned char* bytes, std::size_t n, const void* site);

// True once a write in turn has been refused: no more chunks need filling.
inline bool TurnRefused(const OrderedWriter& w) { return w.turns.refused.load(std::memory_order_relaxed); }

// A turn taken up this many nanoseconds after it was passed was taken up
// late: a thread that waits for it notices at once (a sleeper is woken in
// well under a millisecond), and one that is still filling its chunk is
// done in a tenth of it, unless it has to wait for a processor: with one
// of two processors busy, the thread there fills its chunks at half speed
// and the other waits for it, on time itself.
inline constexpr std::int64_t LateTurn = 2'000'000;

// The processors are crowded with other work once at least CrowdedAfter
// turns of the first `taken` have been taken up late, and at least one in
// CrowdedShare: then every turn passed waits for a processor to be free,
// and one thread alone goes faster, never waiting for its turn. One late
// turn, or a few in a long run, is a moment of another program's and says
// nothing; four in the first few dozen turns, or one in eight all along,
// is a processor that the turns share, as with one busy processor of four.
inline constexpr int CrowdedAfter = 4;
inline constexpr std::int64_t CrowdedShare = 8;
constexpr bool TurnsCrowded(int late, std::uint64_t taken) {
  return late >= CrowdedAfter && static_cast<std::uint64_t>(late) * CrowdedShare >= taken;
}

// A thread of the turns that has waited for a processor a third of the
// time since it began, StarvedAfter at least, shares its processor with
// other work: with one of two processors busy, or at a low priority among
// busy programs, the thread there fills its chunks at a fraction of its
// speed, the other waits for it on time, and no turn is late. One thread
// alone then goes faster. A thread waits for a moment now and then with
// no other work about, as when the system first puts both threads on one
// processor, or a worker of its own runs there; over 16 ms that comes to
// far less than a third (from 2 ms on, a quarter, it ended one turns in
// three on the disk here).
inline constexpr std::int64_t StarvedAfter = 16'000'000;
constexpr bool ThreadStarved(std::int64_t waited, std::int64_t elapsed) {
  return elapsed >= StarvedAfter && waited * 3 >= elapsed;
}

// Ends the turns as crowded when a thread of theirs is starved.
void NoteTurnThreadWaiting(OrderedWriter& w, std::int64_t waited, std::int64_t elapsed);

// True once the turns are crowded: no more chunks are to be claimed.
inline bool TurnsCrowdedOut(const OrderedWriter& w) { return w.turns.crowded.load(std::memory_order_relaxed); }

// After every thread of the turns has ended: the refused write, if any;
// the bytes carried from the last turn, which are not written, go to `to`.
Refusal EndTurns(OrderedWriter& w, unsigned char* to);

}  // namespace fsm
