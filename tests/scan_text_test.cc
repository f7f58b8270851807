// ScanText byte for byte: the introduction lines and one trace line per
// byte of T, written through the program-wide Report into an in-memory sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/report.h"
#include "support/program.h"
#include "support/report_sink.h"

namespace fsm::testing {
namespace {

const std::string Introduction = TraceIntroduction();

class ScanTextTest : public ::testing::Test {
 protected:
  // A fresh run with the table of P built.
  static void Build(const std::string& pattern) {
    ResetRun();
    MarkAlphabet(Bytes(pattern));
    BuildTransitionTable(Bytes(pattern), Transitions);
  }
  // The trace of T for the automaton of P.
  static std::string Trace(const std::string& text, const std::string& pattern, std::size_t capacity = ReportCapacity) {
    Build(pattern);
    ReportCapture capture(capacity);
    ScanText(Bytes(text), Transitions, static_cast<std::int32_t>(pattern.size()));
    return capture.Written();
  }
};

TEST_F(ScanTextTest, IntroductionLines) {
  const std::string written = Trace("", "ab");
  EXPECT_EQ(written, Introduction);
  // 74 bytes and 76, each with its line end, then the empty line; the Т of
  // текста Т is the Cyrillic letter (0xD2), and no Latin T is in the line.
  ASSERT_EQ(written.size(), 74u + 2 + 76 + 2 + 2);
  const std::string second = written.substr(76, 76);
  EXPECT_EQ(second.find('\xD2'), 33u);
  EXPECT_EQ(second.find('T'), std::string::npos);
}

struct TraceCase {
  const char* name;
  std::string T;
  std::string P;
  std::vector<std::string> lines;  // the trace lines after the introduction
  // All three in UTF-8, taken as Windows-1251 (а is 0xE0, я is 0xFF).
};

const TraceCase Traces[] = {
    {"abab, ab",
     "abab",
     "ab",
     {"T[1] = 'a', f[0, 'a'] = 1",
      "T[2] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 1.",
      "T[3] = 'a', f[2, 'a'] = 1",
      "T[4] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 3."}},
    {"azab, ab: a byte not in P",
     "azab",
     "ab",
     {"T[1] = 'a', f[0, 'a'] = 1", "T[2] = 'z', f[1, 'z'] = 0", "T[3] = 'a', f[0, 'a'] = 1",
      "T[4] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 3."}},
    {"ab, empty pattern",
     "ab",
     "",
     {"T[1] = 'a', f[0, 'a'] = 0, мы попали в состояние 0, следовательно образец входит в текст с позиции 2.",
      "T[2] = 'b', f[0, 'b'] = 0, мы попали в состояние 0, следовательно образец входит в текст с позиции 3."}},
    {"aaa, aa: overlapping",
     "aaa",
     "aa",
     {"T[1] = 'a', f[0, 'a'] = 1",
      "T[2] = 'a', f[1, 'a'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 1.",
      "T[3] = 'a', f[2, 'a'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 2."}},
    {"empty T", "", "ab", {}},
    {"empty T, empty pattern", "", "", {}},
    {"T shorter than P", "ab", "abc", {"T[1] = 'a', f[0, 'a'] = 1", "T[2] = 'b', f[1, 'b'] = 2"}},
    {"apostrophe, tab, space, Cyrillic and upper-half bytes unchanged",
     "'\t ая",
     "'",
     {"T[1] = ''', f[0, '''] = 1, мы попали в состояние 1, следовательно образец входит в текст с позиции 1.",
      "T[2] = '\t', f[1, '\t'] = 0", "T[3] = ' ', f[0, ' '] = 0", "T[4] = 'а', f[0, 'а'] = 0",
      "T[5] = 'я', f[0, 'я'] = 0"}},
};

TEST_F(ScanTextTest, KnownTraces) {
  for (const TraceCase& row : Traces) {
    SCOPED_TRACE(row.name);
    std::string expected = Introduction + Lines(row.lines);
    EXPECT_EQ(Trace(Cp1251(row.T), Cp1251(row.P)), expected);
    EXPECT_EQ(Trace(Cp1251(row.T), Cp1251(row.P), 200), expected) << "with a small buffer";
    EXPECT_EQ(Trace(Cp1251(row.T), Cp1251(row.P), 1), expected) << "with a buffer of one byte";
  }
}

TEST_F(ScanTextTest, ByteCountOfTheFirstExample) { EXPECT_EQ(Trace("abab", "ab").size(), 416u); }

// Positions and starts go on past 9, 99 and 999; every occurrence overlaps.
TEST_F(ScanTextTest, LongText) {
  const std::string text(1200, 'a');
  std::string expected = Introduction;
  for (int i = 1; i <= 1200; ++i) {
    int before = i - 1 < 3 ? i - 1 : 3;
    int after = i < 3 ? i : 3;
    expected += "T[" + std::to_string(i) + "] = 'a', f[" + std::to_string(before) + ", 'a'] = " + std::to_string(after);
    if (after == 3)
      expected += Cp1251(", мы попали в состояние 3, следовательно образец входит в текст с позиции ") +
                  std::to_string(i - 2) + ".";
    expected += "\r\n";
  }
  EXPECT_TRUE(Trace(text, "aaa") == expected);
}

TEST_F(ScanTextTest, ByteZeroEndsTheTraceInItsLine) {
  const std::string text("a\0b", 3);
  Build("ab");
  ReportCapture capture;
  try {
    ScanText(Bytes(text), Transitions, 2);
    FAIL() << "the scan went past a byte 0";
  } catch (const RunFailure& failure) {
    EXPECT_STREQ(failure.class_name, "ERangeError");
    EXPECT_STREQ(failure.message, "Range check error");
  }
  EXPECT_EQ(capture.Written(), Introduction + "T[1] = 'a', f[0, 'a'] = 1\r\n" + ByteZeroLineStart());
}

// Every trace line is checked: a refused write ends the scan with
// EInOutError at the latest in the line after the refused bytes (a line
// goes to the file when the next one starts), and nothing after it reaches
// the file.
TEST_F(ScanTextTest, FailedWriteEndsTheScan) {
  const std::string text = "abababcab";
  const std::string full = Introduction + Lines({
                                              "T[1] = 'a', f[0, 'a'] = 1",
                                              "T[2] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно "
                                              "образец входит в текст с позиции 1.",
                                              "T[3] = 'a', f[2, 'a'] = 1",
                                              "T[4] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно "
                                              "образец входит в текст с позиции 3.",
                                              "T[5] = 'a', f[2, 'a'] = 1",
                                              "T[6] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно "
                                              "образец входит в текст с позиции 5.",
                                              "T[7] = 'c', f[2, 'c'] = 0",
                                              "T[8] = 'a', f[0, 'a'] = 1",
                                              "T[9] = 'b', f[1, 'b'] = 2, мы попали в состояние 2, следовательно "
                                              "образец входит в текст с позиции 8.",
                                          });
  const int calls = ExpectEachRefusalEndsTheStageAtItsCheck(
      full, 1, [] { Build("ab"); }, [&] { ScanText(Bytes(text), Transitions, 2); });
  EXPECT_GT(calls, 3);
}

}  // namespace
}  // namespace fsm::testing
