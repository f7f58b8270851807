#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <mutex>

#include "base/decimal.h"
#include "base/line_end.h"
#include "platform/platform.h"
#include "report/position_counter.h"
#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

// The trace writes some 35 bytes for every byte of T, so a line is put
// together in the report's room with a few stores of whole words: the line
// start, each fixed piece with the number that follows it, and the match
// tail are each one store of 16 bytes or more at the place they go, and the
// place moves on by the piece's real length. A store may spill past its
// piece; the next piece overwrites the spill, and nothing past the end
// committed is ever part of the report.

// The widest a state's number is: the digits of MaxState.
constexpr std::size_t WidestState = DecimalLength(MaxState);

// A piece of a trace line that holds a state number: 16 bytes, loaded and
// stored at once. Its last byte is the piece's real length.
struct StatePiece {
  unsigned char text[16];
};
constexpr std::size_t LengthByte = sizeof StatePiece{}.text - 1;

constexpr std::size_t LengthOf(const StatePiece& piece) { return piece.text[LengthByte]; }

using StatePieces = std::array<StatePiece, MaxState + 1>;

// For each state v: before, v in decimal, then after, which is stored with
// the piece but not counted in its length.
constexpr StatePieces MakeStatePieces(std::string_view before, std::string_view after) {
  StatePieces pieces{};
  for (std::uint32_t v = 0; v <= MaxState; ++v) {
    StatePiece& piece = pieces[v];
    unsigned char* out = piece.text;
    for (char b : before) *out++ = static_cast<unsigned char>(b);
    out = PutDecimal(out, v);
    piece.text[LengthByte] = static_cast<unsigned char>(out - piece.text);
    for (char b : after) *out++ = static_cast<unsigned char>(b);
  }
  return pieces;
}

// Where the byte c goes in a piece: just after its first quote.
constexpr std::size_t ByteIn(std::string_view piece) { return piece.find('\'') + 1; }

// "] = 'c', f[" and q, the state before the byte, with a blank for c.
constexpr std::string_view BeforeStateText = "] = ' ', f[";
constexpr std::size_t ByteInStatePiece = ByteIn(BeforeStateText);
constexpr StatePieces StateBefore = MakeStatePieces(BeforeStateText, "");
static_assert(BeforeStateText.size() + WidestState <= LengthByte);

// ", 'c'] = " and the cell's value, with a blank for c; then a line end,
// which is part of the line only when no match tail follows.
constexpr std::string_view CellText = ", ' '] = ";
constexpr std::size_t ByteInCellPiece = ByteIn(CellText);
constexpr StatePieces CellValue = MakeStatePieces(CellText, LineEnd);
static_assert(CellText.size() + WidestState + LineEnd.size() <= LengthByte);

// The match tail up to its position: ", мы попали в состояние ", m and
// ", следовательно образец входит в текст с позиции ", made once per scan
// and copied whole, in stores of 16 bytes, of which `length` count.
constexpr std::size_t LongestMatchTail = texts::MatchState.size() + WidestState + texts::MatchPosition.size();
struct MatchTail {
  unsigned char text[(LongestMatchTail + 15) / 16 * 16];
  std::size_t length;
};

MatchTail MakeMatchTail(std::int32_t m) {
  MatchTail tail{};
  unsigned char* out = tail.text;
  std::memcpy(out, texts::MatchState.data(), texts::MatchState.size());
  out = PutDecimal(out + texts::MatchState.size(), static_cast<std::uint32_t>(m));
  std::memcpy(out, texts::MatchPosition.data(), texts::MatchPosition.size());
  tail.length = static_cast<std::size_t>(out + texts::MatchPosition.size() - tail.text);
  return tail;
}

// What ends a match tail after its position: a full stop and the line end.
constexpr std::array<unsigned char, 3> TailEnd = {'.', LineEnd[0], LineEnd[1]};

// Where the match tail starts at the latest: after the line start, the
// state piece and the cell piece, each at its longest.
constexpr std::size_t LatestTailStart =
    LongestLineStart + BeforeStateText.size() + WidestState + CellText.size() + WidestState;
// A trace line at its longest: up to the match tail, the tail with the
// longest position, and its end.
constexpr std::size_t LongestLine = LatestTailStart + LongestMatchTail + DecimalLength(INT32_MAX) + TailEnd.size();

