#include <array>
#include <bit>
#include <cstring>

#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

// The trace writes some 35 bytes for every byte of T, so a line is put
// together with a few stores of whole words: each fixed piece with the number
// that follows it, and each position, is one store of 8 or 16 bytes at the
// place it goes, and the place moves on by the piece's real length. A store
// may spill past its piece; the next piece overwrites the spill, and nothing
// past the end of the last whole line or group is ever part of the report.

// The first N - 1 bytes of a literal, in one store of that many bytes.
template <std::size_t N>
[[gnu::always_inline]] inline void Store(unsigned char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
}

[[gnu::always_inline]] inline void Store8(unsigned char* out, std::uint64_t word) {
  std::memcpy(out, &word, sizeof word);
}

// How far byte k of a word (in memory order) lies from its lowest bit.
constexpr unsigned ByteShift(std::size_t k) {
  return std::endian::native == std::endian::little ? static_cast<unsigned>(8 * k) : static_cast<unsigned>(8 * (7 - k));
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
  for (std::int32_t v = 0; v <= MaxState; ++v) {
    StatePiece& piece = pieces[static_cast<std::size_t>(v)];
    std::size_t k = 0;
    for (char b : before) piece.text[k++] = static_cast<unsigned char>(b);
    if (v >= 100) piece.text[k++] = static_cast<unsigned char>('0' + v / 100);
    if (v >= 10) piece.text[k++] = static_cast<unsigned char>('0' + v / 10 % 10);
    piece.text[k++] = static_cast<unsigned char>('0' + v % 10);
    piece.text[15] = static_cast<unsigned char>(k);
    for (char b : after) piece.text[k++] = static_cast<unsigned char>(b);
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

constexpr std::string_view LineStart = "T[";

LineStartCounter CounterAt(std::int64_t value) {
  unsigned char text[16] = {};
  unsigned char digits[16];
  std::size_t n = 0;
  for (std::int64_t v = value; v > 0 || n == 0; v /= 10) digits[n++] = static_cast<unsigned char>('0' + v % 10);
  std::memcpy(text, LineStart.data(), LineStart.size());
  for (std::size_t d = 0; d < n; ++d) text[LineStart.size() + d] = digits[n - 1 - d];
  LineStartCounter counter{};
  std::memcpy(counter.word, text, sizeof text);
  counter.length = LineStart.size() + n;
  const std::size_t k = counter.length - 1;
  counter.unit[k / 8] = std::uint64_t{1} << ByteShift(k % 8);
  counter.tens_unit[(k - 1) / 8] = std::uint64_t{1} << ByteShift((k - 1) % 8);
  counter.last = digits[0] - '0';
  counter.tens = n > 1 ? digits[1] - '0' : 9;
  return counter;
}

// Moves the counter on by one within a stretch.
[[gnu::always_inline]] inline void CountUp(LineStartCounter& counter) {
  counter.word[0] += counter.unit[0];
  counter.word[1] += counter.unit[1];
}

// The step after a stretch: the last digit went from 9 one past it, to
// next, the position of the line that follows.
[[gnu::always_inline]] inline void CarryUp(LineStartCounter& counter, std::int64_t next) {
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

// The two-digit forms of 0..99, for numbers written only now and then.
constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int v = 0; v < 100; ++v) {
    pairs[static_cast<std::size_t>(2 * v)] = static_cast<char>('0' + v / 10);
    pairs[static_cast<std::size_t>(2 * v + 1)] = static_cast<char>('0' + v % 10);
  }
  return pairs;
}();

// A positive number in decimal, written whole; returns the end.
[[gnu::always_inline]] inline unsigned char* PutDecimal(unsigned char* out, std::uint64_t v) {
  std::size_t length = 1;
  for (std::uint64_t rest = v; rest >= 10; rest /= 10) ++length;
  unsigned char* end = out + length;
  unsigned char* at = end;
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    at -= 2;
    std::memcpy(at, &DigitPairs[pair], 2);
  }
  if (v >= 10) {
    std::memcpy(at - 2, &DigitPairs[static_cast<std::size_t>(v) * 2], 2);
  } else {
    at[-1] = static_cast<unsigned char>('0' + v);
  }
  return end;
}

