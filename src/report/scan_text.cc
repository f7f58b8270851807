#include <algorithm>
#include <array>
#include <cstring>

#include "base/decimal.h"
#include "base/line_end.h"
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
  TraceWriter w{nullptr, nullptr, 0};
  TakeRoom(w);
  ForEachPosition(1, text.length, [&](std::int32_t i, const PositionCounter& line_start) {
    PutTraceLine(w, line_start, text, i, f, m, tail);
  });
  CommitReport(Report, w.out);
  CheckReport(Report);
}

}  // namespace fsm
