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
#include "report/report.h"
#include "support/program.h"
#include "support/reference.h"
#include "support/report_sink.h"

namespace fsm::testing {
namespace {

// A stream of its own, with a buffer of the given capacity, on the sink.
struct SmallStream {
  explicit SmallStream(std::size_t capacity) {
    Sink = SinkState{};
    s.thread_pays = ThreadWhereOneCanBeHad;
    OpenReport(s, 1000, capacity);  // the seam never looks at the handle
    s.write = SinkWrite;
  }
  ~SmallStream() { ResetReport(s); }
  SmallStream(const SmallStream&) = delete;
  SmallStream& operator=(const SmallStream&) = delete;
  ReportStream s;
};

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
      SmallStream stream(capacity);
      row.write(stream.s);
      EXPECT_TRUE(FlushReport(stream.s));
      EXPECT_EQ(Sink.bytes, row.expected);
      EXPECT_EQ(stream.s.error, 0);
    }
  }
}

TEST(ReportStream, StringsAroundTheBufferSize) {
  const std::string longer = "0123456789abcdefghij";  // longer than the buffer of 8
  SmallStream stream(8);
  WriteBytes(stream.s, "ab", 2);
  WriteBytes(stream.s, longer.data(), longer.size());
  WriteBytes(stream.s, "cd", 2);
  WriteBytes(stream.s, "12345678", 8);  // exactly the buffer
  WriteBytes(stream.s, "xyz", 3);
  WriteByte(stream.s, '!');
  EXPECT_TRUE(FlushReport(stream.s));
  EXPECT_EQ(Sink.bytes, "ab" + longer + "cd12345678xyz!");
  EXPECT_TRUE(FlushReport(stream.s));
  EXPECT_EQ(Sink.bytes, "ab" + longer + "cd12345678xyz!");
}

// A fixed series of writes through a buffer of 8 bytes.
void WriteSeries(ReportStream& s) {
  for (int i = 0; i < 12; ++i) {
    WriteBytes(s, "line ", 5);
    WriteInt(s, i);
    WriteByte(s, ':');
    WriteIntWidth(s, i * 1000, 6);
    WriteLineEnd(s);
  }
  WriteBytes(s, std::string(30, 'x').data(), 30);
  FlushReport(s);
}

TEST(ReportStream, FailedWriteIsStickyAndChecked) {
  // What each call is handed when nothing fails.
  struct Recorder {
    static std::int64_t Write(platform::FileHandle, const void* bytes, std::size_t n, int*) {
      Calls().emplace_back(static_cast<const char*>(bytes), n);
      return static_cast<std::int64_t>(n);
    }
    static std::vector<std::string>& Calls() {
      static std::vector<std::string> calls;
      return calls;
    }
  };
  std::vector<std::string> chunks;
  {
    SmallStream stream(8);
    stream.s.write = Recorder::Write;
    WriteSeries(stream.s);
    ASSERT_EQ(stream.s.error, 0);
    chunks = Recorder::Calls();
  }
  ASSERT_GT(chunks.size(), 5u);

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
    for (std::size_t k = 1; k <= chunks.size(); ++k) {
      SCOPED_TRACE(std::string(e.name) + ", failing call " + std::to_string(k));
      SmallStream stream(8);
      Sink.fail_from = static_cast<int>(k);
      Sink.fail_error = e.error;
      WriteSeries(stream.s);
      std::string accepted;
      for (std::size_t i = 0; i + 1 < k; ++i) accepted += chunks[i];
      EXPECT_EQ(Sink.bytes, accepted);
      // Nothing is handed to the system after the failed call.
      EXPECT_EQ(Sink.calls, static_cast<int>(k));
      EXPECT_EQ(stream.s.error, e.error);
      EXPECT_FALSE(FlushReport(stream.s));
      WriteBytes(stream.s, std::string(40, 'y').data(), 40);
      FlushReport(stream.s);
      EXPECT_EQ(Sink.calls, static_cast<int>(k));
      try {
        CheckReport(stream.s);
        ADD_FAILURE() << "the check passed";
      } catch (const RunFailure& failure) {
        EXPECT_STREQ(failure.class_name, "EInOutError");
        EXPECT_STREQ(failure.message, e.message);
      }
    }
  }
}

TEST(ReportStream, CheckPassesWithoutFailure) {
  SmallStream stream(8);
  WriteSeries(stream.s);
  EXPECT_NO_THROW(CheckReport(stream.s));
}

// Seams that misbehave in one particular way, call by call.
struct Script {
  static std::vector<std::int64_t>& Results() {  // per call: bytes taken, or -1
    static std::vector<std::int64_t> results;
    return results;
  }
  static std::vector<int>& Errors() {
    static std::vector<int> errors;
    return errors;
  }
  static std::int64_t Write(platform::FileHandle, const void* bytes, std::size_t n, int* error) {
    std::size_t call = static_cast<std::size_t>(Sink.calls++);
    std::int64_t result = call < Results().size() ? Results()[call] : static_cast<std::int64_t>(n);
    if (result < 0) {
      *error = Errors()[call];
      return -1;
    }
    if (static_cast<std::size_t>(result) > n) result = static_cast<std::int64_t>(n);
    Sink.bytes.append(static_cast<const char*>(bytes), static_cast<std::size_t>(result));
    return result;
  }
};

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
    SmallStream stream(32);
    stream.s.write = Script::Write;
    Script::Results() = row.results;
    Script::Errors() = row.errors;
    WriteBytes(stream.s, bytes.data(), bytes.size());
    FlushReport(stream.s);
    EXPECT_EQ(Sink.bytes, row.accepted);
    EXPECT_EQ(stream.s.error, row.error);
    if (row.error != 0) {
      int calls = Sink.calls;
      WriteBytes(stream.s, bytes.data(), bytes.size());
      EXPECT_FALSE(FlushReport(stream.s));
      EXPECT_EQ(Sink.calls, calls);
      EXPECT_THROW(CheckReport(stream.s), RunFailure);
    }
  }
}

// The grid rows and the trace lines are put together in the stream's room,
// which the stream must give whatever its capacity. Through every buffer
// the report after the heading is the same, and a write refused anywhere
// leaves exactly the bytes of the calls before it.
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
    const int calls = ExpectEveryRefusedWriteEndsTheStage(
        expected.output, row.capacity, [] { ResetRun(); },
        [&] {
          WriteHeading(Report, Bytes(P), Bytes(row.T));
          MarkAlphabet(Bytes(P));
          BuildTransitionTable(Bytes(P), Transitions);
          PrintTransitionTable(Transitions, static_cast<std::int32_t>(P.size()));
          ScanText(Bytes(row.T), Transitions, static_cast<std::int32_t>(P.size()));
          if (!FlushReport(Report)) RaiseInOutError(Report.error);
        });
    EXPECT_GE(calls, 3);
  }
}

// A writer thread only where the system's copy is the long part of a write
// and a processor is left for the rest besides the two threads; elsewhere
// the calling thread writes what it has just filled.
TEST(ReportStream, WriterThreadOnlyWhereItPays) {
  struct Case {
    const char* name;
    bool held_in_memory;
    int processors;
    bool pays;
  };
  const Case cases[] = {
      {"in memory, one processor", true, 1, false},     {"in memory, two processors", true, 2, false},
      {"in memory, three processors", true, 3, true},   {"in memory, many processors", true, 64, true},
      {"on a disk, many processors", false, 64, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WriterThreadPays(row.held_in_memory, row.processors), row.pays);
  }
}

}  // namespace
}  // namespace fsm::testing