// The room a trace line is put together in: its longest form and the spill
// of its last store, a word store of 16 bytes at most past the start of a
// piece, or the whole match tail from its start.
constexpr std::size_t LongestTraceLine =
    std::max(LongestLine + sizeof StatePiece{}.text, LatestTailStart + sizeof MatchTail{}.text);
static_assert(LongestTraceLine <= LargestReservation);

// The trace's place in the report: the room, where the next byte goes, and
// the state of the automaton. A local of the scan and never taken by
// address beyond it, so the stores into the room leave it in registers.
struct TraceWriter {
  unsigned char* out;
  unsigned char* last_start;  // a line may start here at the latest, or the room is used up
  std::int32_t q;
};

// Fresh room for lines after the bytes committed so far.
[[gnu::always_inline]] inline void TakeRoom(TraceWriter& w) {
  const ReportRoom room = ReserveReport(Report, LongestTraceLine);
  w.out = room.begin;
  w.last_start = room.end - LongestTraceLine;
}

// The I/O check: one test of the stream's sticky error, which commits what
// the line holds so far before it raises.
[[gnu::always_inline]] inline void CheckTrace(const TraceWriter& w) {
  if (Report.error != 0) [[unlikely]] {
    CommitReport(Report, w.out);
    RaiseWriteFailure(Report);
  }
}

// The body of a trace line: "T[i] = 'c', f[q, 'c'] = " and the cell, with
// the line end stored after it; its I/O check. Returns the cell.
[[gnu::always_inline]] inline std::int32_t PutBody(TraceWriter& w, const PositionCounter& line_start, unsigned char c,
                                                   const TransitionTable& f, std::int32_t m) {
  if (w.out > w.last_start) [[unlikely]] {
    CommitReport(Report, w.out);
    TakeRoom(w);
  }
  w.out = PutLineStart(w.out, line_start);
  const StatePiece& before = StateBefore[static_cast<std::size_t>(w.q)];
  std::memcpy(w.out, before.text, sizeof before.text);
  w.out[ByteInStatePiece] = c;
  w.out += LengthOf(before);
  if (c == 0) [[unlikely]] {
    // The column check fails for a byte 0: what is written so far stays.
    std::memcpy(w.out, CellText.data(), CellText.size());
    w.out[ByteInCellPiece] = c;
    CommitReport(Report, w.out + CellText.size());
  }
  const std::int32_t v = Cell(f, w.q, c);
  if (v < 0 || v > m) [[unlikely]] {
    CommitReport(Report, w.out);
    CheckRange(v, 0, m);
  }
  const StatePiece& cell = CellValue[static_cast<std::size_t>(v)];
  std::memcpy(w.out, cell.text, sizeof cell.text);
  w.out[ByteInCellPiece] = c;
  w.out += LengthOf(cell);
  CheckTrace(w);
  return v;
}

// The match tail of the line of position i, where an occurrence of P ends,
// with the line end stored after it; its I/O check.
[[gnu::always_inline]] inline void PutMatchTail(TraceWriter& w, const MatchTail& tail, std::int32_t i, std::int32_t m) {
  // The start of the occurrence, i - m + 1, is at least 1: q <= i.
  const std::int32_t start = CheckedAdd(CheckedSub(i, m), 1);
  std::memcpy(w.out, tail.text, sizeof tail.text);
  w.out = PutDecimal(w.out + tail.length, static_cast<std::uint32_t>(start));
  std::memcpy(w.out, TailEnd.data(), TailEnd.size());
  w.out += TailEnd.size() - LineEnd.size();
  CheckTrace(w);
}

// The line end, stored already after the cell or the match tail; its I/O check.
[[gnu::always_inline]] inline void PutLineEnd(TraceWriter& w) {
  w.out += LineEnd.size();
  CheckTrace(w);
}

// The trace line of position i: the body, a match tail where the new state
// is m, and the line end.
[[gnu::always_inline]] inline void PutTraceLine(TraceWriter& w, const PositionCounter& line_start, const ByteString& T,
                                                std::int32_t i, const TransitionTable& f, std::int32_t m,
                                                const MatchTail& tail) {
  CheckRange(i, 1, T.length);
  w.q = PutBody(w, line_start, T.bytes[i - 1], f, m);
  if (w.q == m) PutMatchTail(w, tail, i, m);
  PutLineEnd(w);
}

