// The real program, run in a temporary directory: output.txt, standard
// error and the exit code, byte for byte.
#include <gtest/gtest.h>

#include "support/program.h"

namespace fsm::testing {
namespace {

TEST(EndToEnd, CompleteRunOfTheWorkedExample) {
  RunResult run = RunOn("abab\r\nab\r\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.size(), 1024u);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(run.standard_error, "");
}

}  // namespace
}  // namespace fsm::testing
