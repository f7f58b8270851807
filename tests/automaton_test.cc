// The pattern alphabet and the construction of the transition function:
// the tables of known patterns, the cells that stay 0, the limit of 400
// bytes, and a byte 0 in the pattern.
#include "automaton/automaton.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "support/program.h"
#include "support/reference.h"
#include "support/run_failure.h"

namespace fsm {
namespace {

using fsm::testing::Bytes;
using fsm::testing::ExpectRunFailure;

// Only tests clear the program-wide tables: a run fills them once.
class AutomatonTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRun(); }
  void Build(const std::string& pattern) {
    MarkAlphabet(Bytes(pattern));
    BuildTransitionTable(Bytes(pattern), Transitions);
  }
  static std::int32_t F(int q, unsigned char c) { return Transitions.cell[q][c - 1]; }
};

// One map per row q = 0..m: byte -> f[q, byte]; every cell not named is 0.
struct TableCase {
  const char* name;
  std::string P;
  std::vector<std::map<unsigned char, int>> rows;
};

const TableCase Tables[] = {
    {"ababaca",
     "ababaca",
     {{{'a', 1}, {'b', 0}, {'c', 0}},
      {{'a', 1}, {'b', 2}, {'c', 0}},
      {{'a', 3}, {'b', 0}, {'c', 0}},
      {{'a', 1}, {'b', 4}, {'c', 0}},
      {{'a', 5}, {'b', 0}, {'c', 0}},
      {{'a', 1}, {'b', 4}, {'c', 6}},
      {{'a', 7}, {'b', 0}, {'c', 0}},
      {{'a', 1}, {'b', 2}, {'c', 0}}}},
    {"a", "a", {{{'a', 1}}, {{'a', 1}}}},
    {"ab", "ab", {{{'a', 1}, {'b', 0}}, {{'a', 1}, {'b', 2}}, {{'a', 1}, {'b', 0}}}},
    {"aab", "aab", {{{'a', 1}, {'b', 0}}, {{'a', 2}, {'b', 0}}, {{'a', 2}, {'b', 3}}, {{'a', 1}, {'b', 0}}}},
    // Bytes of the upper half are columns like any other; 0xFF is the last.
    {"upper half",
     "\xE0\xFF\x80\xE0",
     {{{0xE0, 1}, {0xFF, 0}, {0x80, 0}},
      {{0xE0, 1}, {0xFF, 2}, {0x80, 0}},
      {{0xE0, 1}, {0xFF, 0}, {0x80, 3}},
      {{0xE0, 4}, {0xFF, 0}, {0x80, 0}},
      {{0xE0, 1}, {0xFF, 2}, {0x80, 0}}}},
    {"empty", "", {{}}},
};

TEST_F(AutomatonTest, KnownTables) {
  for (const TableCase& row : Tables) {
    SCOPED_TRACE(row.name);
    SetUp();
    Build(row.P);
    for (int c = 1; c <= 255; ++c)
      EXPECT_EQ(PatternAlphabet.flag[c - 1], row.rows[0].count(static_cast<unsigned char>(c)) == 1) << "flag of " << c;
    for (int q = 0; q <= MaxState; ++q) {
      for (int c = 1; c <= 255; ++c) {
        int expected = 0;
        if (q < static_cast<int>(row.rows.size())) {
          auto cell = row.rows[static_cast<std::size_t>(q)].find(static_cast<unsigned char>(c));
          if (cell != row.rows[static_cast<std::size_t>(q)].end()) expected = cell->second;
        }
        ASSERT_EQ(F(q, static_cast<unsigned char>(c)), expected) << "f[" << q << ", " << c << "]";
      }
    }
  }
}

// Every computed cell against the definition, and f[q, P[q+1]] = q + 1.
TEST_F(AutomatonTest, CellsFollowTheDefinition) {
  std::vector<std::string> patterns = {"aaaa", "abcabd", "abab", "aabaaab", "\xE0\xE1\xE0\xE0\xE1 \xE0", "zzzzzzzzzy"};
  std::mt19937 random(7);
  for (int n = 0; n < 20; ++n) {
    std::string p;
    std::size_t length = 1 + random() % 30;
    for (std::size_t i = 0; i < length; ++i) p += static_cast<char>("ab\xF0"[random() % 3]);
    patterns.push_back(p);
  }
  for (const std::string& p : patterns) {
    SCOPED_TRACE(p);
    SetUp();
    Build(p);
    const int m = static_cast<int>(p.size());
    for (int q = 0; q <= m; ++q) {
      if (q < m) {
        EXPECT_EQ(F(q, static_cast<unsigned char>(p[static_cast<std::size_t>(q)])), q + 1) << "q " << q;
      }
      for (unsigned char c : p)
        ASSERT_EQ(F(q, c), testing::ReferenceTransition(p, q, c)) << "f[" << q << ", " << int{c} << "]";
    }
  }
}

// 255 different bytes: every flag set, every column its own.
TEST_F(AutomatonTest, AllByteValues) {
  std::string p;
  for (int c = 255; c >= 1; --c) p += static_cast<char>(c);
  Build(p);
  for (int c = 1; c <= 255; ++c) EXPECT_TRUE(PatternAlphabet.flag[c - 1]) << c;
  for (int q = 0; q <= 255; ++q) {
    for (int c = 1; c <= 255; ++c) {
      // P[q+1] is 255 - q; the only other way on is a fresh start with P[1].
      int expected = q < 255 && c == 255 - q ? q + 1 : c == 255 ? 1 : 0;
      ASSERT_EQ(F(q, static_cast<unsigned char>(c)), expected) << "f[" << q << ", " << c << "]";
    }
  }
}

TEST_F(AutomatonTest, FourHundredBytesBuild) {
  Build(std::string(400, 'a'));
  for (int q = 0; q < 400; ++q) ASSERT_EQ(F(q, 'a'), q + 1) << q;
  // The accepting state's first candidate is m, never m + 1.
  EXPECT_EQ(F(400, 'a'), 400);
}

TEST_F(AutomatonTest, FourHundredAndOneBytesFailAfterRow400) {
  std::string p(401, 'a');
  MarkAlphabet(Bytes(p));
  ExpectRunFailure([&] { BuildTransitionTable(Bytes(p), Transitions); }, "ERangeError", "Range check error");
  for (int q = 0; q <= 400; ++q) ASSERT_EQ(F(q, 'a'), q + 1) << q;
}

TEST_F(AutomatonTest, ByteZeroInPatternIsARangeFailure) {
  struct Row {
    const char* name;
    std::string P;
    std::string marked;  // the bytes whose flags are set when it fails
  };
  const Row rows[] = {
      {"first", std::string("\0ab", 3), ""},
      {"middle", std::string("a\0b", 3), "a"},
      {"last", std::string("ab\0", 3), "ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    ExpectRunFailure([&] { MarkAlphabet(Bytes(row.P)); }, "ERangeError", "Range check error");
    for (int c = 1; c <= 255; ++c)
      EXPECT_EQ(PatternAlphabet.flag[c - 1], row.marked.find(static_cast<char>(c)) != std::string::npos) << c;
  }
}

}  // namespace
}  // namespace fsm
