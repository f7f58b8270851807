#include <array>
#include <bit>
#include <cstring>

#include "base/decimal.h"
#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

// The trace writes some 35 bytes for every byte of T, so a line is put
// together in the report's room with a few stores of whole words: each
// fixed piece with the number that follows it, and each position, is one
// store of 8 or 16 bytes at the place it goes, and the place moves on by the
// piece's real length. A store may spill past its piece; the next piece
// overwrites the spill, and nothing past the end committed is ever part of
// the report.

// The room a trace line is put together in: its longest form and the spill
// of its last store.
constexpr std::size_t LongestTraceLine = 160;

// The first N - 1 bytes of a literal, in one store of that many bytes.
template <std::size_t N>
[[gnu::always_inline]] inline void Store(unsigned char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
}

// A piece of a trace line that holds a state number: 16 bytes, loaded and
// stored at once. Its last byte is the piece's real length.
struct StatePiece {
  unsigned char text[16];
};

constexpr std::size_t LengthOf(const StatePiece& piece) { return piece.text[15]; }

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
    piece.text[15] = static_cast<unsigned char>(out - piece.text);
    for (char b : after) *out++ = static_cast<unsigned char>(b);
  }
  return pieces;
}

// "] = 'c', f[" and q, the state before the byte, with a blank for the byte c.
constexpr std::size_t ByteInStatePiece = 5;
constexpr StatePieces StateBefore = MakeStatePieces("] = ' ', f[", "");
// ", 'c'] = " and the cell's value, with a blank for c; then a line end,
// which is part of the line only when no match tail follows.
constexpr std::size_t ByteInCellPiece = 3;
constexpr std::size_t CellPieceStart = 9;
constexpr StatePieces CellValue = MakeStatePieces(", ' '] = ", "\r\n");
static_assert(11 + 3 < 15 && 9 + 3 + 2 < 15);

// How far byte k of a word (in memory order) lies from its lowest bit.
constexpr unsigned ByteShift(std::size_t k) {
  return std::endian::native == std::endian::little ? static_cast<unsigned>(8 * k) : static_cast<unsigned>(8 * (7 - k));
}

[[gnu::always_inline]] inline void Store8(unsigned char* out, std::uint64_t word) {
  std::memcpy(out, &word, sizeof word);
}

// The start of a trace line, "T[" and the position i, counted up in place.
// Its bytes (12 at most: i has up to ten digits) are two words in the order
// they are written, so the piece is two stores. The scan runs in stretches
// of lines whose positions differ in the last digit only, and a step within
// a stretch is one addition to the words. Between two stretches the last
// digit goes from 9 to 0 and the digit before it up by one, again an
// addition; only where that digit is a 9 too (once in 100 lines) is the
// counter made anew from the number.
struct LineStartCounter {
  std::uint64_t word[2];       // "T[" and the digits, zero bytes after them
  std::uint64_t length;        // bytes that count: 2 and the digits
  std::uint64_t unit[2];       // adds one to the last digit
  std::uint64_t tens_unit[2];  // adds one to the digit before the last
  std::int32_t last;           // the value of the last digit
  std::int32_t tens;           // the value of the digit before it; 9 where there is none
};

LineStartCounter CounterAt(std::int32_t i) {
  unsigned char text[16] = {'T', '['};
  const std::size_t length = static_cast<std::size_t>(PutDecimal(text + 2, static_cast<std::uint32_t>(i)) - text);
  LineStartCounter counter{};
  std::memcpy(counter.word, text, sizeof text);
  counter.length = length;
  const std::size_t k = length - 1;
  counter.unit[k / 8] = std::uint64_t{1} << ByteShift(k % 8);
  counter.tens_unit[(k - 1) / 8] = std::uint64_t{1} << ByteShift((k - 1) % 8);
  counter.last = text[k] - '0';
  counter.tens = length > 3 ? text[k - 1] - '0' : 9;
  return counter;
}

// Moves the counter on by one within a stretch.
[[gnu::always_inline]] inline void CountUp(LineStartCounter& counter) {
  counter.word[0] += counter.unit[0];
  counter.word[1] += counter.unit[1];
}

// The step after a stretch: the last digit went from 9 one past it, to
// next, the position of the line that follows.
[[gnu::always_inline]] inline void CarryUp(LineStartCounter& counter, std::int32_t next) {
  if (counter.tens != 9) [[likely]] {
    counter.word[0] += counter.tens_unit[0] - 10 * counter.unit[0];
    counter.word[1] += counter.tens_unit[1] - 10 * counter.unit[1];
    counter.last = 0;
    ++counter.tens;
  } else {
    counter = CounterAt(next);
  }
}

