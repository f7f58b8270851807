// The trace in turns: the walk that finds where each buffer starts, the
// claims, and the threads that fill and write the buffers; the way it
// works is trace_line.h's.
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/platform.h"
#include "report/trace_line.h"

namespace fsm {
namespace {

// The start of line i, with the state before it, at byte `start` of the
// trace's buffers; byte 0 is the start of the first buffer, which holds
// the report's bytes before the trace.
struct LineAt {
  std::int64_t i;
  std::int32_t q;
  std::int64_t start;
};

// The length of a trace line by the state before it and its byte, all
// but the digits of its position and, where it ends a match, of the
// match's start; none for a byte 0, whose line the turns never take.
struct LineLengths {
  unsigned char of[MaxState + 1][256];
};
static_assert(LongestLine < 256);

// The lengths for states 0..m; false when a cell of them is out of range,
// when the calling thread's checks are to find it.
bool MakeLineLengths(LineLengths& lengths, const TransitionTable& f, std::int32_t m, const MatchTail& tail) {
  for (std::int32_t q = 0; q <= m; ++q) {
    lengths.of[q][0] = 0;
    for (std::int32_t c = 1; c <= 255; ++c) {
      const std::int32_t v = f.cell[q][c - 1];
      if (v < 0 || v > m) return false;
      std::size_t length = LineStartText.size() + LengthOf(StateBefore[static_cast<std::size_t>(q)]) +
                           LengthOf(CellValue[static_cast<std::size_t>(v)]) + LineEnd.size();
      if (v == m) length += tail.length + 1;
      lengths.of[q][c] = static_cast<unsigned char>(length);
    }
  }
  return true;
}

// What the threads of the turns share. The fields under the lock are the
// walk's; the rest is fixed before the threads start.
struct TraceTurns {
  const ByteString* text;
  const TransitionTable* f;
  std::int32_t m;
  const MatchTail* tail;
  const LineLengths* lengths;
  std::int64_t last;  // the last line the turns may take: before a byte 0, and in T
  std::int64_t turn_bytes;    // each buffer's
  const unsigned char* head;  // the report before the trace in the first buffer
  const void* site;           // a refused write's code offset

