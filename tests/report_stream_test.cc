// The ReportStream on an in-memory sink: the bytes of each operation, the
// hand-over of buffered bytes, the sticky error of a failed write that the
// I/O check turns into EInOutError, and the room that the report's stages
// build their lines in, whatever the buffer's size.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/ordered_writer.h"
#include "report/report.h"
#include "support/program.h"
#include "support/reference.h"
#include "support/report_sink.h"

namespace fsm::testing {
namespace {

struct FormatCase {
  const char* name;
  std::function<void(ReportStream&)> write;
  std::string expected;
};

const FormatCase Formats[] = {
    {"zero", [](ReportStream& s) { WriteInt(s, 0); }, "0"},
    {"positive", [](ReportStream& s) { WriteInt(s, 407); }, "407"},
    {"negative", [](ReportStream& s) { WriteInt(s, -12); }, "-12"},
    {"largest", [](ReportStream& s) { WriteInt(s, INT32_MAX); }, "2147483647"},
    {"smallest", [](ReportStream& s) { WriteInt(s, INT32_MIN); }, "-2147483648"},
    {"padded", [](ReportStream& s) { WriteIntWidth(s, 5, 3); }, "  5"},
    {"exactly the width", [](ReportStream& s) { WriteIntWidth(s, 123, 3); }, "123"},
    {"longer than the width", [](ReportStream& s) { WriteIntWidth(s, 12345, 3); }, "12345"},
    {"width 0", [](ReportStream& s) { WriteIntWidth(s, 0, 0); }, "0"},
    {"negative width", [](ReportStream& s) { WriteIntWidth(s, 42, -3); }, "42"},
    {"smallest width", [](ReportStream& s) { WriteIntWidth(s, 7, INT32_MIN); }, "7"},
    {"negative number padded", [](ReportStream& s) { WriteIntWidth(s, -5, 4); }, "  -5"},
    {"smallest number padded", [](ReportStream& s) { WriteIntWidth(s, INT32_MIN, 13); }, "  -2147483648"},
    {"wide field", [](ReportStream& s) { WriteIntWidth(s, 9, 20); }, std::string(19, ' ') + "9"},
    {"line end", [](ReportStream& s) { WriteLineEnd(s); }, "\r\n"},
    {"bytes unchanged", [](ReportStream& s) { WriteBytes(s, "a\0\xFF'\t", 5); }, std::string("a\0\xFF'\t", 5)},
    {"no bytes", [](ReportStream& s) { WriteBytes(s, nullptr, 0); }, ""},
    {"byte 0", [](ReportStream& s) { WriteByte(s, 0); }, std::string(1, '\0')},
    {"byte 255", [](ReportStream& s) { WriteByte(s, 0xFF); }, "\xFF"},
    {"pieces in order",
     [](ReportStream& s) {
       WriteBytes(s, "T[", 2);
       WriteInt(s, 10);
       WriteByte(s, ']');
       WriteIntWidth(s, 3, 2);
       WriteLineEnd(s);
     },
     "T[10] 3\r\n"},
};

TEST(ReportStream, Formats) {
  // A roomy buffer and one that hands bytes over several times per case.
  for (std::size_t capacity : {std::size_t{64}, std::size_t{4}}) {
    for (const FormatCase& row : Formats) {
      SCOPED_TRACE(std::string(row.name) + ", buffer " + std::to_string(capacity));
      ReportStream s;
      ReportCapture capture(capacity, MostTurnThreads, s);
      row.write(s);
      EXPECT_LT(ReportUsed(s), capacity) << "the stream holds a whole buffer between two calls";
      EXPECT_TRUE(FlushReport(s));
      EXPECT_EQ(Fake.bytes, row.expected);
      EXPECT_EQ(s.error, 0);
    }
  }
}

TEST(ReportStream, StringsAroundTheBufferSize) {
  const std::string longer = "0123456789abcdefghij";  // longer than the buffer of 8
  ReportStream s;
  ReportCapture capture(8, MostTurnThreads, s);
  WriteBytes(s, "ab", 2);
  WriteBytes(s, longer.data(), longer.size());
  WriteBytes(s, "cd", 2);
  WriteBytes(s, "12345678", 8);  // exactly the buffer
  WriteBytes(s, "xyz", 3);
  WriteByte(s, '!');
  EXPECT_TRUE(FlushReport(s));
  EXPECT_EQ(Fake.bytes, "ab" + longer + "cd12345678xyz!");
  EXPECT_TRUE(FlushReport(s));
  EXPECT_EQ(Fake.bytes, "ab" + longer + "cd12345678xyz!");
}

// A fixed series of writes through a buffer of 8 bytes, the stream holding
// less than a buffer after each.
void WriteSeries(ReportStream& s) {
  for (int i = 0; i < 12; ++i) {
    WriteBytes(s, "line ", 5);
    EXPECT_LT(ReportUsed(s), 8u);
    WriteInt(s, i);
    EXPECT_LT(ReportUsed(s), 8u);
    WriteByte(s, ':');
    EXPECT_LT(ReportUsed(s), 8u);
    WriteIntWidth(s, i * 1000, 6);
    EXPECT_LT(ReportUsed(s), 8u);
    WriteLineEnd(s);
    EXPECT_LT(ReportUsed(s), 8u);
  }
  WriteBytes(s, std::string(30, 'x').data(), 30);
  FlushReport(s);
}

TEST(ReportStream, FailedWriteIsStickyAndChecked) {
  // What each call takes when nothing fails.
  std::vector<std::size_t> taken;
  {
    ReportStream s;
    ReportCapture capture(8, MostTurnThreads, s);
    WriteSeries(s);
    ASSERT_EQ(s.error, 0);
    taken = Fake.taken;
  }
  ASSERT_GT(taken.size(), 5u);

  struct ErrorCase {
    const char* name;
    int error;
    const char* message;
  };
  const ErrorCase errors[] = {
      {"disk full", ENOSPC, "I/O error 28"},
      {"access denied", EACCES, "File access denied"},
      {"input/output error", EIO, "I/O error 5"},
  };
  for (const ErrorCase& e : errors) {
    for (std::size_t k = 1; k <= taken.size(); ++k) {
      SCOPED_TRACE(std::string(e.name) + ", failing call " + std::to_string(k));
      ReportStream s;
      ReportCapture capture(8, MostTurnThreads, s);
      Fake.answer = RefuseFrom(static_cast<int>(k), e.error);
      WriteSeries(s);
      const std::string all = Fake.bytes;
      EXPECT_EQ(Fake.bytes.size(), k == 1 ? 0 : taken[k - 2]);
      // Nothing is handed to the system after the failed call.
      EXPECT_EQ(Fake.calls, static_cast<int>(k));
      EXPECT_EQ(s.error, e.error);
      EXPECT_FALSE(FlushReport(s));
      WriteBytes(s, std::string(40, 'y').data(), 40);
      FlushReport(s);
      EXPECT_EQ(Fake.calls, static_cast<int>(k));
      ExpectRunFailure([&] { CheckReport(s); }, "EInOutError", e.message);
    }
  }
}

TEST(ReportStream, CheckPassesWithoutFailure) {
  ReportStream s;
  ReportCapture capture(8, MostTurnThreads, s);
  WriteSeries(s);
  EXPECT_NO_THROW(CheckReport(s));
}

// A write that answers call by call: the bytes it takes, or -1 with the error.
WriteAnswer Scripted(std::vector<std::int64_t> results, std::vector<int> errors) {
  return [results, errors](int call, std::size_t n, int* error) -> std::int64_t {
    const std::size_t k = static_cast<std::size_t>(call - 1);
    if (k >= results.size()) return static_cast<std::int64_t>(n);
    if (results[k] < 0) *error = errors[k];
    return results[k];
  };
}

struct ScriptCase {
  const char* name;
  std::vector<std::int64_t> results;
  std::vector<int> errors;
  std::string accepted;  // what reaches the sink of the 16 bytes
  int error;             // the stream's error afterwards
};

TEST(ReportStream, ShortInterruptedAndStalledWrites) {
  const std::string bytes = "0123456789abcdef";
  const ScriptCase cases[] = {
      {"short writes are continued", {3, 5, 1}, {0, 0, 0}, bytes, 0},
      {"interrupted writes are retried", {-1, -1, 4}, {EINTR, EINTR, 0}, bytes, 0},
      {"part taken, then a failure", {6, -1}, {0, ENOSPC}, "012345", ENOSPC},
      {"nothing taken", {0}, {0}, "", platform::NoProgressError()},
      {"a failure without a code", {-1}, {0}, "", platform::NoProgressError()},
  };
  for (const ScriptCase& row : cases) {
    SCOPED_TRACE(row.name);
    ReportStream s;
    ReportCapture capture(32, MostTurnThreads, s);
    Fake.answer = Scripted(row.results, row.errors);
    WriteBytes(s, bytes.data(), bytes.size());
    FlushReport(s);
    EXPECT_EQ(Fake.bytes, row.accepted);
    EXPECT_EQ(s.error, row.error);
    if (row.error != 0) {
      int calls = Fake.calls;
      WriteBytes(s, bytes.data(), bytes.size());
      EXPECT_FALSE(FlushReport(s));
      EXPECT_EQ(Fake.calls, calls);
      EXPECT_THROW(CheckReport(s), RunFailure);
    }
  }
}

// The grid rows and the trace lines are put together in the stream's room,
// which the stream must give whatever its capacity. Through every buffer
// the report is the same, and a write refused anywhere fails the report
// (at the latest at its final flush and check) and leaves exactly the bytes
// of the calls before it.
TEST(ReportStream, EveryCapacityWritesTheSameReport) {
  // m = 10: CellWidth 2, grid rows of 2 + 11 * 4 bytes before their line end;
  // occurrences every second position, positions past 9 and 99, a byte not
  // in P, and a heading longer than the small buffers.
  const std::string P = Repeat("ab", 5);
  const std::string short_text = Repeat("ab", 60) + "c";
  const std::string long_text = Repeat("ab", 6000) + "c";  // several times the real size of report
  const std::size_t grid_row = 2 + 11 * 4;
  struct Row {
    const char* name;
    std::size_t capacity;
    const std::string& T;
  };
  const Row rows[] = {
      {"1 byte", 1, short_text},
      {"7 bytes", 7, short_text},
      {"64 bytes", 64, short_text},
      {"159 bytes", 159, short_text},
      {"160 bytes", 160, short_text},
      {"a grid row", grid_row, short_text},
      {"a grid row and its line end", grid_row + 2, short_text},
      {"the real size", ReportCapacity, long_text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ReferenceRun expected = ReferenceOutput(row.T, P);
    ASSERT_EQ(expected.exit_code, 0);
    const auto report = [&] {
      WriteHeading(Report, Bytes(P), Bytes(row.T));
      MarkAlphabet(Bytes(P));
      BuildTransitionTable(Bytes(P), Transitions);
      PrintTransitionTable(Transitions, static_cast<std::int32_t>(P.size()));
      ScanText(Bytes(row.T), Transitions, static_cast<std::int32_t>(P.size()));
      FlushReport(Report);
      CheckReport(Report);
    };
    std::vector<std::size_t> taken;
    {
      ResetRun();
      ReportCapture capture(row.capacity);
      report();
      EXPECT_TRUE(Fake.bytes == expected.output)
          << "the report has " << Fake.bytes.size() << " bytes, not " << expected.output.size();
      taken = Fake.taken;
    }
    ASSERT_GE(taken.size(), 3u);
    for (std::size_t k = 1; k <= taken.size(); ++k) {
      SCOPED_TRACE("refused call " + std::to_string(k) + " of " + std::to_string(taken.size()));
      ResetRun();
      ReportCapture capture(row.capacity);
      Fake.answer = RefuseFrom(static_cast<int>(k), ENOSPC);
      EXPECT_THROW(report(), RunFailure);
      EXPECT_EQ(Fake.bytes, expected.output.substr(0, k == 1 ? 0 : taken[k - 2]));
      EXPECT_EQ(Fake.calls, static_cast<int>(k));
    }
  }
}

// The heading is one line, checked once it is written whole: a refused
// write anywhere in it, in T too, ends the heading itself.
TEST(ReportStream, HeadingEndsAtItsCheck) {
  const std::string P = "ab";
  const std::string T = "abcab";
  const std::string full = Heading(P, T);
  const int calls = ExpectEachRefusalEndsTheStageAtItsCheck(
      full, 0, [] { ResetRun(); }, [&] { WriteHeading(Report, Bytes(P), Bytes(T)); });
  EXPECT_GE(calls, 5);
}

// A refused write is learnt where its buffer is handed over, not only at
// the flush: the stage's next check then fails, and nothing more is written.
TEST(ReportStream, RefusalIsLearntWhereItsBufferIsHandedOver) {
  ReportStream s;
  ReportCapture capture(8, MostTurnThreads, s);
  const int refused = static_cast<int>(FirstBuffersUnallocated) + 2;
  Fake.answer = RefuseFrom(refused, ENOSPC);
  const std::string buffer(8, 'x');
  for (int k = 1; k <= refused; ++k) {
    EXPECT_EQ(s.error, 0) << "a refusal before it was made, at buffer " << k;
    WriteBytes(s, buffer.data(), buffer.size());
  }
  EXPECT_EQ(s.error, ENOSPC) << "not learnt where the refused buffer was handed over";
  EXPECT_THROW(CheckReport(s), RunFailure);
  WriteBytes(s, buffer.data(), buffer.size());
  FlushReport(s);
  EXPECT_EQ(Fake.calls, refused);
  EXPECT_EQ(Fake.bytes, std::string(static_cast<std::size_t>(refused - 1) * 8, 'x'));
}

// The room made on the disk ahead of the writes. Through a buffer of 8
// bytes the first buffers are 32 bytes and the step is 1024.
struct RoomCase {
  const char* name;
  std::vector<platform::Preallocation> rooms;  // what the calls for room answer in turn; then Made
  std::function<void(ReportStream&)> write;  // the report; each flush is the script's own
  std::vector<std::string> events;           // the calls for room and trims, in order
  std::vector<std::size_t> sizes;            // the write calls' sizes; empty: not looked at
};

// count whole buffers of 8 bytes, one write each.
void Buffers(ReportStream& s, int count) {
  for (int k = 0; k < count; ++k) WriteBytes(s, "01234567", 8);
}

TEST(ReportStream, RoomMadeAheadOfTheWrites) {
  using platform::Preallocation;
  constexpr std::int64_t Step = StepBuffers * 8;
  static_assert(Step == 1024 && FirstBuffersUnallocated * 8 == 32);
  const std::string long_write(3000, 'w');
  const RoomCase cases[] = {
      {"the first buffers alone make no room",
       {},
       [](ReportStream& s) {
         Buffers(s, 4);
         FlushReport(s);
       },
       {},
       {8, 8, 8, 8}},
      {"past them, room up to the step; the last short write makes none",
       {},
       [](ReportStream& s) {
         Buffers(s, 5);
         WriteBytes(s, "abc", 3);
         FlushReport(s);
       },
       {"room 0+1024", "trim at 43"},
       {8, 8, 8, 8, 8, 3}},
      {"a last short write past the room makes none",
       {},
       [](ReportStream& s) {
         Buffers(s, 128);
         WriteBytes(s, "abc", 3);
         FlushReport(s);
       },
       {"room 0+1024"},
       {}},
      {"room one byte past the end goes back too",
       {},
       [](ReportStream& s) {
         Buffers(s, 127);
         WriteBytes(s, "0123456", 7);
         FlushReport(s);
       },
       {"room 0+1024", "trim at 1023"},
       {}},
      {"a step at a time",
       {},
       [](ReportStream& s) {
         Buffers(s, 130);
         FlushReport(s);
       },
       {"room 0+1024", "room 1024+1024", "trim at 1040"},
       {}},
      {"one long write is cut where the room ends",
       {},
       [&](ReportStream& s) {
         WriteBytes(s, long_write.data(), long_write.size());
         FlushReport(s);
       },
       {"room 0+1024", "room 1024+1024", "room 2048+1024", "trim at 3000"},
       {8, 24, 992, 1024, 952}},
      {"every flush gives the room back",
       {},
       [](ReportStream& s) {
         Buffers(s, 5);
         FlushReport(s);
         Buffers(s, 5);
         FlushReport(s);
       },
       {"room 0+1024", "trim at 40", "room 40+984", "trim at 80"},
       {}},
      {"a full disk: the room goes back, and one retry makes room for the write alone",
       {Preallocation::NoSpace, Preallocation::Made, Preallocation::NoSpace},
       [](ReportStream& s) {
         Buffers(s, 130);
         FlushReport(s);
       },
       {"no space 0+1024", "trim at 32", "room 32+8", "no space 40+984", "trim at 40"},
       {}},
      {"the retry finds the disk full too: no more room is asked for",
       {Preallocation::NoSpace, Preallocation::NoSpace},
       [](ReportStream& s) {
         Buffers(s, 130);
         FlushReport(s);
       },
       {"no space 0+1024", "trim at 32", "no space 32+8", "trim at 32"},
       {}},
      {"no room to be had: asked for once",
       {Preallocation::Unsupported},
       [](ReportStream& s) {
         Buffers(s, 130);
         FlushReport(s);
       },
       {"unsupported"},
       {}},
  };
  for (const RoomCase& row : cases) {
    SCOPED_TRACE(row.name);
    ReportStream s;
    ReportCapture capture(8, MostTurnThreads, s);
    Fake.rooms = row.rooms;
    row.write(s);
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(Fake.events, row.events);
    if (!row.sizes.empty()) {
      EXPECT_EQ(Fake.sizes, row.sizes);
    }
    // Every write but the last a whole number of buffers at a buffer's offset.
    std::size_t offset = 0;
    for (std::size_t k = 0; k + 1 < Fake.sizes.size(); ++k) {
      EXPECT_EQ(offset % 8, 0u) << "write " << k + 1;
      EXPECT_EQ(Fake.sizes[k] % 8, 0u) << "write " << k + 1;
      offset += Fake.sizes[k];
    }
    EXPECT_LE(Fake.most_past_end, Step) << "more than a step of room past the end";
    EXPECT_LE(Fake.room_end, static_cast<std::int64_t>(Fake.bytes.size())) << "room left past the end";
  }
}

// How many threads take turns on a trace: a pure function of what the
// system says. None without threads or for a trace of a few chunks; one per
// processor of the affinity mask, no more than the quota's whole processors
// and no more than MostPayingThreads; a count asked for is taken as it is,
// up to MostTurnThreads.
TEST(ReportStream, HowManyThreadsTakeTurns) {
  struct Case {
    const char* name;
    TurnFacts facts;
    std::size_t threads;
  };
  // Four processors, no quota, a long trace; each row changes one fact.
  const TurnFacts four{
      .asked = ThreadsThatPay, .build_has_threads = true, .usable_processors = 4, .quota_millis = 0, .chunks = 1000};
  const auto with = [&](auto change) {
    TurnFacts facts = four;
    change(facts);
    return facts;
  };
  const Case cases[] = {
      {"four processors", four, MostPayingThreads},
      {"one processor", with([](TurnFacts& f) { f.usable_processors = 1; }), 1},
      {"no processor said", with([](TurnFacts& f) { f.usable_processors = 0; }), 1},
      {"two processors", with([](TurnFacts& f) { f.usable_processors = 2; }), 2},
      {"many processors", with([](TurnFacts& f) { f.usable_processors = 64; }), MostPayingThreads},
      {"a quota of a fifth of a processor", with([](TurnFacts& f) { f.quota_millis = 200; }), 1},
      {"a quota of one processor", with([](TurnFacts& f) { f.quota_millis = 1000; }), 1},
      {"a quota of one and a half", with([](TurnFacts& f) { f.quota_millis = 1500; }), 1},
      {"a quota of two processors", with([](TurnFacts& f) { f.quota_millis = 2000; }), 2},
      {"a quota of more than the mask", with([](TurnFacts& f) { f.quota_millis = 16000; }), MostPayingThreads},
      {"the fewest chunks", with([](TurnFacts& f) { f.chunks = FewestPayingChunks; }), MostPayingThreads},
      {"one chunk fewer", with([](TurnFacts& f) { f.chunks = FewestPayingChunks - 1; }), 1},
      {"asked, the fewest chunks",
       with([](TurnFacts& f) {
         f.asked = 2;
         f.chunks = FewestTurnChunks;
       }),
       2},
      {"no threads in the build", with([](TurnFacts& f) { f.build_has_threads = false; }), 1},
      {"the calling thread alone asked", with([](TurnFacts& f) { f.asked = CallingThreadAlone; }), 1},
      {"two asked on one processor",
       with([](TurnFacts& f) {
         f.asked = 2;
         f.usable_processors = 1;
       }),
       2},
      {"the most asked", with([](TurnFacts& f) { f.asked = MostTurnThreads; }), MostTurnThreads},
      {"more than the most asked", with([](TurnFacts& f) { f.asked = 64; }), MostTurnThreads},
      {"asked, but a short trace",
       with([](TurnFacts& f) {
         f.asked = 2;
         f.chunks = FewestTurnChunks - 1;
       }),
       1},
      {"asked, but no threads in the build",
       with([](TurnFacts& f) {
         f.asked = 2;
         f.build_has_threads = false;
       }),
       1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TurnThreads(row.facts), row.threads);
  }
}

// The late-turn rule: crowded once CrowdedAfter turns were late and at
// least one in CrowdedShare of those taken so far.
TEST(ReportStream, TurnsCrowdedByLateTurns) {
  struct Case {
    int late;
    std::uint64_t taken;
    bool crowded;
  };
  const Case cases[] = {
      {0, 0, false},
      {CrowdedAfter - 1, CrowdedAfter - 1, false},
      {CrowdedAfter, CrowdedAfter, true},
      {CrowdedAfter, CrowdedAfter * CrowdedShare, true},
      {CrowdedAfter, CrowdedAfter * CrowdedShare + 1, false},
      {100, 800, true},
      {100, 801, false},
      {CrowdedAfter - 1, 1, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.late << " late of " << row.taken);
    EXPECT_EQ(TurnsCrowded(row.late, row.taken), row.crowded);
  }
}

// A thread of the turns is starved once it has waited for a processor a
// third of the time since it began, and StarvedAfter has passed.
TEST(ReportStream, ThreadStarvedOfProcessors) {
  struct Case {
    std::int64_t waited;
    std::int64_t elapsed;
    bool starved;
  };
  const Case cases[] = {
      {0, 0, false},
      {StarvedAfter, StarvedAfter - 1, false},
      {StarvedAfter / 3 + 1, StarvedAfter, true},
      {StarvedAfter / 4, StarvedAfter, false},
      {0, 100 * StarvedAfter, false},
      {34 * StarvedAfter, 100 * StarvedAfter, true},
      {33 * StarvedAfter, 100 * StarvedAfter, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.waited << " ns waited of " << row.elapsed);
    EXPECT_EQ(ThreadStarved(row.waited, row.elapsed), row.starved);
  }
}

}  // namespace
}  // namespace fsm::testing
