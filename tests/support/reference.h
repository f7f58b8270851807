// A slow, plain model of the whole program for the tests: the two lines of
// input.txt, the transition function by its definition, and output.txt built
// with ordinary string formatting. It shares no code with the program.
#pragma once

#include <string>
#include <string_view>

namespace fsm::testing {

struct ReferenceInput {
  std::string T;
  std::string P;
};

// T and P as the line rules give them: lines end at LF, every CR is dropped,
// a byte 26 ends the data (in line 1, it leaves P empty).
ReferenceInput ReferenceLines(std::string_view input);

// The length of the longest prefix of P that is a suffix of P[1..q] followed
// by c, for 0 <= q <= |P|.
int ReferenceTransition(std::string_view P, int q, unsigned char c);

struct ReferenceRun {
  std::string output;         // output.txt afterwards
  int exit_code = 0;          // 0, or 1 after a failure
  std::string failure_class;  // the failure class when exit_code is 1
  std::string message;        // its message
};

// What a run on this T and P leaves behind.
ReferenceRun ReferenceOutput(std::string_view T, std::string_view P);

}  // namespace fsm::testing
