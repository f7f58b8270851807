// ScanText byte for byte: the introduction lines and one trace line per
// byte of T, written through the program-wide Report into an in-memory sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <set>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/ordered_writer.h"
#include "report/position_counter.h"
#include "report/trace_line.h"
#include "report/report.h"
#include "support/program.h"
#include "support/report_sink.h"
#include "support/run_failure.h"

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

// The line starts the counter gives for first..last, stepped as the scan
// steps it, each checked against the number written out plainly.
struct CounterRow {
  const char* name;
  std::int32_t first;
  std::int32_t last;
};

const CounterRow CounterRows[] = {
    {"1 to 120: the first carry into the tens", 1, 120},
    {"9 to 10", 5, 15},
    {"99 to 100", 95, 105},
    {"999 to 1000", 995, 1005},
    {"9999 to 10000", 9995, 10005},
    {"99999 to 100000", 99995, 100005},
    {"999999 to 1000000", 999995, 1000005},
    {"9999999 to 10000000", 9999995, 10000005},
    {"99999999 to 100000000", 99999995, 100000005},
    {"999999999 to 1000000000", 999999995, 1000000005},
    {"a counter made in the middle of a stretch", 1234567, 1234590},
    {"across a carry from 19 through 99 to 200", 19, 200},
    {"up to the longest position, 2^31 - 1", INT32_MAX - 25, INT32_MAX},
    {"a single position", 7, 7},
};

TEST(PositionCounter, EveryLineStartAcrossEachNewDigit) {
  for (const CounterRow& row : CounterRows) {
    SCOPED_TRACE(row.name);
    std::int64_t expected_i = row.first;
    ForEachPosition(row.first, row.last, [&](std::int32_t i, const PositionCounter& counter) {
      ASSERT_EQ(i, expected_i);
      unsigned char bytes[sizeof counter.word + 8];
      const unsigned char* end = PutLineStart(bytes, counter);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(end - bytes)),
                "T[" + std::to_string(i))
          << "at " << i;
      ++expected_i;
    });
    EXPECT_EQ(expected_i, std::int64_t{row.last} + 1) << "positions missed at the end";
  }
}

