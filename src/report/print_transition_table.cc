#include <array>
#include <cstring>

#include "base/decimal.h"
#include "base/line_end.h"
#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

void WriteText(std::string_view text) { WriteBytes(Report, text.data(), text.size()); }

// The number of decimal digits of m; 0 for m = 0.
std::int32_t DigitCount(std::int32_t m) {
  std::int32_t digits = 0;
  for (std::int32_t value = m; value > 0; value /= 10) digits = CheckedAdd(digits, 1);
  return digits;
}

// The description of the automaton: lines 1 to 10 of the section.
void WriteDescription(std::int32_t m) {
  WriteLineEnd(Report);
  CheckReport(Report);

  WriteText(texts::LengthIs);
  WriteInt(Report, m);
  WriteText(texts::SoStates);
  WriteInt(Report, CheckedAdd(m, 1));
  WriteText(texts::StatesNote);
  WriteLineEnd(Report);
  CheckReport(Report);

  WriteText(texts::AcceptingIs);
  WriteInt(Report, m);
  WriteByte(Report, '.');
  WriteLineEnd(Report);
  CheckReport(Report);

  WriteText(texts::BuildRule1);
  WriteInt(Report, m);
  WriteByte(Report, ',');
  WriteLineEnd(Report);
  CheckReport(Report);

  WriteTextLine(Report, texts::BuildRule2);
  WriteTextLine(Report, texts::BuildRule3);
  WriteTextLine(Report, texts::BuildRule4);
  WriteTextLine(Report, {});
  WriteTextLine(Report, texts::TableFollows);
  WriteTextLine(Report, {});
}

// Each grid row is put together in the report's room, a cell per store,
// and checked once: none of its bytes can reach the system before the row
// is committed, so no check between two of its writes could fail.


// A cell's text starts with "| "; a row's left part is two bytes.
constexpr std::string_view CellStart = "| ";
constexpr std::size_t LeftPart = 2;

// CellStart and a number right-aligned in a field of CellWidth bytes
// (0..MaxStateDigits), as the first bytes of a word; and their count.
struct GridCell {
  unsigned char text[8];
  std::size_t length;
};
constexpr std::size_t LongestCell = CellStart.size() + MaxStateDigits;
static_assert(LongestCell <= sizeof GridCell{}.text);

using GridCells = std::array<std::array<GridCell, MaxState + 1>, MaxStateDigits + 1>;

constexpr GridCells MakeGridCells() {
  GridCells cells{};
  for (std::size_t CellWidth = 0; CellWidth <= MaxStateDigits; ++CellWidth) {
    for (std::uint32_t v = 0; v <= MaxState; ++v) {
      GridCell& cell = cells[CellWidth][v];
      unsigned char* out = cell.text;
      for (char b : CellStart) *out++ = static_cast<unsigned char>(b);
      for (std::size_t pad = DecimalLength(v); pad < CellWidth; ++pad) *out++ = ' ';
      cell.length = static_cast<std::size_t>(PutDecimal(out, v) - cell.text);
    }
  }
  return cells;
}

constexpr GridCells GridCellTexts = MakeGridCells();

// A separator's piece per state: "+" and dashes as wide as the widest cell
// and one more, of which "+" and CellWidth + 1 dashes count, in the room
// of a cell's text, so that it is stored as a cell is.
constexpr std::size_t SeparatorPieceRoom = sizeof GridCell{}.text;
static_assert(1 + MaxStateDigits + 1 <= SeparatorPieceRoom && LongestCell <= SeparatorPieceRoom);
constexpr std::array<unsigned char, SeparatorPieceRoom> SeparatorPiece = [] {
  std::array<unsigned char, SeparatorPieceRoom> piece{};
  piece.fill('-');
  piece[0] = '+';
  return piece;
}();

// The room a row of m + 1 columns takes: the left part, a longest cell a
// column, the line end, and the spill of the last word stored.
constexpr std::size_t RowRoom(std::int32_t m) {
  return LeftPart + static_cast<std::size_t>(m + 1) * LongestCell + LineEnd.size() + SeparatorPieceRoom;
}
static_assert(RowRoom(MaxState) <= LargestReservation);

// The room for a row, with its left part stored.
unsigned char* StartRow(std::int32_t m, const unsigned char (&left)[LeftPart]) {
  unsigned char* out = ReserveReport(Report, RowRoom(m)).begin;
  std::memcpy(out, left, LeftPart);
  return out + LeftPart;
}

void EndRow(unsigned char* out) {
  std::memcpy(out, LineEnd.data(), LineEnd.size());
  CommitReport(Report, out + LineEnd.size());
  CheckReport(Report);
}

// The header row: the margin, then "| " and q for each state.
void WriteHeaderRow(std::int32_t m, std::int32_t CellWidth) {
  unsigned char* out = StartRow(m, {' ', ' '});
  const auto& cells = GridCellTexts[static_cast<std::size_t>(CellWidth)];
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    const GridCell& cell = cells[static_cast<std::size_t>(q)];
    std::memcpy(out, cell.text, sizeof cell.text);
    out += cell.length;
  }
  EndRow(out);
}

// A separator row: "--", then "+" and CellWidth + 1 dashes for each state.
void WriteSeparatorRow(std::int32_t m, std::int32_t CellWidth) {
  unsigned char* out = StartRow(m, {'-', '-'});
  const std::size_t step = static_cast<std::size_t>(CheckedAdd(CellWidth, 2));
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    std::memcpy(out, SeparatorPiece.data(), SeparatorPiece.size());
    out += step;
  }
  EndRow(out);
}

// The data row of byte c: a space and c, then "| " and f[q, c] for each state.
void WriteDataRow(const TransitionTable& f, std::int32_t m, std::int32_t CellWidth, std::int32_t c) {
  unsigned char* out = StartRow(m, {' ', static_cast<unsigned char>(c)});
  const auto& cells = GridCellTexts[static_cast<std::size_t>(CellWidth)];
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    // Every cell holds a state, 0..m, and so has a ready text.
    const std::int32_t v = Cell(f, q, c);
    CheckRange(v, 0, m);
    const GridCell& cell = cells[static_cast<std::size_t>(v)];
    std::memcpy(out, cell.text, sizeof cell.text);
    out += cell.length;
  }
  EndRow(out);
}

}  // namespace

void PrintTransitionTable(const TransitionTable& f, std::int32_t m) {
  CheckRange(m, 0, MaxState);
  const std::int32_t CellWidth = DigitCount(m);
  WriteDescription(m);

  WriteHeaderRow(m, CellWidth);
  for (std::int32_t c = 1; c <= 255; ++c) {
    if (!AlphabetFlag(c)) continue;
    WriteSeparatorRow(m, CellWidth);
    WriteDataRow(f, m, CellWidth, c);
  }

  WriteLineEnd(Report);
  CheckReport(Report);
}

}  // namespace fsm
