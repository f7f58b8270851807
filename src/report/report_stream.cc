// The report stream. It owns the gathering of the report's bytes in a buffer
// of `capacity` bytes, the framing of what it hands over into whole
// buffers, the write API and the one sticky error; the ordered writer
// (ordered_writer.h) takes what it hands over to the report file
// (report_file.h).
//
// Invariant, between any two calls: used < capacity. The report is handed
// over a whole number of buffers at a time, so that the system sees few,
// big writes. A room or a string that runs past the capacity is cut there:
// the whole buffers go, the rest starts the next one. Each buffer holds
// LargestReservation bytes more than the capacity, so that a room can be
// had whatever is used.
//
// Failures:
// - a refused write ends all writing: what is handed over after it is
//   dropped, so the file holds exactly the bytes the system accepted; the
//   stream learns of it where it is handed over, or in turns once the turns
//   have ended;
// - the failure carries the code offset of the call that handed the refused
//   bytes over (the routine that wrote them), whichever check finds it.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "base/decimal.h"
#include "base/line_end.h"
#include "report/ordered_writer.h"
#include "report/report.h"

namespace fsm {

ReportStream Report;

// Built fresh at each opening.
struct ReportBuffer {
  std::size_t capacity = 0;        // bytes gathered before they go to the system
  std::size_t used = 0;            // bytes of report waiting in bytes
  std::int64_t handed = 0;         // bytes handed over before them, written or dropped
  OrderedWriter writer;
};

namespace {

// The buffer the report is gathered in: the writer's.
unsigned char* Bytes(const ReportBuffer& b) { return FillingBuffer(b.writer); }

// The first refusal is the stream's error for good; later ones are dropped.
void KeepFirstRefusal(ReportStream& s, const Refusal& refusal) {
  if (s.error == 0 && refusal.error != 0) {
    s.error = refusal.error;
    s.error_site = refusal.site;
  }
}

// Sends n bytes to the file through the writer (the buffer's own, or the
// caller's, done with on return) and counts them; after a refusal they are
// counted and dropped.
void Send(ReportStream& s, const unsigned char* from, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  b.handed += static_cast<std::int64_t>(n);
  if (s.error != 0) return;
  KeepFirstRefusal(s, WriteOut(b.writer, from, n, site));
}

// Sends the whole buffers at the front of what is used; the rest starts the
// next buffer.
void SendWholeBuffers(ReportStream& s, const void* site) {
  ReportBuffer& b = *s.buffer;
  const std::size_t whole = b.used - b.used % b.capacity;
  const std::size_t rest = b.used - whole;
  Send(s, Bytes(b), whole, site);
  std::memmove(Bytes(b), Bytes(b) + whole, rest);
  b.used = rest;
}

// Appends bytes that fill the buffer at least: the buffer is completed and
// sent, whole buffers of what is left are sent from where they are, and the
// rest is buffered.
[[gnu::noinline]] void PutAcross(ReportStream& s, const unsigned char* from, std::size_t n, const void* site) {
  ReportBuffer& b = *s.buffer;
  const std::size_t free = b.capacity - b.used;
  std::memcpy(Bytes(b) + b.used, from, free);
  b.used = b.capacity;
  from += free;
  n -= free;
  SendWholeBuffers(s, site);
  if (n >= b.capacity) {
    const std::size_t whole = n - n % b.capacity;
    Send(s, from, whole, site);
    from += whole;
    n -= whole;
  }
  std::memcpy(Bytes(b), from, n);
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
  std::memcpy(Bytes(b) + b.used, from, n);
  b.used += n;
}

// Ends the writer, once every write handed over is made, and frees the state.
void EndStream(ReportStream& s) {
  if (s.buffer == nullptr) return;
  EndWriter(s.buffer->writer);
  std::destroy_at(s.buffer);
  std::free(s.buffer);
  s.buffer = nullptr;
}

}  // namespace

void OpenReport(ReportStream& s, ReportFile file, std::size_t capacity) {
  if (capacity == 0) capacity = 1;
  EndStream(s);
  const auto waiting = s.waiting;
  s = ReportStream{.file = file.handle, .calls = file.calls, .threads = file.threads, .clock = file.clock};
  s.waiting = waiting;
  // Storage of the C library's, as for the buffers themselves.
  void* storage = std::malloc(sizeof(ReportBuffer));
  if (storage == nullptr) RaiseOutOfMemory();
  auto* b = new (storage) ReportBuffer{.capacity = capacity, .writer = NewWriter(file, capacity, LargestReservation)};
  if (Bytes(*b) == nullptr) {
    std::destroy_at(b);
    std::free(storage);
    RaiseOutOfMemory();
  }
  s.buffer = b;
}

void OpenReport(ReportStream& s, platform::FileHandle file, std::size_t capacity) {
  OpenReport(s, ReportFile{.handle = file, .calls = s.calls, .threads = s.threads, .clock = s.clock}, capacity);
}

void ResetReport(ReportStream& s) {
  EndStream(s);
  s = ReportStream{};
}

bool FlushReport(ReportStream& s) {
  // A stream whose buffer could not be had holds nothing.
  if (s.buffer == nullptr) return s.error == 0;
  ReportBuffer& b = *s.buffer;
  if (b.used > 0) Send(s, Bytes(b), b.used, __builtin_return_address(0));
  b.used = 0;
  GiveBackRoom(b.writer);
  return s.error == 0;
}

std::int64_t ReportLength(const ReportStream& s) {
  return s.buffer != nullptr ? s.buffer->handed + static_cast<std::int64_t>(s.buffer->used) : 0;
}

RunFailure ReportWriteFailure(const ReportStream& s) { return InOutFailureAt(s.error, s.error_site); }

void RaiseWriteFailure(const ReportStream& s) { throw ReportWriteFailure(s); }

ReportRoom ReserveReport(ReportStream& s, std::size_t n) {
  CheckRange(static_cast<std::int64_t>(n), 0, LargestReservation);
  ReportBuffer& b = *s.buffer;
  const std::size_t end = b.capacity > b.used + n ? b.capacity : b.used + n;
  return ReportRoom{Bytes(b) + b.used, Bytes(b) + end};
}

void CommitReport(ReportStream& s, const unsigned char* end) {
  ReportBuffer& b = *s.buffer;
  const std::int64_t used = end - Bytes(b);
  CheckRange(used, static_cast<std::int64_t>(b.used), static_cast<std::int64_t>(b.capacity + LargestReservation));
  b.used = static_cast<std::size_t>(used);
  if (b.used >= b.capacity) SendWholeBuffers(s, __builtin_return_address(0));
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

// The line end as the bytes the buffer takes.
static const unsigned char* LineEndBytes() { return reinterpret_cast<const unsigned char*>(LineEnd.data()); }

void WriteLineEnd(ReportStream& s) { Append(s, LineEndBytes(), LineEnd.size(), __builtin_return_address(0)); }

void WriteTextLine(ReportStream& s, std::string_view text) {
  const void* const site = __builtin_return_address(0);
  if (!text.empty()) Append(s, reinterpret_cast<const unsigned char*>(text.data()), text.size(), site);
  Append(s, LineEndBytes(), LineEnd.size(), site);
  CheckReport(s);
}

std::size_t ReportUsed(const ReportStream& s) { return s.buffer != nullptr ? s.buffer->used : 0; }

std::size_t ReportTurnThreads(const ReportStream& s, std::int64_t chunks) {
  return s.buffer != nullptr && s.error == 0 ? TurnThreads(s.buffer->writer, chunks) : 1;
}

std::size_t ReportBufferBytes(const ReportStream& s) { return s.buffer->capacity; }

bool BeginReportTurns(ReportStream& s, std::size_t threads, std::size_t room) {
  return s.error == 0 && BeginTurns(s.buffer->writer, threads, room, s.clock);
}

unsigned char* TurnBuffer(const ReportStream& s, std::size_t thread) { return TurnBuffer(s.buffer->writer, thread); }

bool WriteReportHeadInTurn(ReportStream& s, const void* site) {
  return WriteReportInTurn(s, 0, Bytes(*s.buffer), s.buffer->used, site);
}

bool WriteReportInTurn(ReportStream& s, std::uint64_t k, unsigned char* bytes, std::size_t n, const void* site) {
  return WriteInTurn(s.buffer->writer, k, bytes, n, site);
}

bool ReportTurnRefused(const ReportStream& s) { return TurnRefused(s.buffer->writer); }

void NoteReportTurnWaiting(ReportStream& s, std::int64_t waited, std::int64_t elapsed) {
  NoteTurnThreadWaiting(s.buffer->writer, waited, elapsed);
}

bool ReportTurnsCrowded(const ReportStream& s) { return TurnsCrowdedOut(s.buffer->writer); }

void EndReportTurns(ReportStream& s) {
  ReportBuffer& b = *s.buffer;
  const WriteTurns& t = b.writer.turns;
  if (t.written > 0) {
    // The first turn's bytes were the ones the stream held; the stream holds
    // those carried from the last turn now, fewer than a buffer.
    b.handed += t.bytes - static_cast<std::int64_t>(t.carried);
    b.used = t.carried;
  }
  KeepFirstRefusal(s, EndTurns(b.writer, Bytes(b)));
}

}  // namespace fsm