TEST(PositionCounter, NoPositionsWhenTheRangeIsEmpty) {
  int calls = 0;
  ForEachPosition(5, 4, [&](std::int32_t, const PositionCounter&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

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
    if (after == 3) expected += MatchTail(3, i - 2);
    expected += "\r\n";
  }
  EXPECT_TRUE(Trace(text, "aaa") == expected);
}

// A long trace is written by a few threads in turns, each filling whole
// buffers of its own from wherever the one before ends, and the calling
// thread writes what is left. It must give the bytes the calling thread
// alone gives, with the same failure, wherever the buffers' ends fall: in a
// line, at a line's start, in a match tail, a byte 0 or the end of T inside
// a buffer, positions gaining a digit. (Small buffers make turns of a page.)
struct TurnCase {
  const char* name;
  std::string text;
  std::string pattern;
};

std::vector<TurnCase> TurnCases() {
  std::string zero_inside = Repeat("abcabxabcabcababcabz", 300);
  zero_inside[4321] = '\0';
  std::string all_bytes;
  for (int b = 1; b < 256; ++b) all_bytes += static_cast<char>(b);
  return {
      {"every line a match, past 9999", std::string(12000, 'a'), "aaa"},
      {"an empty pattern: a match tail on every line", Repeat("xy", 3000), ""},
      {"a byte 0 in the middle", zero_inside, "abcab"},
      {"a byte 0 first", std::string("\0", 1) + Repeat("ab", 3000), "ab"},
      {"states of three digits", Repeat(std::string(399, 'a') + "b", 12), std::string(399, 'a') + "b"},
      {"every byte value", Repeat(all_bytes, 20), all_bytes.substr(0, 7)},
  };
}

// What a trace left: its bytes, its failure, and which threads wrote.
struct Outcome {
  std::string written;
  std::string failure;
  std::vector<std::thread::id> writers;  // of each write call, in order
  std::vector<std::size_t> sizes;         // the bytes given to each write call, in order
};

// The trace of T for P through the fake, written by `threads` threads in
// turns (or the calling thread alone), with the clock given, and the
// threads' waiting for a processor told by `waiting` (the system's count
// unless given); `alter`, if given, changes the table once it is built.
Outcome TraceWith(const std::string& text, const std::string& pattern, std::size_t capacity, std::size_t threads,
                  std::int64_t (*clock)() = nullptr, WriteAnswer answer = TakeAll,
                  std::int64_t (*waiting)() = nullptr, void (*alter)(TransitionTable&) = nullptr) {
  ResetRun();
  Report.waiting = waiting;
  MarkAlphabet(Bytes(pattern));
  BuildTransitionTable(Bytes(pattern), Transitions);
  if (alter != nullptr) alter(Transitions);
  ReportCapture capture(capacity, threads, Report, clock);
  Fake.answer = std::move(answer);
  Outcome outcome;
  try {
    ScanText(Bytes(text), Transitions, static_cast<std::int32_t>(pattern.size()));
  } catch (const RunFailure& failure) {
    outcome.failure = std::string(failure.class_name) + ": " + failure.message;
  }
  // What the turns carry back to the stream is less than a buffer, too.
  EXPECT_LT(ReportUsed(Report), capacity) << "the stream holds a whole buffer after the trace";
  outcome.written = capture.Written();
  outcome.writers = Fake.writer_of;
  outcome.sizes = Fake.sizes;
  EXPECT_EQ(ReportLength(Report), static_cast<std::int64_t>(outcome.written.size()))
      << "the stream's count of the report's bytes after the turns";
  return outcome;
}

// Two outcomes alike: the same failure and the same bytes, a difference
// named by its first offset (megabytes of both are never printed).
void ExpectSameTrace(const Outcome& turns, const Outcome& alone) {
  EXPECT_EQ(turns.failure, alone.failure);
  EXPECT_EQ(turns.written.size(), alone.written.size());
  if (turns.written != alone.written) {
    const auto [at, _] = std::mismatch(turns.written.begin(), turns.written.end(), alone.written.begin(),
                                       alone.written.end());
    ADD_FAILURE() << "the bytes differ from offset " << (at - turns.written.begin());
  }
}

std::size_t ThreadsThatWrote(const Outcome& outcome) {
  return std::set<std::thread::id>(outcome.writers.begin(), outcome.writers.end()).size();
}

// A write slower than the spin: while the first chunk is written, the other
// threads claim chunks of their own, however busy the processors are.
std::int64_t SlowWrite(int, std::size_t n, int*) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return static_cast<std::int64_t>(n);
}

TEST_F(ScanTextTest, TurnsWriteWhatOneThreadWrites) {
  for (const TurnCase& c : TurnCases()) {
    for (const std::size_t capacity : {13, 200, 4096, 65536}) {
      const Outcome alone = TraceWith(c.text, c.pattern, capacity, CallingThreadAlone);
      for (const std::size_t threads : {std::size_t{2}, std::size_t{3}, MostTurnThreads}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", buffers of " << capacity << ", " << threads << " threads");
        ExpectSameTrace(TraceWith(c.text, c.pattern, capacity, threads), alone);
      }
    }
    // Whether the runs above took turns depends on how soon the system runs
    // the other threads; with slow writes every case surely does, but for a
    // byte 0 first, which ends the trace before any turn.
    if (platform::BuildHasThreads() && c.text.front() != '\0') {
      SCOPED_TRACE(::testing::Message() << c.name << ", slow writes");
      const Outcome turns = TraceWith(c.text, c.pattern, 4096, 2, nullptr, SlowWrite);
      ExpectSameTrace(turns, TraceWith(c.text, c.pattern, 4096, CallingThreadAlone));
      EXPECT_GT(ThreadsThatWrote(turns), 1u) << "the trace was not written in turns";
      // Every write but the last covers whole pages, so that the next one
      // starts on a page of its own.
      const auto inside = std::find_if(turns.sizes.begin(), turns.sizes.end() - 1,
                                       [](std::size_t n) { return n % 4096 != 0; });
      EXPECT_TRUE(inside == turns.sizes.end() - 1)
          << "write " << (inside - turns.sizes.begin()) << " of " << turns.sizes.size() << " ends inside a page";
    }
  }
}

