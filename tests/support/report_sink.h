// An in-memory sink for the program-wide Report: the stream's write seam is
// pointed at a function that appends to a string, and can be told to fail
// from its k-th call on with a chosen error code.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/failure.h"
#include "driver/driver.h"
#include "report/report.h"

namespace fsm::testing {

struct SinkState {
  std::string bytes;               // everything the seam accepted, in order
  std::vector<std::size_t> taken;  // the size of bytes after each accepted call
  int calls = 0;                   // calls of the seam so far
  int fail_from = 0;               // the first call that fails, 1-based; 0 for never
  int fail_error = 0;              // the error code a failing call reports
};

inline SinkState Sink;

// The ways a stream on a test's write may take: a writer thread wherever
// the build has one, or the calling thread alone.
inline bool ThreadWhereOneCanBeHad(platform::FileHandle) { return true; }
inline bool CallingThreadAlone(platform::FileHandle) { return false; }

inline std::int64_t SinkWrite(platform::FileHandle, const void* bytes, std::size_t n, int* error) {
  ++Sink.calls;
  if (Sink.fail_from != 0 && Sink.calls >= Sink.fail_from) {
    *error = Sink.fail_error;
    return -1;
  }
  Sink.bytes.append(static_cast<const char*>(bytes), n);
  Sink.taken.push_back(Sink.bytes.size());
  return static_cast<std::int64_t>(n);
}

// While it lives, Report writes into a fresh Sink, through a buffer of the
// given capacity: a small one makes the stream hand bytes over often. When
// it goes, the run's data is reset.
struct ReportCapture {
  explicit ReportCapture(std::size_t capacity = ReportCapacity) {
    Sink = SinkState{};
    Report.thread_pays = ThreadWhereOneCanBeHad;
    OpenReport(Report, 1000, capacity);  // the seam never looks at the handle
    Report.write = SinkWrite;
  }
  ~ReportCapture() { ResetRun(); }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // Everything written so far, after a flush.
  const std::string& Written() {
    FlushReport(Report);
    return Sink.bytes;
  }
};

// Runs a stage through a buffer of the given capacity, first with every
// write accepted: what it writes, and what is left in the buffer, must be
// full. Then once for each write call the stage made, the k-th refused with
// ENOSPC: the stage, or at the latest the flush and I/O check that end the
// report after it (a write may still be under way when a stage returns),
// must end with EInOutError and that code's message, no call may follow
// the refused one, and the sink must hold exactly what the first k - 1
// calls took before. prepare resets and fills what the stage reads, before
// each run. Returns the number of write calls tried.
template <typename Prepare, typename Stage>
int ExpectEveryRefusedWriteEndsTheStage(const std::string& full, std::size_t capacity, Prepare prepare, Stage stage) {
  constexpr int NoSpace = 28;
  std::vector<std::size_t> taken;
  {
    SCOPED_TRACE("no call refused");
    prepare();
    ReportCapture capture(capacity);
    stage();
    EXPECT_TRUE(capture.Written() == full) << "the stage wrote " << Sink.bytes.size() << " bytes, not " << full.size();
    taken = Sink.taken;
  }
  const int calls = static_cast<int>(taken.size());
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("failing call " + std::to_string(k) + " of " + std::to_string(calls));
    prepare();
    ReportCapture capture(capacity);
    Sink.fail_from = k;
    Sink.fail_error = NoSpace;
    try {
      stage();
      FlushReport(Report);
      CheckReport(Report);
      ADD_FAILURE() << "the stage and the report's end passed";
    } catch (const RunFailure& failure) {
      EXPECT_STREQ(failure.class_name, "EInOutError");
      EXPECT_STREQ(failure.message, "I/O error 28");
    }
    EXPECT_EQ(Sink.bytes, full.substr(0, k == 1 ? 0 : taken[static_cast<std::size_t>(k - 2)]));
    EXPECT_EQ(Sink.calls, k);
  }
  return calls;
}

}  // namespace fsm::testing
