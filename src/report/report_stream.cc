// The report stream. The report is gathered in a buffer of `capacity` bytes
// and handed to the system a whole number of buffers at a time, so that
// every write but the last takes a multiple of the capacity and starts at a
// multiple of it in the file: no page of the file is written by two writes.
// A room or a string that runs past the capacity is cut there: the whole
// buffers go, the rest starts the next one.
//
// Where a second thread can be had and pays (the stream's thread_pays,
// WriterThreadPays for the system's files), a writer thread of the stream's
// own makes the system's writes while the calling thread formats the next
// buffer: full buffers wait for it in a ring of Slots. The thread starts
// with the first full buffer after BuffersWithoutThread (a smaller report
// never starts it) and ends with the flush. Where none can be had, the calling thread
// writes each buffer when it hands it over. Both ways write the same bytes
// in the same calls, and both report the same failure:
// - a refused write ends all writing: what is handed over after it is
//   dropped, so the file holds exactly the bytes the system accepted;
// - the failure carries the code offset of the call that handed the refused
//   bytes over (the routine that wrote them), whichever check finds it;
// - the failure path settles every write handed over before the failure
//   (SettleReport), and a refused one among them is the failure reported.
//
// On a disk the writes find their room reserved ahead, in steps of
// ReservationStep, without the file's size changing; the flush gives back
// what the report did not fill. A process killed during a run leaves the
// bytes written so far and, on a disk, up to one step of reserved room past
// them, which the file keeps until it is cut or replaced (the next run
// replaces it).
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "base/decimal.h"
#include "report/report.h"

namespace fsm {

ReportStream Report;

namespace {

// Buffers in the ring: one being filled while the writer has the others.
constexpr std::size_t Slots = 3;

// The room reserved on a disk ahead of the writes, at a time.
constexpr std::int64_t ReservationStep = std::int64_t{32} << 20;

// The first buffers of a report go to the system from the calling thread,
// with no room reserved: a report of a few buffers (the table of a long
// pattern) is written sooner than a thread starts or a disk reserves room.
constexpr std::int64_t BuffersWithoutThread = 4;

// How many times a thread that waits for the other looks again before it
// sleeps: about a microsecond, against the tens that a buffer takes.
// Longer spins took as long or longer: the two threads' processors may
// share one core.
constexpr int SpinsBeforeSleep = 1 << 5;

// Buffers start on a page of their own.
constexpr std::size_t PageSize = 4096;

// One write handed over: the bytes, the way to the file, and the address
// that the call which handed them over returns to.
struct Handed {
  const unsigned char* bytes;
  std::size_t n;
  platform::FileHandle file;
  WriteFunction write;
  const void* site;
};

}  // namespace

// Invariant, between any two calls: used < capacity. Each buffer holds
// LargestReservation bytes more than the capacity, so that a room can be
// had whatever is used; what a room puts past the capacity stays for the
// next buffer when the full one is handed over.
struct ReportBuffer {
  // The calling thread's.
  unsigned char* bytes = nullptr;  // the buffer being filled
  std::size_t capacity = 0;        // bytes gathered before they go to the system
  std::size_t used = 0;            // bytes of report waiting in bytes
  void* storage[Slots] = {};       // the buffers' allocations: the first one's, and the ring's once a thread runs
  unsigned char* slot[Slots] = {};
  std::size_t current = 0;             // the slot that bytes is
  std::uint64_t handed = 0;            // buffers queued for the writer thread
  const void* failed_site = nullptr;   // where the refused write was handed over, once error is set
  platform::Thread* writer = nullptr;  // nullptr: the calling thread writes
  bool no_thread = false;              // a thread does not pay or was refused: the calling thread writes

  // Between the two threads.
  Handed queue[Slots] = {};
  std::atomic<std::uint64_t> queued{0};    // buffers the writer may take
  std::atomic<std::uint64_t> finished{0};  // buffers the writer is done with
  std::atomic<int> refused{0};             // the first refused write's code
  const void* refused_site = nullptr;      // its site, stored before refused
  std::atomic<bool> writer_asleep{false};
  std::atomic<bool> caller_asleep{false};
  std::atomic<bool> stopping{false};
  std::mutex lock;  // held to sleep and to wake
  std::condition_variable wake_writer;
  std::condition_variable wake_caller;

