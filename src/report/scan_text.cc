// The trace of the automaton over T, line by line in the calling thread,
// each line checked where it can fail; a long trace goes in chunks first
// (trace_turns.cc), up to the line that would fail or the end of T.
#include "report/trace_line.h"

namespace fsm {
namespace {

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
  w.out = PutStatePiece(PutLineStart(w.out, line_start), w.q, c);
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
  w.out = PutCellPiece(w.out, v, c);
  CheckTrace(w);
  return v;
}

// The match tail of the line of position i, where an occurrence of P ends,
// with the line end stored after it; its I/O check.
[[gnu::always_inline]] inline void PutMatchTail(TraceWriter& w, const MatchTail& tail, std::int32_t i, std::int32_t m) {
  // The start of the occurrence, i - m + 1, is at least 1: q <= i.
  const std::int32_t start = CheckedAdd(CheckedSub(i, m), 1);
  w.out = PutMatchTailAt(w.out, tail, static_cast<std::uint32_t>(start));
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
  const Resume from = ScanInTurns(text, f, m, tail);
  CheckReport(Report);
  TraceWriter w{nullptr, nullptr, from.q};
  TakeRoom(w);
  ForEachPosition(from.i, text.length, [&](std::int32_t i, const PositionCounter& line_start) {
    PutTraceLine(w, line_start, text, i, f, m, tail);
  });
  CommitReport(Report, w.out);
  CheckReport(Report);
}

}  // namespace fsm
