// The trace in chunks: the claims, the state each chunk starts in, and the
// threads that fill and write the chunks; the idea is trace_line.h's, the
// protocol of the turns the ordered writer's.
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/platform.h"
#include "report/ordered_writer.h"
#include "report/trace_line.h"

namespace fsm {

std::size_t LongestLineOf(std::int64_t n, std::int32_t m, std::size_t tail_length) {
  const std::size_t position = DecimalLength(static_cast<std::uint32_t>(n));
  const std::size_t state = DecimalLength(static_cast<std::uint32_t>(m));
  return LineStartText.size() + position + BeforeStateText.size() + state + CellText.size() + state + tail_length +
         position + TailEnd.size();
}

std::int64_t ChunkLines(std::size_t buffer_bytes, std::size_t longest_line) {
  const std::size_t room = ChunkBuffers * buffer_bytes > ShortestChunkRoom ? ChunkBuffers * buffer_bytes
                                                                           : ShortestChunkRoom;
  const std::size_t lines = room / longest_line;
  return lines > 0 ? static_cast<std::int64_t>(lines) : 1;
}

namespace {

// What the threads of the turns share: fixed before they start, but for
// the count of claims.
struct TraceChunks {
  const ByteString* text;
  const TransitionTable* f;
  std::int32_t m;
  const MatchTail* tail;
  std::int64_t last;   // the last line the chunks may take: before a byte 0, and in T
  std::int64_t lines;  // each chunk's
  std::int64_t count;  // chunks up to last
  const void* site;    // a refused write's code offset
  std::atomic<std::int64_t> claimed{0};  // claims made; those up to count are chunks
};

// True when every cell of states 0..m lies in 0..m: the chunks index the
// table with the states they meet unchecked.
bool CellsInRange(const TransitionTable& f, std::int32_t m) {
  for (std::int32_t q = 0; q <= m; ++q) {
    for (const std::int32_t v : f.cell[q]) {
      if (v < 0 || v > m) return false;
    }
  }
  return true;
}

// The state before line i, 1 <= i: the automaton run from state 0 over the
// (at most) m bytes before it, none of them a byte 0.
std::int32_t StateBefore(const TraceChunks& r, std::int64_t i) {
  const unsigned char* const bytes = r.text->bytes;
  std::int32_t q = 0;
  for (std::int64_t at = i - r.m > 1 ? i - r.m : 1; at < i; ++at) q = r.f->cell[q][bytes[at - 1] - 1];
  return q;
}

// The next chunk to fill, or -1 when none is left, a write was refused, or
// the turns are crowded out (the calling thread then goes on alone, the
// usual way). Claims come in order, so the chunks claimed are always the
// first ones.
std::int64_t ClaimChunk(TraceChunks& r) {
  if (ReportTurnRefused(Report) || ReportTurnsCrowded(Report)) return -1;
  const std::int64_t k = r.claimed.fetch_add(1, std::memory_order_relaxed);
  return k < r.count ? k : -1;
}

// Puts chunk k together at out; returns its end, with the spill of its last
// stores past it. What it reads is held in locals, so that the stores
// into the buffer do not make the compiler fetch it again after each one.
unsigned char* FillChunk(const TraceChunks& r, unsigned char* out, std::int64_t k) {
  const unsigned char* const bytes = r.text->bytes;
  const TransitionTable& f = *r.f;
  const std::int32_t m = r.m;
  const MatchTail tail = *r.tail;
  const std::int64_t first = k * r.lines + 1;
  const std::int64_t last = first + r.lines - 1 < r.last ? first + r.lines - 1 : r.last;
  std::int32_t q = StateBefore(r, first);
  unsigned char* at = out;
  ForEachPosition(static_cast<std::int32_t>(first), static_cast<std::int32_t>(last),
                  [&](std::int32_t i, const PositionCounter& line_start) {
                    const unsigned char c = bytes[i - 1];
                    const std::int32_t v = f.cell[q][c - 1];
                    at = StoreLine(at, line_start, c, q, v, i, m, tail);
                    q = v;
                  });
  return at;
}

// How often a thread asks how long it has waited for a processor: a read
// of a small file, some microseconds, against some 0.2 ms a chunk.
constexpr std::int64_t WaitingLookedAtEvery = 4;

// One thread's part: fills and writes each chunk it claims, chunk k in
// turn k + 1 (the first turn is the stream's bytes before the trace). A
// chunk claimed after a refusal still takes its turn, with nothing to
// write, so that the turns after it come.
void FillInTurns(TraceChunks& r, std::size_t thread) {
  unsigned char* const buf = TurnBuffer(Report, thread);
  // How long this thread waits for a processor, looked at every few chunks.
  std::int64_t (*const waiting)() = Report.waiting != nullptr ? Report.waiting : platform::ThreadWaitingTime;
  const std::int64_t waited_before = waiting();
  const auto began = std::chrono::steady_clock::now();
  std::int64_t chunks = 0;
  for (std::int64_t k = ClaimChunk(r); k >= 0; k = ClaimChunk(r)) {
    const unsigned char* end = ReportTurnRefused(Report) ? buf : FillChunk(r, buf, k);
    if (!WriteReportInTurn(Report, static_cast<std::uint64_t>(k) + 1, buf, static_cast<std::size_t>(end - buf),
                           r.site))
      return;
    if (++chunks % WaitingLookedAtEvery == 0 && waited_before >= 0) {
      const std::int64_t waited = waiting() - waited_before;
      const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
      NoteReportTurnWaiting(Report, waited, elapsed.count());
    }
  }
}

struct TurnThread {
  TraceChunks* chunks;
  std::size_t thread;
};

void RunTurnThread(void* context) {
  const auto& t = *static_cast<const TurnThread*>(context);
  FillInTurns(*t.chunks, t.thread);
}

// The turns themselves, once the chunks are set up; see ScanInTurns.
Resume TakeTurns(TraceChunks& r, std::size_t threads, std::size_t room) {
  if (!BeginReportTurns(Report, threads, room)) return Resume{1, 0};
  TurnThread helpers[MostTurnThreads];
  platform::Thread* started[MostTurnThreads] = {};
  bool any = false;
  for (std::size_t t = 1; t < threads; ++t) {
    helpers[t] = TurnThread{&r, t};
    started[t] = platform::StartThread(RunTurnThread, &helpers[t]);
    any = any || started[t] != nullptr;
  }
  // Alone, this thread writes the usual way; with helpers, it writes the
  // bytes before the trace first, then takes chunks as they do.
  if (any && WriteReportHeadInTurn(Report, r.site)) FillInTurns(r, 0);
  for (platform::Thread* thread : started) {
    if (thread != nullptr) platform::JoinThread(thread);
  }
  EndReportTurns(Report);
  const std::int64_t claimed = r.claimed.load(std::memory_order_relaxed);
  const std::int64_t done = claimed < r.count ? claimed : r.count;
  if (!any || Report.error != 0 || done == 0) return Resume{1, 0};
  const std::int64_t next = done * r.lines < r.last ? done * r.lines + 1 : r.last + 1;
  return Resume{static_cast<std::int32_t>(next), StateBefore(r, next)};
}

}  // namespace

[[gnu::noinline]] Resume ScanInTurns(const ByteString& T, const TransitionTable& f, std::int32_t m,
                                     const MatchTail& tail) {
  const void* const site = __builtin_return_address(0);
  const std::size_t longest = LongestLineOf(T.length, m, tail.length);
  const std::int64_t lines = ChunkLines(ReportBufferBytes(Report), longest);
  // Too short a text for chunks enough, whatever it holds.
  if (T.length < FewestTurnChunks * lines) return Resume{1, 0};
  const void* zero = std::memchr(T.bytes, 0, static_cast<std::size_t>(T.length));
  const std::int64_t last = zero != nullptr ? static_cast<const unsigned char*>(zero) - T.bytes : T.length;
  const std::int64_t count = (last + lines - 1) / lines;
  const std::size_t threads = ReportTurnThreads(Report, count);
  if (threads <= 1 || !CellsInRange(f, m)) return Resume{1, 0};
  TraceChunks r{.text = &T, .f = &f, .m = m, .tail = &tail, .last = last, .lines = lines, .count = count, .site = site};
  return TakeTurns(r, threads, static_cast<std::size_t>(lines) * longest);
}

}  // namespace fsm
