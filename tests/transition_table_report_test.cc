// PrintTransitionTable byte for byte: the description of the automaton and
// the grid, written through the program-wide Report into an in-memory sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/report.h"
#include "support/program.h"
#include "support/reference.h"
#include "support/report_sink.h"

namespace fsm::testing {
namespace {

std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "the section does not end with a line end";
  return lines;
}

// A fresh run with the table of P built.
void Build(const std::string& pattern) {
  ResetRun();
  MarkAlphabet(Bytes(pattern));
  BuildTransitionTable(Bytes(pattern), Transitions);
}

// The section for P, as the stage writes it after construction.
std::string Section(const std::string& pattern, std::size_t capacity = ReportCapacity) {
  Build(pattern);
  ReportCapture capture(capacity);
  PrintTransitionTable(Transitions, static_cast<std::int32_t>(pattern.size()));
  return capture.Written();
}

// Lines 5 to 10 of the section, the same for every pattern.
const std::vector<std::string> RuleLines = {
    "переберем все символы 'a', встречающиеся в образце, и найдем максимальный",
    "суффикс строки P[0..m]a, который является префиксом P. Длину найденного префикса",
    "сохраним в ячейке f[m, 'a'] функции переходов.",
    "",
    "Полученная в результате функция переходов имеет вид:",
    "",
};

TEST(TransitionTableReport, PatternAb) {
  const std::string expected = Lines({
                                   "",
                                   "Длина образца |P| = 2, поэтому количество состояний в автомате - 3 (|P|+1).",
                                   "Автомат находит вхождение образца, если он попадает в допускающее состояние 2.",
                                   "Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..2,",
                               }) +
                               Lines(RuleLines) +
                               Lines({
                                   "  | 0| 1| 2",
                                   "--+--+--+--",
                                   " a| 1| 1| 1",
                                   "--+--+--+--",
                                   " b| 0| 2| 0",
                                   "",
                               });
  ASSERT_EQ(expected.size(), 564u);
  EXPECT_EQ(Section("ab"), expected);
  // The same bytes when the stream hands them over a few at a time.
  EXPECT_EQ(Section("ab", 5), expected);
}

TEST(TransitionTableReport, EmptyPattern) {
  const std::string expected = Lines({
                                   "",
                                   "Длина образца |P| = 0, поэтому количество состояний в автомате - 1 (|P|+1).",
                                   "Автомат находит вхождение образца, если он попадает в допускающее состояние 0.",
                                   "Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..0,",
                               }) +
                               Lines(RuleLines) + Lines({"  | 0", ""});
  ASSERT_EQ(expected.size(), 506u);
  EXPECT_EQ(Section(""), expected);
}

TEST(TransitionTableReport, TenBytesA) {
  std::vector<std::string> lines = SplitLines(Section(std::string(10, 'a')));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], Cp1251("Длина образца |P| = 10, поэтому количество состояний в автомате - 11 (|P|+1)."));
  EXPECT_EQ(lines[2], Cp1251("Автомат находит вхождение образца, если он попадает в допускающее состояние 10."));
  EXPECT_EQ(lines[3], Cp1251("Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..10,"));
  EXPECT_EQ(lines[10], "  |  0|  1|  2|  3|  4|  5|  6|  7|  8|  9| 10");
  EXPECT_EQ(lines[11], "--+---+---+---+---+---+---+---+---+---+---+---");
  EXPECT_EQ(lines[12], " a|  1|  2|  3|  4|  5|  6|  7|  8|  9| 10| 10");
  EXPECT_EQ(lines[13], "");
}

TEST(TransitionTableReport, GridLineLengths) {
  struct Row {
    int m;
    std::size_t length;
  };
  const Row rows[] = {{1, 8}, {9, 32}, {10, 46}, {99, 402}, {100, 507}, {400, 2007}};
  for (const Row& row : rows) {
    SCOPED_TRACE("m = " + std::to_string(row.m));
    std::vector<std::string> lines = SplitLines(Section(std::string(static_cast<std::size_t>(row.m), 'a')));
    // Ten lines of description, the header, one separator and one data row, the closing empty line.
    ASSERT_EQ(lines.size(), 14u);
    for (std::size_t i = 10; i <= 12; ++i) EXPECT_EQ(lines[i].size(), row.length) << "grid line " << i - 9;
    EXPECT_EQ(lines[13], "");
  }
}

TEST(TransitionTableReport, RowsInByteOrder) {
  std::vector<std::string> lines = SplitLines(Section("b a\xE0\t"));
  ASSERT_EQ(lines.size(), 10u + 1 + 10 + 1);
  const std::string labels[] = {" \t", "  ", " a", " b", " \xE0"};
  for (std::size_t r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(lines[11 + 2 * r], "--+--+--+--+--+--+--");
    EXPECT_EQ(lines[12 + 2 * r].substr(0, 2), labels[r]);
  }
  EXPECT_EQ(lines[10], "  | 0| 1| 2| 3| 4| 5");
  // P = b, space, a, а, tab: each byte leads on from its own state only.
  EXPECT_EQ(lines[18], " b| 1| 1| 1| 1| 1| 1");
  EXPECT_EQ(lines[14], "  | 0| 2| 0| 0| 0| 0");
}

TEST(TransitionTableReport, RepeatedBytesGetOneRow) {
  std::vector<std::string> lines = SplitLines(Section("abab"));
  ASSERT_EQ(lines.size(), 10u + 1 + 4 + 1);
  EXPECT_EQ(lines[12], " a| 1| 1| 3| 1| 3");
  EXPECT_EQ(lines[14], " b| 0| 2| 0| 4| 0");
}

TEST(TransitionTableReport, NumbersOfTheDescriptionUnpadded) {
  struct Row {
    int m;
    const char* line2;
    const char* line3;
    const char* line4;
  };
  const Row rows[] = {
      {9, "Длина образца |P| = 9, поэтому количество состояний в автомате - 10 (|P|+1).",
       "Автомат находит вхождение образца, если он попадает в допускающее состояние 9.",
       "Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..9,"},
      {99, "Длина образца |P| = 99, поэтому количество состояний в автомате - 100 (|P|+1).",
       "Автомат находит вхождение образца, если он попадает в допускающее состояние 99.",
       "Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..99,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.m);
    std::vector<std::string> lines = SplitLines(Section(std::string(static_cast<std::size_t>(row.m), 'x')));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], Cp1251(row.line2));
    EXPECT_EQ(lines[2], Cp1251(row.line3));
    EXPECT_EQ(lines[3], Cp1251(row.line4));
  }
}

// Every line of the section is checked, each grid row on its own: wherever
// the system refuses a write, the stage ends with EInOutError within the
// refused bytes' line, and the file holds what came before.
TEST(TransitionTableReport, FailedWriteEndsTheStage) {
  const std::string pattern = "abcab";
  // The section of the model's report, between the heading and the trace, which an empty T leaves alone.
  const std::string report = ReferenceOutput("", pattern).output;
  const std::size_t start = Heading(pattern, "").size();
  ASSERT_TRUE(report.ends_with(TraceIntroduction()));
  const std::string full = report.substr(start, report.size() - start - TraceIntroduction().size());
  const int calls = ExpectEachRefusalEndsTheStageAtItsCheck(
      full, 0, [&] { Build(pattern); },
      [&] { PrintTransitionTable(Transitions, static_cast<std::int32_t>(pattern.size())); });
  EXPECT_GT(calls, 20);
}

}  // namespace
}  // namespace fsm::testing