// Each count of threads asked for, up to the most, takes turns with that
// many: every write is slow, so that every helper has claimed a chunk by
// the time the first chunk is written.
TEST_F(ScanTextTest, EveryThreadCountAskedForTakesTurns) {
  if (!platform::BuildHasThreads()) GTEST_SKIP() << "skipped: the build has no threads";
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 50);  // a dozen chunks
  const Outcome alone = TraceWith(text, P, 200, CallingThreadAlone);
  for (std::size_t threads = 2; threads <= MostTurnThreads; ++threads) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Outcome turns = TraceWith(text, P, 200, threads, nullptr, [](int, std::size_t n, int*) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return static_cast<std::int64_t>(n);
    });
    ExpectSameTrace(turns, alone);
    EXPECT_EQ(ThreadsThatWrote(turns), threads);
  }
}

// The lines of each chunk of a trace of T for P through buffers of capacity.
std::int64_t ChunkLinesFor(const std::string& text, const std::string& pattern, std::size_t capacity) {
  const auto m = static_cast<std::int32_t>(pattern.size());
  return ChunkLines(capacity, LongestLineOf(static_cast<std::int64_t>(text.size()), m, MakeMatchTail(m).length));
}

// A byte 0 on every line around the ends of chunks 8, 9 and the last but
// one: the chunks stop before its line, and the calling thread writes that
// line's first half and fails there, as alone.
TEST_F(ScanTextTest, ByteZeroAcrossAChunksEnd) {
  const std::string P = "abcab";
  const std::string clean = Repeat("abcabxabcabcababcabz", 300);
  const std::size_t capacity = 200;
  const std::int64_t lines = ChunkLinesFor(clean, P, capacity);
  const auto chunks = static_cast<std::int64_t>(clean.size()) / lines;
  ASSERT_GE(chunks, FewestTurnChunks + 3) << "too few chunks for the sweep";
  for (const std::int64_t end : {8 * lines, 9 * lines, (chunks - 1) * lines}) {
    for (std::int64_t line = end - 2; line <= end + 2; ++line) {
      SCOPED_TRACE(::testing::Message() << "byte 0 on line " << line << ", a chunk ends after line " << end);
      std::string text = clean;
      text[static_cast<std::size_t>(line - 1)] = '\0';
      const Outcome alone = TraceWith(text, P, capacity, CallingThreadAlone);
      ASSERT_EQ(alone.failure, "ERangeError: Range check error");
      ExpectSameTrace(TraceWith(text, P, capacity, MostTurnThreads), alone);
    }
  }
}

// A cell out of range, met late in a long trace: the chunks, which look
// cells up unchecked, are not taken, and the trace fails at that line's
// check as alone.
TEST_F(ScanTextTest, CellOutOfRangeFailsAsAlone) {
  const std::string P = "abcab";
  std::string text = Repeat("abcabxabcabcababcabz", 300);
  text[5000] = 'y';  // the only 'y'
  const auto out_of_range = [](TransitionTable& f) { f.cell[0]['y' - 1] = 6; };
  const Outcome alone = TraceWith(text, P, 200, CallingThreadAlone, nullptr, TakeAll, nullptr, out_of_range);
  ASSERT_EQ(alone.failure, "ERangeError: Range check error");
  ExpectSameTrace(TraceWith(text, P, 200, MostTurnThreads, nullptr, TakeAll, nullptr, out_of_range), alone);
}

// A write slower than the longest spin: the thread whose turn is next goes
// to sleep, and must be woken for it.
TEST_F(ScanTextTest, TurnsThroughAFileSlowerThanTheSpin) {
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 300);
  const Outcome alone = TraceWith(text, P, 200, CallingThreadAlone);
  const Outcome slow = TraceWith(text, P, 200, MostTurnThreads, nullptr, [](int, std::size_t n, int*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    return static_cast<std::int64_t>(n);
  });
  ExpectSameTrace(slow, alone);
}