// The trace in turns. Each of a few threads puts whole buffers of the
// trace together in a buffer of its own and writes each one itself, in the
// report's order (WriteReportInTurn), so that the system copies the bytes
// out of the cache that holds them, while the other threads go on with the
// buffers after it. Every line's length is known beforehand from its
// position, the state before it and the cell, so where each buffer starts,
// at which line and how far into it, is found by a walk over T that runs
// the automaton and formats nothing: the walk is the one shared part, under
// a lock, and each thread claims the next buffer with it.
//
// The turns take the trace up to the last whole buffer before the first
// line that would fail (a byte 0, a cell out of range) or the end of T; the
// calling thread then writes the rest the usual way, from the middle of the
// line where the last buffer ended, and every failure there is the one it
// would be without turns. A refused write ends the turns: what was claimed
// is dropped in order, and the refusal is the stream's error.

// The shortest trace line: position 1, states of one digit, no match.
constexpr std::size_t ShortestLine =
    LineStartText.size() + 1 + BeforeStateText.size() + 1 + CellText.size() + 1 + LineEnd.size();

// The start of line i, with the state before it, at byte `start` of the
// trace's buffers; byte 0 is the start of the first buffer, which holds
// the report's bytes before the trace.
struct LineAt {
  std::int64_t i;
  std::int32_t q;
  std::int64_t start;
};

// Line i whole at out, the state before it q and the cell v, with the spill
// of its stores past its end; returns the end.
[[gnu::always_inline]] inline unsigned char* StoreLine(unsigned char* out, const PositionCounter& line_start,
                                                      unsigned char c, std::int32_t q, std::int32_t v, std::int64_t i,
                                                      std::int32_t m, const MatchTail& tail) {
  out = PutLineStart(out, line_start);
  const StatePiece& before = StateBefore[static_cast<std::size_t>(q)];
  std::memcpy(out, before.text, sizeof before.text);
  out[ByteInStatePiece] = c;
  out += LengthOf(before);
  const StatePiece& cell = CellValue[static_cast<std::size_t>(v)];
  std::memcpy(out, cell.text, sizeof cell.text);
  out[ByteInCellPiece] = c;
  out += LengthOf(cell);
  if (v == m) {
    std::memcpy(out, tail.text, sizeof tail.text);
    out = PutDecimal(out + tail.length, static_cast<std::uint32_t>(i - m + 1));
    std::memcpy(out, TailEnd.data(), TailEnd.size());
    out += TailEnd.size() - LineEnd.size();
  }
  return out + LineEnd.size();
}

// The length of a trace line by the state before it and its byte, all
// but the digits of its position and, where it ends a match, of the
// match's start. Zero where the line would fail: a byte 0, a cell out of range.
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
  std::int64_t capacity;
  const unsigned char* head;  // the report before the trace in the first buffer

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

// Claims the next whole buffer; false when there is none.
bool ClaimBuffer(TraceTurns& r, Claim& claim) {
  std::lock_guard<std::mutex> held(r.lock);
  if (r.done || ReportTurnRefused(Report)) return false;
  LineAt end = r.next;
  if (!WalkTo(r, end, static_cast<std::int64_t>(r.claimed + 1) * r.capacity)) {
    r.done = true;
    return false;
  }
  claim = Claim{r.claimed++, r.next, end.i};
  r.next = end;
  return true;
}

