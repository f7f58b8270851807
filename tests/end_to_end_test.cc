// The real program, run in a temporary directory: output.txt, standard
// error and the exit code, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/program.h"

namespace fsm::testing {
namespace {

// The input is the same T and P as the stored example, so the whole report can be compared with
// that file. The size is checked by itself first, so that a wrong length shows as two numbers.
TEST(EndToEnd, CompleteRunOfTheWorkedExample) {
  RunResult run = RunOn("abab\r\nab\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.size(), 1024u);
  EXPECT_EQ(run.output, ReadFile(FSM_EXAMPLES_DIR "/abab/expected-output.txt"));
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
}

TEST(EndToEnd, EmptyInputFile) {
  RunResult run = RunOn("");
  EXPECT_EQ(run.exit_code, 0);
  // 36 bytes of text and the line end. This is an ASSERT because the offsets below count from byte
  // 38.
  ASSERT_EQ(Heading("", "").size(), 36u + 2);
  EXPECT_EQ(run.output.substr(0, 38), Heading("", ""));
  // The heading, the 506 bytes of the empty pattern's section, the introduction of the scan.
  EXPECT_EQ(run.output.size(), 38u + 506 + 156);
  // The nine bytes before offset 544 are the end of the section: "  | 0" is five bytes and the two
  // line ends are four. The substring runs to the end of the report, so this also proves that
  // nothing follows the introduction.
  EXPECT_EQ(run.output.substr(38 + 506 - 9), "  | 0\r\n\r\n" + TraceIntroduction());
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
}

// Both runs share one directory without input.txt. The first must not create output.txt. The
// second finds one already there and must not truncate it, which holds only if the input is opened
// before the output is touched.
TEST(EndToEnd, MissingInputLeavesAnEarlierOutputAlone) {
  TempDir dir;
  RunResult run = RunIn(dir);
  ExpectFailure(run, "EInOutError", "File not found");
  EXPECT_FALSE(run.output_exists);

  // The explicit length keeps the bytes from the byte 0 on: 17 of text, 2 of line end, then 0 and
  // 0xFF make 21.
  const std::string earlier("an earlier report\r\n\0\xFF", 21);
  WriteFile(dir.File("output.txt"), earlier);
  run = RunIn(dir);
  ExpectFailure(run, "EInOutError", "File not found");
  EXPECT_EQ(run.output, earlier);
}

TEST(EndToEnd, ByteZeroInPatternLeavesTheHeadingAlone) {
  const std::string P("a\0b", 3);
  RunResult run = RunOn("abc\r\n" + P + "\r\n");
  ExpectFailure(run, "ERangeError", "Range check error");
  EXPECT_EQ(run.output, Heading(P, "abc"));
}

TEST(EndToEnd, ByteZeroInTextEndsTheTraceInItsLine) {
  const std::string T("a\0b", 3);
  RunResult run = RunOn(T + "\r\nab\r\n");
  ExpectFailure(run, "ERangeError", "Range check error");
  // Everything between the heading and the trace depends on P alone.
  const std::string example = ReadFile(FSM_EXAMPLES_DIR "/abab/expected-output.txt");
  // The example has the same pattern, "ab", but another text, so its heading line is skipped and
  // what follows is reused up to the first trace line.
  const std::size_t after_heading = example.find("\r\n") + 2;
  const std::string section = example.substr(after_heading, example.find("T[1]") - after_heading);
  // The first byte, 'a', leads from state 0 to state 1 and gets a whole line. The second is the
  // byte 0, whose line breaks off where ByteZeroLineStart ends.
  EXPECT_EQ(run.output, Heading("ab", T) + section + "T[1] = 'a', f[0, 'a'] = 1\r\n" + ByteZeroLineStart());
}

TEST(EndToEnd, PatternOf400BytesRuns) {
  // The text equals the pattern, so the only match ends at the last byte, 400, and starts at 400 -
  // 400 + 1 = 1.
  const std::string P = std::string(399, 'a') + "b";
  RunResult run = RunOn(P + "\r\n" + P + "\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_error, "");
  ASSERT_EQ(run.output.substr(0, Heading(P, P).size()), Heading(P, P));
  EXPECT_NE(
      run.output.find(Cp1251("Длина образца |P| = 400, поэтому количество состояний в автомате - 401 (|P|+1).\r\n")),
      std::string::npos);
  // A state number takes four characters here, against two in the empty pattern's table above.
  EXPECT_NE(run.output.find("\r\n  |   0|   1|   2|"), std::string::npos);
  const std::string last = Cp1251(
      "T[400] = 'b', f[399, 'b'] = 400, мы попали в состояние 400, следовательно образец входит в текст с позиции "
      "1.\r\n");
  // Without this guard the unsigned subtraction below would wrap for a short output, and substr
  // would throw.
  ASSERT_GE(run.output.size(), last.size());
  EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
}

TEST(EndToEnd, PatternOf401BytesFailsAfterTheHeading) {
  // One byte more than the longest pattern that runs.
  const std::string P(401, 'a');
  RunResult run = RunOn("aaa\r\n" + P + "\r\n");
  ExpectFailure(run, "ERangeError", "Range check error");
  EXPECT_EQ(run.output, Heading(P, "aaa"));
}

// The code offset of a failure report names the routine whose check failed.
TEST(EndToEnd, FailureOffsetLiesInTheDetectingRoutine) {
  // The shell's "command -v" exits with a nonzero status when the tool is not found.
  if (std::system("command -v addr2line >/dev/null 2>&1") != 0) GTEST_SKIP() << "addr2line is not installed";
  struct Row {
    const char* name;
    std::string input;
    const char* routine;
  };
  // The strings with a byte 0 need their lengths: 3 + 2 + 3 + 2 = 10 and 3 + 2 + 2 + 2 = 9.
  const Row rows[] = {
      {"byte 0 in P", std::string("abc\r\na\0b\r\n", 10), "MarkAlphabet"},
      {"byte 0 in T", std::string("a\0b\r\nab\r\n", 9), "ScanText"},
      {"pattern of 401 bytes", "abc\r\n" + std::string(401, 'a') + "\r\n", "BuildTransitionTable"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult run = RunOn(row.input);
    const std::string offset = FailureOffset(run.standard_error);
    ASSERT_FALSE(offset.empty()) << run.standard_error;
    // With debug information the innermost of the inlined checks comes first
    // (-i lists every scope out to the routine that holds the code).
    const std::string command = "addr2line -f -i -e '" + ProgramPath() + "' 0x" + offset;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string answer;
    char block[512];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) answer.append(block, n);
    ::pclose(pipe);
    // Lines 1, 3, 5, ... name the scopes, innermost first; the last is the routine.
    std::vector<std::string> scopes;
    // Each scope takes two lines, the function's name and then its source position, so the even
    // 0-based lines are the names. A last line without a line feed still counts.
    for (std::size_t start = 0, line = 0; start < answer.size(); ++line) {
      std::size_t end = answer.find('\n', start);
      if (end == std::string::npos) end = answer.size();
      if (line % 2 == 0) scopes.push_back(answer.substr(start, end - start));
      start = end + 1;
    }
    ASSERT_FALSE(scopes.empty()) << command << " gives nothing";
    // A search, not a comparison: without -C addr2line prints mangled names, which hold the
    // routine's name among other characters.
    EXPECT_NE(scopes.back().find(row.routine), std::string::npos) << command << " gives " << answer;
  }
}

}  // namespace
}  // namespace fsm::testing
