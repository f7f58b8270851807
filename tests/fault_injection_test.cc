// Write faults at every point of a whole run. The report file's write is
// replaced by one that passes the bytes it accepts on to the real
// output.txt and makes the k-th write fail, for every k: refused outright,
// or after taking only part of its bytes. Each run must fail with
// EInOutError and that error's message, and output.txt must then hold
// exactly the bytes accepted before the failure, a prefix of the report that
// the same run writes when nothing fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "report/ordered_writer.h"
#include "report/report.h"
#include "report/trace_line.h"
#include "support/program.h"
#include "support/reference.h"

namespace fsm::testing {
namespace {

// What the k-th write does.
enum class Fault {
  None,
  Refused,          // fails at once with the error
  PartThenRefused,  // takes part of its bytes; the write of the rest fails
  NoProgress,       // takes nothing and reports no error (the stream calls that EIO)
  Interrupted,      // is interrupted once; the stream tries again and the run completes
};

struct SeamState {
  Fault fault = Fault::None;
  int fault_at = 0;                // the write, 1-based, that the fault hits
  std::size_t fault_at_byte = SIZE_MAX;  // or the write that would take this byte of the report
  int error = 0;                   // the error code of a refused write
  std::size_t room = SIZE_MAX;     // a write that would pass this many bytes in all is refused whole, for room
  std::size_t most_per_write = 0;  // a write takes at most this many bytes; 0 for all
  bool slow_refusal = false;       // a refused write takes a while before it fails
  bool writer_thread = true;       // a long trace may take turns on threads of the report's own
  int calls = 0;
  bool failed = false;
  int calls_after_failure = 0;
  std::size_t accepted = 0;  // bytes passed on to output.txt
  std::vector<std::size_t> starts;  // where each write that took bytes started
};

SeamState Seam;

// Hands the accepted bytes to the real file, whole.
void PassOn(platform::FileHandle file, const void* bytes, std::size_t n) {
  auto* from = static_cast<const char*>(bytes);
  while (n > 0) {
    int error = 0;
    std::int64_t put = platform::WriteSome(file, from, n, &error);
    ASSERT_GT(put, 0) << "the real output.txt refused a write: error " << error;
    from += put;
    n -= static_cast<std::size_t>(put);
  }
  Seam.accepted += static_cast<std::size_t>(from - static_cast<const char*>(bytes));
}

std::int64_t FaultyWrite(platform::FileHandle file, const void* bytes, std::size_t n, int* error) {
  ++Seam.calls;
  if (Seam.failed) {
    // Nothing may be written once a write has failed.
    ++Seam.calls_after_failure;
    *error = Seam.error;
    return -1;
  }
  std::size_t take = n;
  if (Seam.most_per_write != 0 && take > Seam.most_per_write) take = Seam.most_per_write;
  if (Seam.accepted + take > Seam.room) {
    *error = ENOSPC;
    return -1;
  }
  const bool holds_byte = Seam.accepted <= Seam.fault_at_byte && Seam.fault_at_byte - Seam.accepted < n;
  if (Seam.calls == Seam.fault_at || holds_byte) {
    switch (Seam.fault) {
      case Fault::None:
        break;
      case Fault::Refused:
        // A slow refusal lets the run go on meanwhile, wherever the write is made.
        if (Seam.slow_refusal) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Seam.failed = true;
        *error = Seam.error;
        return -1;
      case Fault::PartThenRefused:
        // This call takes half; the stream's next call, for the rest, fails.
        take = take / 2 > 0 ? take / 2 : 1;
        ++Seam.fault_at;
        Seam.fault = take < n ? Fault::Refused : Fault::PartThenRefused;
        break;
      case Fault::NoProgress:
        Seam.failed = true;
        return 0;
      case Fault::Interrupted:
        *error = EINTR;
        return -1;
    }
  }
  Seam.starts.push_back(Seam.accepted);
  PassOn(file, bytes, take);
  return static_cast<std::int64_t>(take);
}

// Blocks larger than any write: every refusal stands at once, so that no
// call follows the faulty one.
std::int64_t HugeBlock(platform::FileHandle) { return std::int64_t{1} << 40; }

constexpr FileCalls FaultyCalls = {FaultyWrite, platform::Preallocate, platform::TrimPreallocation, HugeBlock};
// The file system's own blocks, for refusals for room that are tried again.
constexpr FileCalls RoomCalls = {FaultyWrite, platform::Preallocate, platform::TrimPreallocation, platform::BlockSize};

struct RunOutcome {
  bool failed = false;
  RunFailure failure{};
  std::string output;  // output.txt afterwards
};

// A clock on which no turn is ever late, and a thread that never waits for
// a processor, so that the turns are never ended early by a slow or busy
// machine (a sanitizer's, or one running the suites side by side) and each
// run cuts its writes where the one before did.
std::int64_t NeverLate() { return 0; }
std::int64_t NeverWaits() { return 0; }

// One whole run in the current directory through the faulty seam, ended the
// way the program ends one: a failure releases the files.
RunOutcome RunThroughSeam(const SeamState& plan) {
  ResetRun();
  Seam = plan;
  Report.calls = plan.room != SIZE_MAX ? &RoomCalls : &FaultyCalls;
  Report.clock = NeverLate;
  Report.waiting = NeverWaits;
  Report.threads = plan.writer_thread ? MostPayingThreads : CallingThreadAlone;
  RunOutcome outcome;
  try {
    Run();
  } catch (const RunFailure& failure) {
    outcome.failed = true;
    outcome.failure = FailureToReport(failure);
    ReleaseAfterFailure();
  }
  outcome.output = ReadFile("output.txt");
  ResetRun();
  return outcome;
}

// Runs the program in a fresh directory that holds input.txt.
struct InputDirectory {
  explicit InputDirectory(std::string_view input) : here(std::filesystem::current_path()) {
    WriteFile(dir.File("input.txt"), input);
    std::filesystem::current_path(dir.path);
  }
  ~InputDirectory() { std::filesystem::current_path(here); }
  TempDir dir;
  std::filesystem::path here;
};

struct Sample {
  const char* name;
  std::string T;
  std::string P;
  std::size_t most_per_write;  // 0: every write takes all it is given
  int last_fault;              // faults at writes 1..last_fault; 0 for every write
};

// 200 different bytes, twice over: 400 bytes, the longest pattern, and a
// grid of 200 row pairs of 2007-byte lines, three times what the buffer holds.
std::string WidePattern() {
  std::string P;
  for (int i = 0; i < 400; ++i) P += static_cast<char>('0' + i % 200);
  return P;
}

// The samples of a way of writing: with turns, the long trace is long
// enough for chunks (nine of them); alone, the calling thread writes the
// same buffers whatever the length, and a shorter one does.
std::vector<Sample> Samples(bool turns = false) {
  return {
      // The whole report fits the buffer: the only write is the final flush.
      {"small report", "abcabcababcab", "abcab", 0, 0},
      // The trace runs over many buffers, most of them written while the
      // run goes on; a grid of three row pairs.
      {"long trace", Repeat("abcabxabcabcababcabz", turns ? 6000 : 4000), "abcab", 0, 0},
      // The same with short writes all through, so that faults fall on many more points.
      {"long trace, short writes", Repeat("abcabxabcabcababcabz", 2000), "abcab", 40000, 0},
      // The grid alone is larger than the buffer: faults inside the table.
      {"wide table", WidePattern() + "0123" + WidePattern(), WidePattern(), 0, 0},
      // A heading longer than the buffer goes to the system straight from T.
      {"long heading", Repeat("ab", 200000), "abb", 0, 3},
  };
}

std::string InputOf(const Sample& sample) { return sample.T + "\r\n" + sample.P + "\r\n"; }

struct ErrorCase {
  int error;
  const char* message;
};

const ErrorCase Errors[] = {{ENOSPC, "I/O error 28"}, {EIO, "I/O error 5"}};

// Under the sanitizers a run takes many times as long, and what they look
// for (a bad access, a data race) lies on the path that a fault takes, which
// the error code does not change: there the first code stands for both.
// Under ThreadSanitizer only the runs in turns: the calling thread alone has
// no other thread to race with. The release builds try everything.
#ifdef FSM_SANITIZE
const std::vector<ErrorCase> ErrorsTried(Errors, Errors + 1);
#else
const std::vector<ErrorCase> ErrorsTried(std::begin(Errors), std::end(Errors));
#endif
#ifdef FSM_SANITIZE_THREAD
const std::vector<bool> WriterThreadsTried = {true};
#else
const std::vector<bool> WriterThreadsTried = {true, false};
#endif

TEST(FaultInjection, EveryWriteFailsInTurn) {
  int faults_tried = 0;
  // Both ways to the file: a long trace in turns, and the calling thread that
  // writes each buffer itself, as on one processor.
  for (const bool writer_thread : WriterThreadsTried) {
    for (const Sample& sample : Samples(writer_thread)) {
      SCOPED_TRACE(sample.name);
      SCOPED_TRACE(writer_thread ? "turns where threads can be had" : "the calling thread alone");
      InputDirectory where(InputOf(sample));

      // The report as written when nothing fails, and the writes it takes.
      SeamState clean;
      clean.most_per_write = sample.most_per_write;
      clean.writer_thread = writer_thread;
      RunOutcome good = RunThroughSeam(clean);
      ASSERT_FALSE(good.failed) << good.failure.class_name << ": " << good.failure.message;
      ASSERT_EQ(good.output, ReferenceOutput(sample.T, sample.P).output);
      const int writes = Seam.calls;
      if (sample.last_fault == 0 && sample.most_per_write == 0 && good.output.size() < (std::size_t{1} << 18)) {
        ASSERT_EQ(writes, 1) << "a report smaller than the buffer is written by the final flush alone";
      } else {
        ASSERT_GE(writes, 3) << "the sample should take several writes";
      }
      const int last = sample.last_fault == 0 ? writes : sample.last_fault;

      for (int k = 1; k <= last; ++k) {
        for (Fault fault : {Fault::Refused, Fault::PartThenRefused}) {
          for (const ErrorCase& error : ErrorsTried) {
            SCOPED_TRACE(::testing::Message() << "write " << k << " of " << writes << ", "
                                              << (fault == Fault::Refused ? "refused" : "part taken, then refused")
                                              << ", " << error.message);
            SeamState plan = clean;
            plan.fault = fault;
            plan.fault_at = k;
            plan.error = error.error;
            RunOutcome run = RunThroughSeam(plan);
            ++faults_tried;
            ASSERT_TRUE(run.failed);
            EXPECT_STREQ(run.failure.class_name, "EInOutError");
            EXPECT_STREQ(run.failure.message, error.message);
            EXPECT_EQ(Seam.calls_after_failure, 0) << "a write after the failure";
            ASSERT_EQ(run.output.size(), Seam.accepted);
            EXPECT_TRUE(good.output.compare(0, run.output.size(), run.output) == 0)
                << "output.txt is not a prefix of the good report";
            if (fault == Fault::PartThenRefused) {
              EXPECT_GT(Seam.accepted, 0u);
            }
          }
        }

        // A write that takes nothing without an error fails the same way, as EIO.
        {
          SCOPED_TRACE(::testing::Message() << "write " << k << " takes nothing");
          SeamState plan = clean;
          plan.fault = Fault::NoProgress;
          plan.fault_at = k;
          RunOutcome run = RunThroughSeam(plan);
          ++faults_tried;
          ASSERT_TRUE(run.failed);
          EXPECT_STREQ(run.failure.class_name, "EInOutError");
          EXPECT_STREQ(run.failure.message, "I/O error 5");
          EXPECT_EQ(Seam.calls_after_failure, 0);
          EXPECT_EQ(run.output, good.output.substr(0, Seam.accepted));
        }

        // An interrupted write is no failure: the stream writes again.
        {
          SCOPED_TRACE(::testing::Message() << "write " << k << " interrupted");
          SeamState plan = clean;
          plan.fault = Fault::Interrupted;
          plan.fault_at = k;
          RunOutcome run = RunThroughSeam(plan);
          ++faults_tried;
          EXPECT_FALSE(run.failed) << run.failure.class_name << ": " << run.failure.message;
          EXPECT_TRUE(run.output == good.output) << "the interrupted run's report differs";
        }
      }
    }
  }
  std::printf("[ FAULTS   ] %d injected write faults tried\n", faults_tried);
  RecordProperty("faults_tried", faults_tried);
}

// The exact bytes a refused write leaves: everything up to the faulty write
// and, when part was taken, that part; for the small sample at the final
// flush that is nothing, or the first half of the whole report.
TEST(FaultInjection, FinalFlushFailureKeepsWhatWasTaken) {
  const Sample sample = Samples()[0];
  InputDirectory where(InputOf(sample));
  const std::string good = ReferenceOutput(sample.T, sample.P).output;

  SeamState plan;
  plan.fault = Fault::Refused;
  plan.fault_at = 1;
  plan.error = ENOSPC;
  RunOutcome refused = RunThroughSeam(plan);
  ASSERT_TRUE(refused.failed);
  EXPECT_STREQ(refused.failure.message, "I/O error 28");
  EXPECT_EQ(refused.output, "");

  plan.fault = Fault::PartThenRefused;
  RunOutcome part = RunThroughSeam(plan);
  ASSERT_TRUE(part.failed);
  EXPECT_STREQ(part.failure.message, "I/O error 28");
  EXPECT_EQ(part.output, good.substr(0, good.size() / 2));
}

// A refused write and a byte 0 in T after it, a dozen chunks into the
// trace. The refused write is the failure reported, exactly as for the same
// text without the byte 0 (class, message and code offset), and output.txt
// holds what was accepted before it. The write of the byte 0's line is the
// failure path's flush, made after the range failure, which then stays.
TEST(FaultInjection, RefusedWriteBeforeAByteZeroInTCounts) {
  const std::string P = "abcab";
  const std::string clean_text = Repeat("abcabxabcabcababcabz", 10000);
  std::string text = clean_text;
  const std::size_t zero_at = 170000;  // 0-based; its line lies many chunks into the report
  text[zero_at] = '\0';
  const ReferenceRun expected = ReferenceOutput(text, P);
  ASSERT_EQ(expected.failure_class, "ERangeError");
  const std::string input = text + "\r\n" + P + "\r\n";

  // The writes of the run when nothing is refused: the last is the failure
  // path's flush, the two before it the chunks before the byte 0's line.
  std::vector<std::size_t> starts;
  {
    InputDirectory where(input);
    const RunOutcome run = RunThroughSeam(SeamState{});
    ASSERT_TRUE(run.failed);
    EXPECT_STREQ(run.failure.class_name, "ERangeError");
    EXPECT_TRUE(run.output == expected.output);
    starts = Seam.starts;
  }
  ASSERT_GE(starts.size(), 12u);
  const std::size_t last = starts.size() - 1;

  // Each row refuses the write that would take a byte of the report.
  struct Row {
    const char* name;
    std::size_t refused;  // the byte whose write is refused
    bool slow;
    const char* class_name;
  };
  const Row rows[] = {
      {"the write two before the byte 0's line refused", starts[last - 2], false, "EInOutError"},
      {"the write just before the byte 0's line refused, slowly", starts[last - 1], true, "EInOutError"},
      {"the byte 0's line refused, by the failure path's flush", starts[last], false, "ERangeError"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeamState plan;
    plan.fault = Fault::Refused;
    plan.fault_at_byte = row.refused;
    plan.error = ENOSPC;
    plan.slow_refusal = row.slow;
    RunOutcome run;
    {
      InputDirectory where(input);
      run = RunThroughSeam(plan);
    }
    ASSERT_TRUE(run.failed);
    EXPECT_STREQ(run.failure.class_name, row.class_name);
    EXPECT_EQ(Seam.calls_after_failure, 0) << "a write after the failure";
    ASSERT_EQ(run.output.size(), Seam.accepted);
    EXPECT_TRUE(expected.output.compare(0, run.output.size(), run.output) == 0) << "output.txt is no prefix";
    EXPECT_EQ(run.output.size(), row.refused) << "output.txt does not end where the refused write starts";
    if (std::string_view(row.class_name) == "EInOutError") {
      InputDirectory where(clean_text + "\r\n" + P + "\r\n");
      const RunOutcome without_zero = RunThroughSeam(plan);
      ASSERT_TRUE(without_zero.failed);
      EXPECT_STREQ(run.failure.message, "I/O error 28");
      EXPECT_STREQ(run.failure.message, without_zero.failure.message);
      EXPECT_EQ(run.failure.offset, without_zero.failure.offset);
    }
  }
}

// A disk with room for so many bytes, which refuses a write whole when it
// does not all fit (as ext4 and xfs do): the run keeps all that fitted, in
// turns and alone, wherever the room ends: inside the first, the second
// and the tenth chunk, in the grid, at the final flush; and fails with the
// full disk's error.
TEST(FaultInjection, WriteRefusedForRoomKeepsWhatFitted) {
  const Sample sample = {"long trace of fifteen chunks", Repeat("abcabxabcabcababcabz", 10000), "abcab", 0, 0};
  InputDirectory where(InputOf(sample));
  const std::string good = ReferenceOutput(sample.T, sample.P).output;
  const auto m = static_cast<std::int32_t>(sample.P.size());
  const std::int64_t lines = ChunkLines(
      ReportCapacity, LongestLineOf(static_cast<std::int64_t>(sample.T.size()), m, MakeMatchTail(m).length));
  // The middle of chunk k of the trace in the report, rounded down to a block.
  const auto inside_chunk = [&](std::int64_t k) {
    const std::size_t from = good.find("\r\nT[" + std::to_string(k * lines + 1) + "] = ");
    const std::size_t to = good.find("\r\nT[" + std::to_string((k + 1) * lines + 1) + "] = ");
    return ((from + to) / 2) / 4096 * 4096;
  };
  ASSERT_NE(good.find("\r\nT[" + std::to_string(11 * lines + 1) + "] = "), std::string::npos);
  struct Row {
    const char* name;
    std::size_t room;
  };
  const Row rows[] = {
      {"in the heading", 4096},
      {"inside chunk 1", inside_chunk(0)},
      {"inside chunk 2", inside_chunk(1)},
      {"inside chunk 10", inside_chunk(9)},
      {"in the last write", (good.size() - 1) / 4096 * 4096},
  };
  for (const bool writer_thread : {true, false}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.name << ", room for " << row.room << " bytes, "
                                        << (writer_thread ? "in turns" : "the calling thread alone"));
      SeamState plan;
      plan.room = row.room;
      plan.writer_thread = writer_thread;
      const RunOutcome run = RunThroughSeam(plan);
      ASSERT_TRUE(run.failed);
      EXPECT_STREQ(run.failure.class_name, "EInOutError");
      EXPECT_STREQ(run.failure.message, "I/O error 28");
      EXPECT_EQ(run.output.size(), row.room) << "output.txt does not hold all that fitted";
      EXPECT_TRUE(good.compare(0, run.output.size(), run.output) == 0) << "output.txt is no prefix";
    }
  }
}

// The process itself: a refused write ends it with exit code 1 and the
// failure report on standard error, also when the refused write is the
// final flush of a complete report.
[[noreturn]] void RunWithRefusedWrite(int k) {
  ResetRun();
  Seam = SeamState{};
  Seam.fault = Fault::Refused;
  Seam.fault_at = k;
  Seam.error = ENOSPC;
  Report.calls = &FaultyCalls;
  Report.threads = MostTurnThreads;
  try {
    Run();
  } catch (const RunFailure& failure) {
    ReportFailure(failure);
  }
  std::exit(0);
}

TEST(FaultInjectionDeathTest, RefusedWriteEndsTheProcessWithExitCode1) {
  const char* report = "^Exception EInOutError in module [^ ]+ at [0-9A-F]{8}\\.\r\nI/O error 28\\.\r\n\r\n$";
  {
    SCOPED_TRACE("small report, at the final flush");
    InputDirectory where(InputOf(Samples()[0]));
    EXPECT_EXIT(RunWithRefusedWrite(1), ::testing::ExitedWithCode(1), report);
  }
  {
    SCOPED_TRACE("long trace, at the second write");
    InputDirectory where(InputOf(Samples()[1]));
    EXPECT_EXIT(RunWithRefusedWrite(2), ::testing::ExitedWithCode(1), report);
  }
}

}  // namespace
}  // namespace fsm::testing