  // The file's side, used by whoever writes: the writer thread while it
  // runs, the calling thread while it does not.
  std::int64_t written = 0;       // bytes the system accepted: the file's size
  std::int64_t reserved_end = 0;  // the reserved room ends here
  bool reserving = true;          // false where reserving failed for good
  bool retried = false;           // the one retry after a full disk is used up
  bool holds_room = false;        // room past the end may be reserved
};

namespace {

// Reserves room ahead of a write of whole buffers that goes past the room
// reserved so far, when the write is the system's own (a test's seam has
// no disk behind it). A full disk gives back what the reservation took and
// tries once more, for this write alone; after that, or where reserving is
// not supported, nothing more is reserved. No reservation ever fails a run.
void ReserveAhead(ReportBuffer& b, const Handed& h) {
  const std::int64_t end = b.written + static_cast<std::int64_t>(h.n);
  if (!b.reserving || h.write != platform::WriteSome || h.n < b.capacity || end <= b.reserved_end ||
      end <= BuffersWithoutThread * static_cast<std::int64_t>(b.capacity))
    return;
  const std::int64_t until = (end + ReservationStep - 1) / ReservationStep * ReservationStep;
  switch (platform::ReserveSpace(h.file, b.reserved_end, until - b.reserved_end)) {
    case platform::Reservation::Made:
      b.reserved_end = until;
      b.holds_room = true;
      return;
    case platform::Reservation::Unsupported:
      b.reserving = false;
      return;
    case platform::Reservation::NoSpace:
      platform::ReleaseSpace(h.file);
      b.reserved_end = b.written;
      if (!b.retried) {
        b.retried = true;
        if (platform::ReserveSpace(h.file, b.written, end - b.written) == platform::Reservation::Made) {
          b.reserved_end = end;
          b.holds_room = true;
          return;
        }
        platform::ReleaseSpace(h.file);
      }
      b.reserving = false;
      return;
  }
}

// Writes the handed bytes, all of them unless the system refuses, looping
// on short and interrupted writes: 0, or the refusal's code.
int WriteHanded(ReportBuffer& b, const Handed& h) {
  ReserveAhead(b, h);
  const unsigned char* bytes = h.bytes;
  std::size_t n = h.n;
  while (n > 0) {
    int error = 0;
    const std::int64_t put = h.write(h.file, bytes, n, &error);
    if (put < 0) {
      if (platform::IsInterrupted(error)) continue;
      return error != 0 ? error : platform::NoProgressError();
    }
    if (put == 0) return platform::NoProgressError();
    bytes += put;
    n -= static_cast<std::size_t>(put);
    b.written += put;
  }
  return 0;
}

// Wakes the other thread, which is asleep or about to sleep: once the lock
// has been held here it is either waiting or sees what changed before.
void Wake(ReportBuffer& b, std::condition_variable& wake) {
  { std::lock_guard<std::mutex> held(b.lock); }
  wake.notify_one();
}

// The writer thread: takes the queued buffers in order and writes them,
// until it is stopped. After a refusal it drops every buffer that follows.
void WriterThread(void* context) {
  ReportBuffer& b = *static_cast<ReportBuffer*>(context);
  std::uint64_t next = 0;
  for (;;) {
    std::uint64_t queued = b.queued.load(std::memory_order_acquire);
    for (int spin = 0; queued == next && spin < SpinsBeforeSleep; ++spin) {
      if (b.stopping.load(std::memory_order_acquire)) return;
      platform::SpinPause();
      queued = b.queued.load(std::memory_order_acquire);
    }
    if (queued == next) {
      std::unique_lock<std::mutex> held(b.lock);
      b.writer_asleep.store(true);
      while ((queued = b.queued.load()) == next && !b.stopping.load()) b.wake_writer.wait(held);
      b.writer_asleep.store(false, std::memory_order_relaxed);
      if (queued == next) return;
    }
    for (; next < queued; ++next) {
      const Handed& h = b.queue[next % Slots];
      if (b.refused.load(std::memory_order_relaxed) == 0) {
        if (const int error = WriteHanded(b, h); error != 0) {
          b.refused_site = h.site;
          b.refused.store(error, std::memory_order_release);
        }
      }
      b.finished.store(next + 1);
      if (b.caller_asleep.load()) Wake(b, b.wake_caller);
    }
  }
}

// Waits until the writer thread is done with count buffers.
void WaitFinished(ReportBuffer& b, std::uint64_t count) {
  for (int spin = 0; spin < SpinsBeforeSleep; ++spin) {
    if (b.finished.load(std::memory_order_acquire) >= count) return;
    platform::SpinPause();
  }
  std::unique_lock<std::mutex> held(b.lock);
  b.caller_asleep.store(true);
  while (b.finished.load() < count) b.wake_caller.wait(held);
  b.caller_asleep.store(false, std::memory_order_relaxed);
}

// Makes the stream's error the writer thread's refusal, once there is one.
void LearnRefusal(ReportStream& s) {
  ReportBuffer& b = *s.buffer;
  if (s.error != 0) return;
  if (const int error = b.refused.load(std::memory_order_acquire); error != 0) {
    s.error = error;
    b.failed_site = b.refused_site;
  }
}

// Waits until every buffer handed to the writer thread has been written or dropped.
void Settle(ReportStream& s) {
  ReportBuffer& b = *s.buffer;
  if (b.writer == nullptr) return;
  WaitFinished(b, b.handed);
  LearnRefusal(s);
}

// A buffer of the capacity and the room past it, on a page of its own;
// false when the memory cannot be had.
bool AllocateSlot(ReportBuffer& b, std::size_t k) {
  if (b.storage[k] != nullptr) return true;
  b.storage[k] = std::malloc(b.capacity + LargestReservation + PageSize);
  if (b.storage[k] == nullptr) return false;
  const auto start = (reinterpret_cast<std::uintptr_t>(b.storage[k]) + PageSize - 1) / PageSize * PageSize;
  b.slot[k] = reinterpret_cast<unsigned char*>(start);
  return true;
}

// Starts the writer thread on an empty ring; where none can be had, or no
// memory for the ring, the calling thread writes from now on.
void StartWriter(ReportBuffer& b) {
  for (std::size_t k = 0; k < Slots; ++k) {
    if (!AllocateSlot(b, k)) {
      b.no_thread = true;
      return;
    }
  }
  b.handed = 0;
  b.queued.store(0, std::memory_order_relaxed);
  b.finished.store(0, std::memory_order_relaxed);
  b.stopping.store(false, std::memory_order_relaxed);
  b.writer = platform::StartThread(WriterThread, &b);
  if (b.writer == nullptr) b.no_thread = true;
}

// Ends the writer thread once everything handed to it is settled.
void StopWriter(ReportBuffer& b) {
  if (b.writer == nullptr) return;
  {
    std::lock_guard<std::mutex> held(b.lock);
    b.stopping.store(true);
    b.wake_writer.notify_one();
  }
  platform::JoinThread(b.writer);
  b.writer = nullptr;
}

void Refuse(ReportStream& s, int error, const void* site) {
  s.error = error;
  s.buffer->failed_site = site;
}

// Hands n bytes at the start of the buffer being filled to the system.
// With a writer thread the buffer is queued and filling goes on in the next
// slot, once the writer is done with it. After a failure nothing is handed
// over.
void HandOverBuffer(ReportStream& s, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  if (s.error != 0) return;
  const Handed h{b.bytes, n, s.file, s.write, site};
  if (b.writer == nullptr && !b.no_thread && n >= b.capacity &&
      b.written >= BuffersWithoutThread * static_cast<std::int64_t>(b.capacity)) {
    // Asked here, once, so that a short report never asks.
    if (s.thread_pays(s.file))
      StartWriter(b);
    else
      b.no_thread = true;
  }
  if (b.writer == nullptr) {
    if (const int error = WriteHanded(b, h); error != 0) Refuse(s, error, site);
    return;
  }
  b.queue[b.handed % Slots] = h;
  ++b.handed;
  b.queued.store(b.handed);
  if (b.writer_asleep.load()) Wake(b, b.wake_writer);
  b.current = (b.current + 1) % Slots;
  b.bytes = b.slot[b.current];
  // The slot was the buffer handed over Slots - 1 buffers ago.
  if (b.handed >= Slots) WaitFinished(b, b.handed - (Slots - 1));
  LearnRefusal(s);
}

// Hands over the whole buffers at the front of what is used; the rest
// starts the next buffer.
void HandOverWholeBuffers(ReportStream& s, const void* site) {
  ReportBuffer& b = *s.buffer;
  const std::size_t whole = b.used - b.used % b.capacity;
  const std::size_t rest = b.used - whole;
  const unsigned char* full = b.bytes;
  HandOverBuffer(s, whole, site);
  std::memmove(b.bytes, full + whole, rest);
  b.used = rest;
}

// Writes bytes that are whole buffers straight from where they are, once
// everything before them is written; the caller's bytes are done with when
// it returns.
void WriteStraight(ReportStream& s, const unsigned char* from, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  Settle(s);
  if (s.error != 0) return;
  if (const int error = WriteHanded(b, Handed{from, n, s.file, s.write, site}); error != 0) Refuse(s, error, site);
}

// Appends bytes that fill the buffer at least: the buffer is completed and
// handed over, whole buffers of what is left go straight, and the rest is
// buffered.
[[gnu::noinline]] void PutAcross(ReportStream& s, const unsigned char* from, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  const std::size_t free = b.capacity - b.used;
  std::memcpy(b.bytes + b.used, from, free);
  b.used = b.capacity;
  from += free;
  n -= free;
  HandOverWholeBuffers(s, site);
  if (n >= b.capacity) {
    const std::size_t whole = n - n % b.capacity;
    WriteStraight(s, from, whole, site);
    from += whole;
    n -= whole;
  }
  std::memcpy(b.bytes, from, n);
  b.used = n;
}

// Appends n bytes: in place where they fit before the capacity, else the
// slow way, PutAcross, with the site of the public function's caller, which
// that function alone knows and passes in.
[[gnu::always_inline]] inline void Append(ReportStream& s, const unsigned char* from, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  if (n >= b.capacity - b.used) [[unlikely]] {
    PutAcross(s, from, n, site);
    return;
  }
  std::memcpy(b.bytes + b.used, from, n);
  b.used += n;
}

constexpr unsigned char LineEnd[2] = {'\r', '\n'};

// Ends the writer thread and frees the buffers.
void FreeBuffer(ReportStream& s) {
  if (s.buffer == nullptr) return;
  Settle(s);
  StopWriter(*s.buffer);
  for (void* storage : s.buffer->storage) std::free(storage);
  s.buffer->~ReportBuffer();
  std::free(s.buffer);
  s.buffer = nullptr;
}

}  // namespace

bool WriterThreadPays(bool held_in_memory, int usable_processors) { return held_in_memory && usable_processors >= 3; }

bool WriterThreadPays(platform::FileHandle file) {
  return WriterThreadPays(platform::HeldInMemory(file), platform::UsableProcessors());
}

void OpenReport(ReportStream& s, platform::FileHandle file, std::size_t capacity) {
  if (capacity == 0) capacity = 1;
  // Whatever an earlier use of the stream handed over is done with first.
  if (s.buffer != nullptr && s.buffer->capacity != capacity) FreeBuffer(s);
  if (s.buffer != nullptr) {
    Settle(s);
    StopWriter(*s.buffer);
  }
  s.file = file;
  s.error = 0;
  if (s.buffer == nullptr) {
    // Storage of the C library's, as for the buffers themselves.
    void* fields = std::malloc(sizeof(ReportBuffer));
    if (fields == nullptr) RaiseOutOfMemory();
    auto* b = new (fields) ReportBuffer;
    b->capacity = capacity;
    if (!AllocateSlot(*b, 0)) {
      b->~ReportBuffer();
      std::free(fields);
      RaiseOutOfMemory();
    }
    s.buffer = b;
  }
  ReportBuffer& b = *s.buffer;
  b.current = 0;
  b.bytes = b.slot[0];
  b.used = 0;
  b.failed_site = nullptr;
  b.no_thread = false;
  b.refused.store(0, std::memory_order_relaxed);
  b.refused_site = nullptr;
  b.written = 0;
  b.reserved_end = 0;
  b.reserving = true;
  b.retried = false;
  b.holds_room = false;
}

void ResetReport(ReportStream& s) {
  FreeBuffer(s);
  s = ReportStream{};
}

bool FlushReport(ReportStream& s) {
  // A stream whose buffer could not be had holds nothing.
  if (s.buffer == nullptr) return s.error == 0;
  ReportBuffer& b = *s.buffer;
  if (b.used > 0) HandOverBuffer(s, b.used, __builtin_return_address(0));
  b.used = 0;
  Settle(s);
  StopWriter(b);
  b.current = 0;
  b.bytes = b.slot[0];
  if (b.holds_room) {
    platform::ReleaseSpace(s.file);
    b.holds_room = false;
    b.reserved_end = b.written;
  }
  return s.error == 0;
}

void SettleReport(ReportStream& s) {
  if (s.buffer != nullptr) Settle(s);
}

RunFailure ReportWriteFailure(const ReportStream& s) {
  const void* site = s.buffer != nullptr ? s.buffer->failed_site : nullptr;
  return InOutFailureAt(s.error, site != nullptr ? site : __builtin_return_address(0));
}

void RaiseWriteFailure(const ReportStream& s) { throw ReportWriteFailure(s); }

ReportRoom ReserveReport(ReportStream& s, std::size_t n) {
  CheckRange(static_cast<std::int64_t>(n), 0, LargestReservation);
  ReportBuffer& b = *s.buffer;
  const std::size_t end = b.capacity > b.used + n ? b.capacity : b.used + n;
  return ReportRoom{b.bytes + b.used, b.bytes + end};
}

void CommitReport(ReportStream& s, const unsigned char* end) {
  ReportBuffer& b = *s.buffer;
  const std::int64_t used = end - b.bytes;
  CheckRange(used, static_cast<std::int64_t>(b.used), static_cast<std::int64_t>(b.capacity + LargestReservation));
  b.used = static_cast<std::size_t>(used);
  if (b.used >= b.capacity) HandOverWholeBuffers(s, __builtin_return_address(0));
}

void WriteBytes(ReportStream& s, const void* bytes, std::size_t n) {
  // An empty string may come without storage (a null pointer), which memcpy must not see.
  if (n == 0) return;
  Append(s, static_cast<const unsigned char*>(bytes), n, __builtin_return_address(0));
}

void WriteByte(ReportStream& s, unsigned char byte) { Append(s, &byte, 1, __builtin_return_address(0)); }

void WriteInt(ReportStream& s, std::int32_t v) {
  unsigned char text[16];
  Append(s, text, static_cast<std::size_t>(PutSignedDecimal(text, v) - text), __builtin_return_address(0));
}

void WriteIntWidth(ReportStream& s, std::int32_t v, std::int32_t w) {
  static constexpr unsigned char spaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const void* const site = __builtin_return_address(0);
  unsigned char text[16];
  const std::size_t length = static_cast<std::size_t>(PutSignedDecimal(text, v) - text);
  for (std::int64_t pad = std::int64_t{w} - static_cast<std::int64_t>(length); pad > 0; pad -= sizeof spaces) {
    const std::size_t n = pad < std::int64_t{sizeof spaces} ? static_cast<std::size_t>(pad) : sizeof spaces;
    Append(s, spaces, n, site);
  }
  Append(s, text, length, site);
}

void WriteLineEnd(ReportStream& s) { Append(s, LineEnd, 2, __builtin_return_address(0)); }

void WriteTextLine(ReportStream& s, std::string_view text) {
  const void* const site = __builtin_return_address(0);
  if (!text.empty()) Append(s, reinterpret_cast<const unsigned char*>(text.data()), text.size(), site);
  Append(s, LineEnd, 2, site);
  CheckReport(s);
}

}  // namespace fsm
