// Hostile input.txt on the real binary: byte 0 in either line at its first
// and its last position (the end-to-end tests have one in the middle, and
// the patterns of 400 and 401 bytes), lines of megabytes, files of nothing
// but line-end bytes, and a last line without its line end. Each run either
// completes or fails with the exact failure report, and output.txt holds
// exactly what the run got to write: the reference model's report, with the
// tail that each failure must leave.
#include <gtest/gtest.h>

#include <string>

#include "support/program.h"
#include "support/reference.h"

namespace fsm::testing {
namespace {

std::string Zero(std::string_view with_at) {
  std::string s(with_at);
  for (char& b : s)
    if (b == '@') b = '\0';
  return s;
}

struct BadInput {
  const char* name;
  std::string input;
  std::string T;  // what the line rules make of it
  std::string P;
  const char* failure;  // the failure class, or nullptr for a complete run
  // What output.txt must end with: the heading for a failure before the
  // table; the unfinished trace line for a byte 0 in T.
  std::string tail;
};

std::vector<BadInput> Cases() {
  const std::string megabytes = Repeat("abcab", 440000);  // 2.2 MB: three reads
  return {
      {"byte 0 first in T", Zero("@abab\r\nab\r\n"), Zero("@abab"), "ab", "ERangeError",
       Zero("T[1] = '@', f[0, '@'] = ")},
      {"byte 0 last in T", Zero("abab@\r\nab\r\n"), Zero("abab@"), "ab", "ERangeError",
       Zero(Cp1251(" с позиции 3.") + "\r\nT[5] = '@', f[2, '@'] = ")},
      {"byte 0 first in P", Zero("abab\r\n@ab\r\n"), "abab", Zero("@ab"), "ERangeError", Heading(Zero("@ab"), "abab")},
      {"byte 0 last in P", Zero("abab\r\nab@\r\n"), "abab", Zero("ab@"), "ERangeError", Heading(Zero("ab@"), "abab")},
      {"byte 0 in both lines", Zero("a@b\r\n@\r\n"), Zero("a@b"), Zero("@"), "ERangeError",
       Heading(Zero("@"), Zero("a@b"))},
      {"text of megabytes", megabytes + "\r\nab\r\n", megabytes, "ab", nullptr, ""},
      {"pattern of megabytes", "abab\r\n" + megabytes + "\r\n", "abab", megabytes, "ERangeError",
       Heading(megabytes, "abab")},
      {"nothing but CR, megabytes of it", std::string(std::size_t{3} << 20, '\r'), "", "", nullptr, ""},
      {"nothing but LF", std::string(1000, '\n'), "", "", nullptr, ""},
      {"nothing but byte 26", std::string(1000, '\x1A'), "", "", nullptr, ""},
      {"pattern line without line end", "abab\r\nab", "abab", "ab", nullptr, ""},
      {"text line without line end, the file's only line", "abab", "abab", "", nullptr, ""},
      {"byte 0 in a last line without line end", Zero("abab\r\na@"), "abab", Zero("a@"), "ERangeError",
       Heading(Zero("a@"), "abab")},
  };
}

TEST(BadInput, EndsCompleteOrWithTheExactFailure) {
  for (const BadInput& c : Cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(ReferenceLines(c.input).T, c.T);
    ASSERT_EQ(ReferenceLines(c.input).P, c.P);
    const ReferenceRun expected = ReferenceOutput(c.T, c.P);

    RunResult run = RunOn(c.input);
    EXPECT_EQ(run.standard_output, "");
    if (c.failure == nullptr) {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.standard_error, "");
      EXPECT_EQ(expected.exit_code, 0);
    } else {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(expected.failure_class, c.failure);
      EXPECT_EQ(run.standard_error, ExpectedFailureReport(c.failure, expected.message, run.standard_error))
          << run.standard_error;
      EXPECT_TRUE(run.output.ends_with(c.tail)) << "output.txt does not end as the failure must leave it";
    }
    // Not EXPECT_EQ: the report may be megabytes long.
    EXPECT_EQ(run.output.size(), expected.output.size());
    EXPECT_TRUE(run.output == expected.output) << "output.txt differs from the reference report";
  }
}

}  // namespace
}  // namespace fsm::testing