void WriteTextLine(std::string_view text) {
  WriteBytes(Report, text.data(), text.size());
  WriteLineEnd(Report);
  CheckReport(Report);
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
  out += texts::MatchState.size();
  if (m >= 100) *out++ = static_cast<unsigned char>('0' + m / 100);
  if (m >= 10) *out++ = static_cast<unsigned char>('0' + m / 10 % 10);
  *out++ = static_cast<unsigned char>('0' + m % 10);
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
  WriteTextLine(texts::ScanIntro1);
  WriteTextLine(texts::ScanIntro2);
  WriteLineEnd(Report);
  CheckReport(Report);

  const std::int32_t n = T.length;
  std::int32_t q = 0;
  if (n == 0) return;

  CheckRange(m, 0, MaxState);
  const MatchTail tail = MakeMatchTail(m);
  LineStartCounter i_name = CounterAt(1);

  // The scan keeps the place it writes to, the buffer and T in locals: the
  // stores into the buffer would otherwise make the compiler fetch them
  // again after each one. Report.used is brought up to date wherever the
  // buffer goes to the system and wherever the run can fail.
  unsigned char* const buffer = Report.buffer;
  const unsigned char* const text = T.bytes;
  unsigned char* out = buffer + Report.used;
  // A line may start at last_start at the latest, or the buffer goes to the
  // system first.
  const std::uintptr_t last_start = Report.capacity >= LongestTraceLine ? reinterpret_cast<std::uintptr_t>(buffer) +
                                                                              (Report.capacity - LongestTraceLine)
                                                                        : 0;
  const auto commit = [&](unsigned char* end) { Report.used = static_cast<std::size_t>(end - buffer); };
  // The I/O check: one test of the stream's sticky error.
  const auto check = [&](unsigned char* end) {
    if (Report.error != 0) [[unlikely]] {
      commit(end);
      RaiseInOutError(Report.error);
    }
  };

  // One trace line, for position i.
  const auto trace_line = [&](std::int32_t i) {
    CheckRange(i, 1, n);
    const unsigned char c = text[i - 1];
    if (reinterpret_cast<std::uintptr_t>(out) > last_start) [[unlikely]] {
      commit(out);
      FlushReport(Report);
      out = buffer + Report.used;
    }
    out = Put(out, i_name);
    const StatePiece& before = StateBefore[static_cast<std::size_t>(q)];
    std::memcpy(out, before.text, sizeof before.text);
    out[ByteInStatePiece] = c;
    out += LengthOf(before);
    if (c == 0) [[unlikely]] {
      // The column check fails for a byte 0: what is written so far stays.
      std::memcpy(out, CellValue[0].text, CellPieceStart);
      out[ByteInCellPiece] = c;
      commit(out + CellPieceStart);
    }
    const std::int32_t v = Cell(f, q, c);
    if (v < 0 || v > m) [[unlikely]] {
      commit(out);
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
      out = PutDecimal(out + tail.length, static_cast<std::uint64_t>(start));
      Store(out, ".\r\n");
      out += 1;
      check(out);
    }
    out += 2;
    check(out);
    CountUp(i_name);
  };

  // The lines run in stretches whose positions differ in the last digit
  // only; the carry into the digits before it is made between two stretches.
  std::int32_t i = 1;
  for (;;) {
    const std::int32_t steps_to_nine = 9 - i_name.last;
    const std::int32_t stretch_end = n - i < steps_to_nine ? n : i + steps_to_nine;
    for (; i <= stretch_end; ++i) trace_line(i);
    if (i > n) break;
    CarryUp(i_name, i);
  }
  commit(out);
}

}  // namespace fsm
