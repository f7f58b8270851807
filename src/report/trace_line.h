// The trace's lines, as the report's two ways of writing the trace put
// them together: the calling thread line by line with its checks
// (scan_text.cc), and a few threads in turns, a chunk of T at a time
// (trace_turns.cc). Private to the report.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "automaton/automaton.h"
#include "base/byte_string.h"
#include "base/decimal.h"
#include "base/line_end.h"
#include "report/position_counter.h"
#include "report/report.h"
#include "report/texts.h"

namespace fsm {

// The trace writes some 35 bytes for every byte of T, so a line is put
// together in the report's room with a few stores of whole words: the line
// start, each fixed piece with the number that follows it, and the match
// tail are each one store of 16 bytes or more at the place they go, and the
// place moves on by the piece's real length. A store may spill past its
// piece; the next piece overwrites the spill, and nothing past the end
// committed is ever part of the report.

// A piece of a trace line that holds a state number: 16 bytes, loaded and
// stored at once. Its last byte is the piece's real length.
struct StatePiece {
  unsigned char text[16];
};
inline constexpr std::size_t LengthByte = sizeof StatePiece{}.text - 1;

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
inline constexpr std::string_view BeforeStateText = "] = ' ', f[";
inline constexpr std::size_t ByteInStatePiece = ByteIn(BeforeStateText);
inline constexpr StatePieces StateBefore = MakeStatePieces(BeforeStateText, "");
static_assert(BeforeStateText.size() + MaxStateDigits <= LengthByte);

// ", 'c'] = " and the cell's value, with a blank for c; then a line end,
// which is part of the line only when no match tail follows.
inline constexpr std::string_view CellText = ", ' '] = ";
inline constexpr std::size_t ByteInCellPiece = ByteIn(CellText);
inline constexpr StatePieces CellValue = MakeStatePieces(CellText, LineEnd);
static_assert(CellText.size() + MaxStateDigits + LineEnd.size() <= LengthByte);

// The match tail up to its position: ", мы попали в состояние ", m and
// ", следовательно образец входит в текст с позиции ", made once per scan
// and copied whole, in stores of 16 bytes, of which `length` count.
inline constexpr std::size_t LongestMatchTail = texts::MatchState.size() + MaxStateDigits + texts::MatchPosition.size();
struct MatchTail {
  unsigned char text[(LongestMatchTail + 15) / 16 * 16];
  std::size_t length;
};

inline MatchTail MakeMatchTail(std::int32_t m) {
  MatchTail tail{};
  unsigned char* out = tail.text;
  std::memcpy(out, texts::MatchState.data(), texts::MatchState.size());
  out = PutDecimal(out + texts::MatchState.size(), static_cast<std::uint32_t>(m));
  std::memcpy(out, texts::MatchPosition.data(), texts::MatchPosition.size());
  tail.length = static_cast<std::size_t>(out + texts::MatchPosition.size() - tail.text);
  return tail;
}

// What ends a match tail after its position: a full stop and the line end.
inline constexpr std::array<unsigned char, 3> TailEnd = {'.', LineEnd[0], LineEnd[1]};

// Where the match tail starts at the latest: after the line start, the
// state piece and the cell piece, each at its longest.
inline constexpr std::size_t LatestTailStart =
    LongestLineStart + BeforeStateText.size() + MaxStateDigits + CellText.size() + MaxStateDigits;
// A trace line at its longest: up to the match tail, the tail with the
// longest position, and its end.
inline constexpr std::size_t LongestLine = LatestTailStart + LongestMatchTail + DecimalLength(INT32_MAX) + TailEnd.size();

// The room a trace line is put together in: its longest form and the spill
// of its last store, a word store of 16 bytes at most past the start of a
// piece, or the whole match tail from its start.
inline constexpr std::size_t LongestTraceLine =
    std::max(LongestLine + sizeof StatePiece{}.text, LatestTailStart + sizeof MatchTail{}.text);
static_assert(LongestTraceLine <= LargestReservation);

// The state piece of a line, "] = 'c', f[" and q, stored at out; returns
// where the cell piece goes.
[[gnu::always_inline]] inline unsigned char* PutStatePiece(unsigned char* out, std::int32_t q, unsigned char c) {
  const StatePiece& before = StateBefore[static_cast<std::size_t>(q)];
  std::memcpy(out, before.text, sizeof before.text);
  out[ByteInStatePiece] = c;
  return out + LengthOf(before);
}

// The cell piece, ", 'c'] = " and v, with a line end stored after it;
// returns its end, where a match tail goes.
[[gnu::always_inline]] inline unsigned char* PutCellPiece(unsigned char* out, std::int32_t v, unsigned char c) {
  const StatePiece& cell = CellValue[static_cast<std::size_t>(v)];
  std::memcpy(out, cell.text, sizeof cell.text);
  out[ByteInCellPiece] = c;
  return out + LengthOf(cell);
}

// The match tail with the occurrence's start and the full stop, with the
// line end stored after it; returns where the line end starts.
[[gnu::always_inline]] inline unsigned char* PutMatchTailAt(unsigned char* out, const MatchTail& tail,
                                                           std::uint32_t start) {
  std::memcpy(out, tail.text, sizeof tail.text);
  out = PutDecimal(out + tail.length, start);
  std::memcpy(out, TailEnd.data(), TailEnd.size());
  return out + TailEnd.size() - LineEnd.size();
}

// Line i whole at out, the state before it q and the cell v, with the spill
// of its stores past its end; returns the end.
[[gnu::always_inline]] inline unsigned char* StoreLine(unsigned char* out, const PositionCounter& line_start,
                                                      unsigned char c, std::int32_t q, std::int32_t v, std::int64_t i,
                                                      std::int32_t m, const MatchTail& tail) {
  out = PutStatePiece(PutLineStart(out, line_start), q, c);
  out = PutCellPiece(out, v, c);
  if (v == m) out = PutMatchTailAt(out, tail, static_cast<std::uint32_t>(i - m + 1));
  return out + LineEnd.size();
}

// The trace in chunks (trace_turns.cc). The automaton's state after T[i]
// is the longest prefix of P that ends T[1..i], which lies within its last
// m bytes: so the state before any line is found by running the automaton
// from state 0 over the m bytes before it, and each chunk of T, a fixed
// number of lines, is put together on its own by a thread that claims it,
// with no walk shared and no lock, in a buffer of that thread's; the
// chunks are written in order through the ordered writer's turns.
//
// The chunks take the trace up to the line before the first one that
// would fail (a byte 0) or to the end of T; the calling thread then writes
// the rest the usual way, so every failure there is the one it would be
// without chunks. A table with a cell out of range, which the calling
// thread's checks are to find, takes no chunks. A refused write ends the
// turns: what was claimed is dropped in order, and the refusal is the
// stream's error.

// Where the calling thread goes on with the trace: line i, the state before it q.
struct Resume {
  std::int32_t i;
  std::int32_t q;
};

// The longest trace line of a text of n bytes and a pattern of m, whose
// match tail up to its position is tail_length bytes.
std::size_t LongestLineOf(std::int64_t n, std::int32_t m, std::size_t tail_length);

// Each thread's buffer holds a chunk of lines at their longest in
// ChunkBuffers of the stream's buffers (ShortestChunkRoom at least): a
// chunk of usual lines, far shorter, is some 500 KB for the stream's 256
// KiB buffers, and only what is stored in takes memory.
inline constexpr std::size_t ChunkBuffers = 6;
inline constexpr std::size_t ShortestChunkRoom = 4096;
std::int64_t ChunkLines(std::size_t buffer_bytes, std::size_t longest_line);

// The trace in chunks, in turns of threads (the calling one among them)
// where they pay, up to the line that would fail or the end of T; line 1
// where no chunks are taken. A refused write's site is the call of this
// routine, in the trace.
Resume ScanInTurns(const ByteString& T, const TransitionTable& f, std::int32_t m, const MatchTail& tail);

}  // namespace fsm
