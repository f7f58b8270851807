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

  WriteBytes(Report, "  ", 2);
  CheckReport(Report);
  for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) WriteGridCell(q, CellWidth);
  WriteGridLineEnd();

  for (std::int32_t c = 1; c <= 255; ++c) {
    if (!AlphabetFlag(c)) continue;
    WriteBytes(Report, "--", 2);
    CheckReport(Report);
    for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) {
      WriteByte(Report, '+');
      CheckReport(Report);
      WriteRepeated(CheckedAdd(CellWidth, 1), '-');
    }
    WriteGridLineEnd();

    const unsigned char label[2] = {' ', static_cast<unsigned char>(c)};
    WriteBytes(Report, label, 2);
    CheckReport(Report);
    for (std::int32_t q = 0; q <= m; q = CheckedAdd(q, 1)) WriteGridCell(Cell(f, q, c), CellWidth);
    WriteGridLineEnd();
  }

  WriteLineEnd(Report);
  CheckReport(Report);
}

}  // namespace fsm
