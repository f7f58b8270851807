// The real program against the slow reference model, on generated inputs:
// small alphabets with upper-half bytes, planted and overlapping
// occurrences, patterns of 0 to 401 bytes, every form of line end, and
// bytes 0 that end the run.
#include "support/reference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/program.h"

namespace fsm::testing {
namespace {

// Runs the program on input.txt and compares everything it leaves with the model.
void ExpectAsReference(const std::string& input, const std::string& label) {
  SCOPED_TRACE(label);
  ReferenceInput lines = ReferenceLines(input);
  ReferenceRun expected = ReferenceOutput(lines.T, lines.P);
  RunResult run = RunOn(input);
  EXPECT_EQ(run.exit_code, expected.exit_code);
  EXPECT_TRUE(run.output == expected.output)
      << "output.txt has " << run.output.size() << " bytes, the model " << expected.output.size();
  EXPECT_EQ(run.standard_output, "");
  if (expected.exit_code == 0) {
    EXPECT_EQ(run.standard_error, "");
  } else {
    EXPECT_EQ(run.standard_error, ExpectedFailureReport(expected.failure_class, expected.message, run.standard_error));
  }
}

struct Generator {
  std::mt19937 random{20261222};

  std::size_t Below(std::size_t n) { return n == 0 ? 0 : random() % n; }

  std::string Alphabet() {
    static const std::string pool = std::string("ab'\" \t\x01\x7F\x80\xC0\xE0\xFF", 12) + "0";
    std::string alphabet;
    std::size_t size = 1 + Below(4);
    while (alphabet.size() < size) {
      char c = pool[Below(pool.size())];
      if (alphabet.find(c) == std::string::npos) alphabet += c;
    }
    return alphabet;
  }

  std::string Over(const std::string& alphabet, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += alphabet[Below(alphabet.size())];
    return s;
  }

  // A text with copies of P planted, some of them overlapping.
  std::string Planted(const std::string& alphabet, const std::string& P, std::size_t n) {
    std::string T = Over(alphabet, n);
    if (P.empty()) return T;
    std::size_t copies = Below(4);
    for (std::size_t k = 0; k < copies && P.size() <= T.size(); ++k) {
      std::size_t at = Below(T.size() - P.size() + 1);
      T.replace(at, P.size(), P);
      // A second copy shifted by a period of P, where it has one.
      std::size_t shift = 1 + Below(P.size());
      if (at + shift + P.size() <= T.size() && P.substr(shift) == P.substr(0, P.size() - shift))
        T.replace(at + shift, P.size(), P);
    }
    return T;
  }

  // Inserts lone CRs, which the line rules drop.
  std::string StrayCarriageReturns(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (Below(8) == 0) out += '\r';
      out += c;
    }
    return out;
  }

  // input.txt for T and P in one of the line-end forms.
  std::string Input(const std::string& T, const std::string& P, std::size_t form) {
    switch (form % 8) {
      case 0:
        return T + "\r\n" + P + "\r\n";
      case 1:
        return T + "\n" + P + "\n";
      case 2:
        return T + "\r\n" + P;  // no final line end
      case 3:
        return StrayCarriageReturns(T) + "\r\r\n" + StrayCarriageReturns(P) + "\r";
      case 4:
        return T + "\r\n" + P + "\x1A" + Over("ab\r\n", 6);  // byte 26 ends P
      case 5:
        return T + "\n" + P + "\r\n" + Over("ab\r\n\x1A", 10);  // lines after the second
      case 6:
        return T + "\r\n" + P + "\n\n";
      default:
        return T + "\r" + "\n" + P + "\r\n\x1A";
    }
  }
};

TEST(Reference, SmallAlphabets) {
  Generator g;
  for (int n = 0; n < 240; ++n) {
    std::string alphabet = g.Alphabet();
    std::string P = g.Over(alphabet, g.Below(7));
    std::string T = g.Planted(alphabet, P, g.Below(40));
    std::string input = g.Input(T, P, static_cast<std::size_t>(n));
    ASSERT_EQ(ReferenceLines(input).T, T) << "case " << n;
    ASSERT_EQ(ReferenceLines(input).P, P) << "case " << n;
    ExpectAsReference(input, "case " + std::to_string(n));
  }
}

// Patterns up to the limit and just past it, with periodic ones whose
// occurrences overlap, and texts long enough for positions of four digits.
TEST(Reference, LongPatternsAndTexts) {
  Generator g;
  const std::size_t lengths[] = {9, 10, 11, 99, 100, 101, 255, 399, 400, 401};
  int n = 0;
  for (std::size_t m : lengths) {
    for (const std::string& alphabet : {std::string("ab"), std::string("\xE0\xE1\xE2 ")}) {
      std::string P = g.Over(alphabet, m);
      if (n % 2 == 0) {
        std::string period = g.Over(alphabet, 1 + g.Below(3));
        P.clear();
        while (P.size() < m) P += period;
        P.resize(m);
      }
      std::string T = g.Planted(alphabet, P, m + g.Below(300));
      ExpectAsReference(g.Input(T, P, static_cast<std::size_t>(n)),
                        "m " + std::to_string(m) + ", case " + std::to_string(n));
      ++n;
    }
  }
  std::string T = g.Planted("abc", "abcab", 2500);
  ExpectAsReference(T + "\r\nabcab\r\n", "2500-byte text");
  ExpectAsReference(std::string(1500, 'a') + "\r\n\r\n", "1500-byte text, empty pattern");
}

TEST(Reference, BytesZero) {
  Generator g;
  for (int n = 0; n < 30; ++n) {
    std::string alphabet = g.Alphabet();
    std::string P = g.Over(alphabet, 1 + g.Below(5));
    std::string T = g.Planted(alphabet, P, 1 + g.Below(30));
    if (n % 3 == 0) {
      P.insert(g.Below(P.size() + 1), 1, '\0');
    } else {
      T.insert(g.Below(T.size() + 1), 1, '\0');
    }
    ExpectAsReference(g.Input(T, P, static_cast<std::size_t>(n)), "case " + std::to_string(n));
  }
}

// The model itself gives the known report of abab and ab.
TEST(Reference, ModelGivesTheKnownReport) {
  EXPECT_EQ(ReferenceOutput("abab", "ab").output, ReadFile(FSM_EXAMPLES_DIR "/abab/expected-output.txt"));
}

TEST(Reference, AnanasExample) {
  const std::string input = ReadFile(FSM_EXAMPLES_DIR "/ananas/input.txt");
  ASSERT_FALSE(input.empty());
  ExpectAsReference(input, "examples/ananas");
  ReferenceInput lines = ReferenceLines(input);
  EXPECT_EQ(ReadFile(FSM_EXAMPLES_DIR "/ananas/expected-output.txt"), ReferenceOutput(lines.T, lines.P).output);
}

}  // namespace
}  // namespace fsm::testing