[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, const LineStartCounter& counter) {
  Store8(out, counter.word[0]);
  Store8(out + 8, counter.word[1]);
  return out + counter.length;
}

// The match tail up to its position: ", мы попали в состояние ", m and
// ", следовательно образец входит в текст с позиции ", made once per scan
// and copied whole, a fixed 80 bytes of which `length` count.
struct MatchTail {
  unsigned char text[80];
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

}  // namespace

// A trace line at its longest: "T[" 2, i 10, "] = '" 5, byte 1, "', f[" 5,
// q 3, ", '" 3, byte 1, "'] = " 5, cell 3, then the tail: 24, m 3, 49,
// position 10, "." 1, and CR LF 2: 127 bytes. The stores reach at most 16
// bytes past the start of a piece, and 80 past the tail's start, which is
// at most 38 bytes into the line.
static_assert(127 + 16 <= LongestTraceLine && 38 + 80 <= LongestTraceLine);
static_assert(texts::MatchState.size() == 24 && texts::MatchPosition.size() == 49);
static_assert(24 + 3 + 49 <= sizeof MatchTail{}.text);

void ScanText(const ByteString& T, const TransitionTable& f, std::int32_t m) {
  WriteTextLine(Report, texts::ScanIntro1);
  WriteTextLine(Report, texts::ScanIntro2);
  WriteLineEnd(Report);
  CheckReport(Report);

  const std::int32_t n = T.length;
  std::int32_t q = 0;
  if (n == 0) return;

  CheckRange(m, 0, MaxState);
  const MatchTail tail = MakeMatchTail(m);
  LineStartCounter line_start = CounterAt(1);

  // The scan keeps T, the room and the place it writes to in locals: the
  // stores into the room would otherwise make the compiler fetch them again
  // after each one. The lines go into the report wherever the room is used
  // up and wherever the run can fail.
  const unsigned char* const text = T.bytes;
  // A line may start at last_start at the latest, or the room is used up.
  ReportRoom room = ReserveReport(Report, LongestTraceLine);
  unsigned char* out = room.begin;
  unsigned char* last_start = room.end - LongestTraceLine;
  // The I/O check: one test of the stream's sticky error.
  const auto check = [&](unsigned char* end) {
    if (Report.error != 0) [[unlikely]] {
      CommitReport(Report, end);
      RaiseWriteFailure(Report);
    }
  };

  // One trace line, for position i.
  const auto trace_line = [&](std::int32_t i) {
    CheckRange(i, 1, n);
    const unsigned char c = text[i - 1];
    if (out > last_start) [[unlikely]] {
      CommitReport(Report, out);
      room = ReserveReport(Report, LongestTraceLine);
      out = room.begin;
      last_start = room.end - LongestTraceLine;
    }
    out = Put(out, line_start);
    const StatePiece& before = StateBefore[static_cast<std::size_t>(q)];
    std::memcpy(out, before.text, sizeof before.text);
    out[ByteInStatePiece] = c;
    out += LengthOf(before);
    if (c == 0) [[unlikely]] {
      // The column check fails for a byte 0: what is written so far stays.
      std::memcpy(out, CellValue[0].text, CellPieceStart);
      out[ByteInCellPiece] = c;
      CommitReport(Report, out + CellPieceStart);
    }
    const std::int32_t v = Cell(f, q, c);
    if (v < 0 || v > m) [[unlikely]] {
      CommitReport(Report, out);
      CheckRange(v, 0, m);
    }
    const StatePiece& cell = CellValue[static_cast<std::size_t>(v)];
    std::memcpy(out, cell.text, sizeof cell.text);
    out[ByteInCellPiece] = c;
    out += LengthOf(cell);
    check(out);

    q = v;
    if (q == m) {
      // The start of the occurrence, i - m + 1, is at least 1: q <= i.
      const std::int32_t start = CheckedAdd(CheckedSub(i, m), 1);
      std::memcpy(out, tail.text, sizeof tail.text);
      out = PutDecimal(out + tail.length, static_cast<std::uint32_t>(start));
      Store(out, ".\r\n");
      out += 1;
      check(out);
    }
    out += 2;
    check(out);
    CountUp(line_start);
  };

  // The lines run in stretches whose positions differ in the last digit
  // only; the carry into the digits before it is made between two stretches.
  std::int32_t i = 1;
  for (;;) {
    const std::int32_t steps_to_nine = 9 - line_start.last;
    const std::int32_t stretch_end = n - i < steps_to_nine ? n : i + steps_to_nine;
    for (; i <= stretch_end; ++i) trace_line(i);
    if (i > n) break;
    CarryUp(line_start, i);
  }
  CommitReport(Report, out);
  CheckReport(Report);
}

}  // namespace fsm