// A thread that the system says has waited for a processor all along, from
// nothing when it began: once StarvedAfter has passed, no more chunks are
// claimed, and the calling thread writes the rest alone, the same bytes.
std::int64_t WaitedAllAlong() {
  thread_local std::int64_t asked = 0;
  return asked++ == 0 ? 0 : std::int64_t{1} << 40;
}

TEST_F(ScanTextTest, StarvedThreadEndsTheTurns) {
  if (!platform::BuildHasThreads()) GTEST_SKIP() << "skipped: the build has no threads";
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 1000);
  const std::size_t capacity = 200;
  const std::int64_t chunks = static_cast<std::int64_t>(text.size()) / ChunkLinesFor(text, P, capacity);
  const Outcome alone = TraceWith(text, P, capacity, CallingThreadAlone);
  // Each chunk's write takes 2 ms, so that 16 ms pass within a thread's
  // first few looks at its waiting; the stream's own writes go at once.
  const Outcome starved = TraceWith(
      text, P, capacity, 2, nullptr,
      [](int, std::size_t n, int*) {
        if (n > 200) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return static_cast<std::int64_t>(n);
      },
      WaitedAllAlong);
  ExpectSameTrace(starved, alone);
  const std::thread::id calling = std::this_thread::get_id();
  const auto helper = std::count_if(starved.writers.begin(), starved.writers.end(),
                                    [&](const std::thread::id& id) { return id != calling; });
  EXPECT_GT(helper, 0) << "the trace was not written in turns";
  EXPECT_LT(helper, chunks / 4) << "the helper went on filling chunks after it was starved";
  EXPECT_EQ(starved.writers.back(), calling);
}

// A clock on which every turn waited for is taken up late, as when the
// processors are crowded: after CrowdedAfter late turns no more chunks are
// claimed, and the calling thread writes the rest alone, the same bytes.
std::atomic<std::int64_t> LateClockNow{0};
std::int64_t LateClock() { return LateClockNow.fetch_add(LateTurn + 1) + LateTurn + 1; }

TEST_F(ScanTextTest, CrowdedTurnsEndAndTheCallingThreadGoesOnAlone) {
  const std::string P = "abcab";
  const std::string text = Repeat("abcabxabcabcababcabz", 1000);
  const std::size_t capacity = 200;
  ASSERT_GT(static_cast<std::int64_t>(text.size()) / ChunkLinesFor(text, P, capacity),
            4 * (CrowdedAfter + static_cast<std::int64_t>(MostTurnThreads)));
  const Outcome alone = TraceWith(text, P, capacity, CallingThreadAlone);
  // The chunks' writes slower than their filling, so that every thread
  // waits for its turn; the stream's own writes, of a buffer or less, at once.
  const Outcome crowded = TraceWith(text, P, capacity, MostTurnThreads, LateClock, [](int, std::size_t n, int*) {
    if (n > 200) std::this_thread::sleep_for(std::chrono::microseconds(500));
    return static_cast<std::int64_t>(n);
  });
  ExpectSameTrace(crowded, alone);
  // The turns end once CrowdedAfter turns were late: the chunks in flight
  // then, one per thread, are the last that any helper writes.
  const std::thread::id calling = std::this_thread::get_id();
  const auto helpers = std::count_if(crowded.writers.begin(), crowded.writers.end(),
                                     [&](const std::thread::id& id) { return id != calling; });
  EXPECT_LE(helpers, CrowdedAfter + static_cast<std::int64_t>(MostTurnThreads));
  EXPECT_EQ(crowded.writers.back(), calling);
}

TEST_F(ScanTextTest, ByteZeroEndsTheTraceInItsLine) {
  const std::string text("a\0b", 3);
  Build("ab");
  ReportCapture capture;
  ExpectRunFailure([&] { ScanText(Bytes(text), Transitions, 2); }, "ERangeError", "Range check error");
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
