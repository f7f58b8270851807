// An in-memory sink for the program-wide Report: the stream's write seam is
// pointed at a function that appends to a string, and can be told to fail
// from its k-th call on with a chosen error code.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include "report/report.h"

namespace fsm::testing {

struct SinkState {
  std::string bytes;   // everything the seam accepted, in order
  int calls = 0;       // calls of the seam so far
  int fail_from = 0;   // the first call that fails, 1-based; 0 for never
  int fail_error = 0;  // the error code a failing call reports
};

inline SinkState Sink;

inline std::int64_t SinkWrite(platform::FileHandle, const void* bytes, std::size_t n, int* error) {
  ++Sink.calls;
  if (Sink.fail_from != 0 && Sink.calls >= Sink.fail_from) {
    *error = Sink.fail_error;
    return -1;
  }
  Sink.bytes.append(static_cast<const char*>(bytes), n);
  return static_cast<std::int64_t>(n);
}

// While it lives, Report writes into Sink. A capacity, when given, makes the
// buffer that small so that the stream hands bytes over often.
struct ReportCapture {
  explicit ReportCapture(std::size_t capacity = 0) {
    Sink = SinkState{};
    OpenReport(Report, 1000);  // the seam never looks at the handle
    Report.write = SinkWrite;
    full_capacity = Report.capacity;
    if (capacity != 0 && capacity < full_capacity) Report.capacity = capacity;
  }
  ~ReportCapture() {
    Report.used = 0;
    Report.error = 0;
    Report.capacity = full_capacity;
    Report.write = platform::WriteSome;
    Report.file = platform::NoFile;
  }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  // Everything written so far, after a flush.
  const std::string& Written() {
    FlushReport(Report);
    return Sink.bytes;
  }

  std::size_t full_capacity = 0;
};

// Runs a stage once for each of the first calls write calls it makes, the
// k-th call refused with ENOSPC each time: the stage must end with
// EInOutError and that code's message, the sink must hold the start of full,
// and no call may follow the refused one. prepare resets what the stage
// reads before each run.
template <typename Prepare, typename Stage>
void ExpectEveryRefusedWriteEndsTheStage(const std::string& full, int calls, std::size_t capacity, Prepare prepare,
                                         Stage stage) {
  constexpr int NoSpace = 28;
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("failing call " + std::to_string(k));
    ReportCapture capture(capacity);
    Sink.fail_from = k;
    Sink.fail_error = NoSpace;
    prepare();
    try {
      stage();
      ADD_FAILURE() << "the stage returned";
    } catch (const RunFailure& failure) {
      EXPECT_STREQ(failure.class_name, "EInOutError");
      EXPECT_STREQ(failure.message, "I/O error 28");
    }
    EXPECT_EQ(Sink.bytes, full.substr(0, Sink.bytes.size()));
    EXPECT_EQ(Sink.calls, k);
  }
}

}  // namespace fsm::testing
