// fsm-explain: reads the text and the pattern from input.txt and writes to
// output.txt how the string-matching automaton for the pattern is built and
// how it finds every occurrence in the text.
#include "driver/driver.h"

int main() {
  platform::PrepareProcess();
  try {
    fsm::Run();
  } catch (const fsm::RunFailure& failure) {
    fsm::ReportFailure(failure);
  }
  return 0;
}
