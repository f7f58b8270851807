#include <array>
#include <cstring>

#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

void WriteText(std::string_view text) { WriteBytes(Report, text.data(), text.size()); }

// A line of its own, then its check.
void WriteTextLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd(Report);
  CheckReport(Report);
}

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

  WriteTextLine(texts::BuildRule2);
  WriteTextLine(texts::BuildRule3);
  WriteTextLine(texts::BuildRule4);
  WriteTextLine({});
  WriteTextLine(texts::TableFollows);
  WriteTextLine({});
}

// "| " and a number right-aligned in the cell, each write checked.
void WriteGridCell(std::int32_t value, std::int32_t cell_width) {
  WriteBytes(Report, "| ", 2);
  CheckReport(Report);
  WriteIntWidth(Report, value, cell_width);
  CheckReport(Report);
}

void WriteGridLineEnd() {
  WriteLineEnd(Report);
  CheckReport(Report);
}

// A grid row is written write by write, each checked. Where the whole row
// fits in the buffer's free room, none of those writes can hand bytes to the
// system, so none can fail and the sticky state cannot change within the
// row: the row is then put into the buffer in one go, a cell per store, and
// checked once. Where it does not fit, it takes the write-by-write way, and
// the buffer goes to the system at exactly the same bytes either way.

// "| " and a number right-aligned in a field of w bytes (0..3), at most 5
// bytes, as the first bytes of a word; and their count.
struct GridCell {
  unsigned char text[8];
  std::size_t length;
};

using GridCells = std::array<std::array<GridCell, MaxState + 1>, 4>;

constexpr GridCells MakeGridCells() {
  GridCells cells{};
  for (std::int32_t w = 0; w <= 3; ++w) {
    for (std::int32_t v = 0; v <= MaxState; ++v) {
      GridCell& cell = cells[static_cast<std::size_t>(w)][static_cast<std::size_t>(v)];
      const std::int32_t digits = v >= 100 ? 3 : v >= 10 ? 2 : 1;
      std::size_t k = 0;
      cell.text[k++] = '|';
      cell.text[k++] = ' ';
      for (std::int32_t pad = w - digits; pad > 0; --pad) cell.text[k++] = ' ';
      if (v >= 100) cell.text[k++] = static_cast<unsigned char>('0' + v / 100);
      if (v >= 10) cell.text[k++] = static_cast<unsigned char>('0' + v / 10 % 10);
      cell.text[k++] = static_cast<unsigned char>('0' + v % 10);
      cell.length = k;
    }
  }
  return cells;
}

constexpr GridCells GridCellTexts = MakeGridCells();

// The most a grid row of m + 1 columns takes with its line end, and the
// spill of the last word stored.
std::size_t MostRowBytes(std::int32_t m) { return 2 + static_cast<std::size_t>(m + 1) * 5 + 2 + 8; }

// Where the row can be put in one go: the place in the buffer, or null.
unsigned char* RoomForRow(std::int32_t m) {
  const std::size_t need = MostRowBytes(m);
  if (Report.capacity < Report.used || Report.capacity - Report.used < need) return nullptr;
  return Report.buffer + Report.used;
}

void EndRowInPlace(unsigned char* out) {
  std::memcpy(out, "\r\n", 2);
  Report.used = static_cast<std::size_t>(out + 2 - Report.buffer);
  CheckReport(Report);
}

// The header row: the margin, then "| " and q for each state.
void WriteHeaderRow(std::int32_t m, std::int32_t cell_width) {
  if (unsigned char* out = RoomForRow(m); out != nullptr && cell_width <= 3) {
    std::memcpy(out, "  ", 2);
    out += 2;
    const auto& cells = GridCellTexts[static_cast<std::size_t>(cell_width)];
    for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
      const GridCell& cell = cells[static_cast<std::size_t>(q)];
      std::memcpy(out, cell.text, sizeof cell.text);
      out += cell.length;
    }
    EndRowInPlace(out);
    return;
  }
  WriteBytes(Report, "  ", 2);
  CheckReport(Report);
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) WriteGridCell(q, cell_width);
  WriteGridLineEnd();
}

// A separator row: "--", then "+" and CellWidth + 1 dashes for each state.
void WriteSeparatorRow(std::int32_t m, std::int32_t cell_width) {
  const std::int32_t dashes = CheckedAdd(cell_width, 1);
  if (unsigned char* out = RoomForRow(m); out != nullptr && cell_width <= 3) {
    std::memcpy(out, "--", 2);
    out += 2;
    const std::size_t step = static_cast<std::size_t>(dashes) + 1;
    for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
      std::memcpy(out, "+-------", 8);
      out += step;
    }
    EndRowInPlace(out);
    return;
  }
  WriteBytes(Report, "--", 2);
  CheckReport(Report);
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
    WriteByte(Report, '+');
    CheckReport(Report);
    WriteRepeated(dashes, '-');
  }
  WriteGridLineEnd();
}

// The data row of byte c: a space and c, then "| " and f[q, c] for each state.
void WriteDataRow(const TransitionTable& f, std::int32_t m, std::int32_t cell_width, std::int32_t c) {
  const unsigned char label[2] = {' ', static_cast<unsigned char>(c)};
  if (unsigned char* out = RoomForRow(m); out != nullptr && cell_width <= 3) {
    std::memcpy(out, label, 2);
    out += 2;
    const auto& cells = GridCellTexts[static_cast<std::size_t>(cell_width)];
    std::int32_t q = 0;
    for (; q <= m; q = CheckedAdd(q, 1)) {
      const std::int32_t v = Cell(f, q, c);
      // A value that is no state has no ready text: the row goes the general way.
      if (v < 0 || v > MaxState) [[unlikely]]
        break;
      const GridCell& cell = cells[static_cast<std::size_t>(v)];
      std::memcpy(out, cell.text, sizeof cell.text);
      out += cell.length;
    }
    if (q > m) {
      EndRowInPlace(out);
      return;
    }
  }
  WriteBytes(Report, label, 2);
  CheckReport(Report);
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) WriteGridCell(Cell(f, q, c), cell_width);
  WriteGridLineEnd();
}

}  // namespace

void WriteRepeated(std::int32_t n, unsigned char byte) {
  for (std::int32_t i = 0; i < n; i = CheckedAdd(i, 1)) {
    WriteByte(Report, byte);
    CheckReport(Report);
  }
}

void PrintTransitionTable(const TransitionTable& f, std::int32_t m) {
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