  std::mutex lock{};
  std::uint64_t claimed = 0;  // buffers claimed so far
  LineAt next{};              // the line that holds the first byte of buffer `claimed`
  bool done = false;          // no whole buffer is left, or a write was refused
};

// Walks from line a on to the line that holds byte b, through the lines
// up to r.last. False when they end first.
bool WalkTo(const TraceTurns& r, LineAt& a, std::int64_t b) {
  const unsigned char* const bytes = r.text->bytes;
  const LineLengths& lengths = *r.lengths;
  std::int64_t i = a.i;
  std::int32_t q = a.q;
  std::int64_t start = a.start;
  std::size_t digits = DecimalLength(static_cast<std::uint32_t>(i));
  std::int64_t more_digits = 1;
  for (std::size_t d = 0; d < digits; ++d) more_digits *= 10;
  for (; i <= r.last; ++i) {
    if (i == more_digits) {
      ++digits;
      more_digits *= 10;
    }
    const unsigned char c = bytes[i - 1];
    const std::int32_t v = r.f->cell[q][c - 1];
    std::int64_t length = lengths.of[q][c] + static_cast<std::int64_t>(digits);
    if (v == r.m) [[unlikely]]
      length += static_cast<std::int64_t>(DecimalLength(static_cast<std::uint32_t>(i - r.m + 1)));
    if (start + length > b) {
      a = LineAt{i, q, start};
      return true;
    }
    start += length;
    q = v;
  }
  return false;
}

// One buffer to fill: the k-th, from the line that holds its first byte to
// the one that holds its last.
struct Claim {
  std::uint64_t k;
  LineAt first;
  std::int64_t last;
};

// Claims the next whole buffer; false when there is none, or the turns are
// crowded out (the calling thread then goes on alone, the usual way).
bool ClaimBuffer(TraceTurns& r, Claim& claim) {
  std::lock_guard<std::mutex> held(r.lock);
  if (r.done || ReportTurnRefused(Report) || ReportTurnsCrowded(Report)) return false;
  LineAt end = r.next;
  if (!WalkTo(r, end, static_cast<std::int64_t>(r.claimed + 1) * r.turn_bytes)) {
    r.done = true;
    return false;
  }
  claim = Claim{r.claimed++, r.next, end.i};
  r.next = end;
  return true;
}

// Stores at out line `at` from its byte skip on, the rest of it; returns the
// end, and in *cell the line's cell, the state after it.
unsigned char* PutLineFrom(const TraceTurns& r, unsigned char* out, const LineAt& at, std::int64_t skip,
                          std::int32_t* cell) {
  unsigned char line[LongestTraceLine];
  const unsigned char c = r.text->bytes[at.i - 1];
  *cell = r.f->cell[at.q][c - 1];
  const unsigned char* end =
      StoreLine(line, CounterAt(static_cast<std::int32_t>(at.i)), c, at.q, *cell, at.i, r.m, *r.tail);
  const auto length = static_cast<std::size_t>(end - line - skip);
  std::memcpy(out, line + skip, length);
  return out + length;
}

// Fills buffer claim.k at buf: the end of the line it starts in, then whole
// lines up to the one it ends in, which spills past it. The first buffer
// holds the report before the trace already.
void FillBuffer(const TraceTurns& r, unsigned char* buf, const Claim& claim) {
  const ByteString& T = *r.text;
  const std::int64_t begin = static_cast<std::int64_t>(claim.k) * r.turn_bytes;
  unsigned char* out = buf;
  std::int64_t i = claim.first.i;
  std::int32_t q = claim.first.q;
  if (claim.first.start < begin) {
    out = PutLineFrom(r, out, claim.first, begin - claim.first.start, &q);
    ++i;
  } else {
    // The first buffer starts with the report so far, which the stream holds.
    std::memcpy(out, r.head, static_cast<std::size_t>(claim.first.start - begin));
    out += claim.first.start - begin;
  }
  ForEachPosition(static_cast<std::int32_t>(i), static_cast<std::int32_t>(claim.last),
                  [&](std::int32_t at, const PositionCounter& line_start) {
                    const unsigned char c = T.bytes[at - 1];
                    const std::int32_t v = r.f->cell[q][c - 1];
                    out = StoreLine(out, line_start, c, q, v, at, r.m, *r.tail);
                    q = v;
                  });
}

// One thread's part: fills and writes each buffer it claims.
void FillInTurns(TraceTurns& r, std::size_t thread) {
  unsigned char* buf = TurnBuffer(Report, thread);
  Claim claim{};
  while (ClaimBuffer(r, claim)) {
    FillBuffer(r, buf, claim);
    if (!WriteReportInTurn(Report, claim.k, buf, r.site)) return;
  }
}

struct TurnThread {
  TraceTurns* turns;
  std::size_t thread;
};

void RunTurnThread(void* context) {
  const auto& t = *static_cast<const TurnThread*>(context);
  FillInTurns(*t.turns, t.thread);
}

// The turns themselves, once the walk is set up; see ScanInTurns.
Resume TakeTurns(TraceTurns& r, std::size_t threads) {
  if (!BeginReportTurns(Report, threads)) return Resume{1, 0};
  TurnThread helpers[MostTurnThreads];
  platform::Thread* started[MostTurnThreads] = {};
  bool any = false;
  for (std::size_t t = 1; t < threads; ++t) {
    helpers[t] = TurnThread{&r, t};
    started[t] = platform::StartThread(RunTurnThread, &helpers[t]);
    any = any || started[t] != nullptr;
  }
  // Alone, this thread writes the usual way.
  if (any) FillInTurns(r, 0);
  for (platform::Thread* thread : started) {
    if (thread != nullptr) platform::JoinThread(thread);
  }
  EndReportTurns(Report, r.claimed);
  if (r.claimed == 0) return Resume{1, 0};
  const LineAt& at = r.next;
  const std::int64_t skip = static_cast<std::int64_t>(r.claimed) * r.turn_bytes - at.start;
  if (Report.error != 0 || skip == 0) return Resume{static_cast<std::int32_t>(at.i), at.q};
  unsigned char rest[LongestTraceLine];
  std::int32_t v = 0;
  const unsigned char* rest_end = PutLineFrom(r, rest, at, skip, &v);
  WriteBytes(Report, rest, static_cast<std::size_t>(rest_end - rest));
  return Resume{static_cast<std::int32_t>(at.i + 1), v};
}

}  // namespace

[[gnu::noinline]] Resume ScanInTurns(const ByteString& T, const TransitionTable& f, std::int32_t m,
                                     const MatchTail& tail, std::size_t threads) {
  const void* const site = __builtin_return_address(0);
  // The lengths take up to 100 KiB: the C library's storage, as the buffers'.
  auto* lengths = static_cast<LineLengths*>(std::malloc(sizeof(LineLengths)));
  if (lengths == nullptr) return Resume{1, 0};
  Resume from{1, 0};
  if (MakeLineLengths(*lengths, f, m, tail)) {
    const void* zero = std::memchr(T.bytes, 0, static_cast<std::size_t>(T.length));
    TraceTurns r{.text = &T,
                 .f = &f,
                 .m = m,
                 .tail = &tail,
                 .lengths = lengths,
                 .last = zero != nullptr ? static_cast<const unsigned char*>(zero) - T.bytes : T.length,
                 .turn_bytes = static_cast<std::int64_t>(ReportTurnBytes(Report)),
                 .head = ReportHead(Report),
                 .site = site};
    r.next = LineAt{1, 0, static_cast<std::int64_t>(ReportUsed(Report))};
    from = TakeTurns(r, threads);
  }
  std::free(lengths);
  return from;
}

}  // namespace fsm