// Fills buffer claim.k at buf: the end of the line it starts in, then whole
// lines up to the one it ends in, which spills past it. The first buffer
// holds the report before the trace already.
void FillBuffer(const TraceTurns& r, unsigned char* buf, const Claim& claim) {
  const ByteString& T = *r.text;
  const std::int64_t begin = static_cast<std::int64_t>(claim.k) * r.capacity;
  unsigned char* out = buf;
  std::int64_t i = claim.first.i;
  std::int32_t q = claim.first.q;
  if (claim.first.start < begin) {
    unsigned char line[LongestTraceLine];
    const unsigned char c = T.bytes[i - 1];
    const std::int32_t v = r.f->cell[q][c - 1];
    const unsigned char* end = StoreLine(line, CounterAt(static_cast<std::int32_t>(i)), c, q, v, i, r.m, *r.tail);
    const std::int64_t skip = begin - claim.first.start;
    std::memcpy(out, line + skip, static_cast<std::size_t>(end - line - skip));
    out += end - line - skip;
    q = v;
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
void FillInTurns(TraceTurns& r, std::size_t thread, const void* site) {
  unsigned char* buf = TurnBuffer(Report, thread);
  Claim claim{};
  while (ClaimBuffer(r, claim)) {
    FillBuffer(r, buf, claim);
    if (!WriteReportInTurn(Report, claim.k, buf, site)) return;
  }
}

struct TurnThread {
  TraceTurns* turns;
  std::size_t thread;
  const void* site;
};

void RunTurnThread(void* context) {
  const auto& t = *static_cast<const TurnThread*>(context);
  FillInTurns(*t.turns, t.thread, t.site);
}

// Where the calling thread goes on with the trace: line i, the state before it q.
struct Resume {
  std::int32_t i;
  std::int32_t q;
};

// The whole buffers of the trace before the first line that would fail, in
// turns of `threads` threads, this one among them, and then the rest of the
// line the last one ended in. Only a trace of a whole buffer or more takes
// turns; line 1 is where the calling thread goes on otherwise. A refused
// write's site is the call of this routine, in the trace.
Resume TakeTurns(TraceTurns& r, std::size_t threads, const void* site) {
  const ByteString& T = *r.text;
  if (!BeginReportTurns(Report, threads)) return Resume{1, 0};
  TurnThread helpers[MostTurnThreads];
  platform::Thread* started[MostTurnThreads] = {};
  bool any = false;
  for (std::size_t t = 1; t < threads; ++t) {
    helpers[t] = TurnThread{&r, t, site};
    started[t] = platform::StartThread(RunTurnThread, &helpers[t]);
    any = any || started[t] != nullptr;
  }
  // Alone, this thread writes the usual way.
  if (any) FillInTurns(r, 0, site);
  for (platform::Thread* thread : started) {
    if (thread != nullptr) platform::JoinThread(thread);
  }
  EndReportTurns(Report, r.claimed);
  if (r.claimed == 0) return Resume{1, 0};
  const LineAt& at = r.next;
  const std::int64_t skip = static_cast<std::int64_t>(r.claimed) * r.capacity - at.start;
  if (Report.error != 0 || skip == 0) return Resume{static_cast<std::int32_t>(at.i), at.q};
  unsigned char line[LongestTraceLine];
  const unsigned char c = T.bytes[at.i - 1];
  const std::int32_t v = r.f->cell[at.q][c - 1];
  const unsigned char* line_end =
      StoreLine(line, CounterAt(static_cast<std::int32_t>(at.i)), c, at.q, v, at.i, r.m, *r.tail);
  WriteBytes(Report, line + skip, static_cast<std::size_t>(line_end - line - skip));
  return Resume{static_cast<std::int32_t>(at.i + 1), v};
}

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
                 .capacity = static_cast<std::int64_t>(ReportTurnBytes(Report)),
                 .head = ReportHead(Report)};
    r.next = LineAt{1, 0, static_cast<std::int64_t>(ReportUsed(Report))};
    from = TakeTurns(r, threads, site);
  }
  std::free(lengths);
  return from;
}

void WriteIntroduction() {
  WriteTextLine(Report, texts::ScanIntro1);
  WriteTextLine(Report, texts::ScanIntro2);
  WriteLineEnd(Report);
  CheckReport(Report);
}

}  // namespace

void ScanText(const ByteString& T, const TransitionTable& f, std::int32_t m) {
  WriteIntroduction();
  if (T.length == 0) return;

  CheckRange(m, 0, MaxState);
  const MatchTail tail = MakeMatchTail(m);
  // T is copied into a local, as is the writer, so that the stores into the
  // room do not make the compiler fetch them again after each one.
  const ByteString text = T;
  Resume from{1, 0};
  if (text.length >= static_cast<std::int64_t>(ReportTurnBytes(Report) / ShortestLine)) {
    const std::size_t threads = ReportTurnThreads(Report);
    if (threads > 1) from = ScanInTurns(text, f, m, tail, threads);
    CheckReport(Report);
  }
  TraceWriter w{nullptr, nullptr, from.q};
  TakeRoom(w);
  ForEachPosition(from.i, text.length, [&](std::int32_t i, const PositionCounter& line_start) {
    PutTraceLine(w, line_start, text, i, f, m, tail);
  });
  CommitReport(Report, w.out);
  CheckReport(Report);
}

}  // namespace fsm
