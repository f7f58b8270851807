#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"

namespace fsm {

std::string FormatFailureReport(const RunFailure& failure, const std::string& module) {
  char offset[9];
  std::snprintf(offset, sizeof offset, "%08X", static_cast<unsigned>(failure.offset));
  std::string message = failure.message;
  std::string lines = "Exception ";
  lines += failure.class_name;
  lines += " in module ";
  lines += module;
  lines += " at ";
  lines += offset;
  lines += ".\r\n";
  lines += message;
  if (!message.empty() && message.back() != '.') lines += '.';
  lines += "\r\n";
  return lines;
}

void ReleaseAfterFailure() {
  int ignored = 0;
  if (Report.file != platform::NoFile) {
    FlushReport(Report);
    platform::Close(Report.file, &ignored);
    Report.file = platform::NoFile;
  }
  if (Input.file != platform::NoFile) {
    platform::Close(Input.file, &ignored);
    Input.file = platform::NoFile;
  }
}

RunFailure FailureToReport(const RunFailure& raised) {
  SettleReport(Report);
  return Report.error != 0 ? ReportWriteFailure(Report) : raised;
}

void ReportFailure(const RunFailure& raised) {
  const RunFailure failure = FailureToReport(raised);
  if (Report.file != platform::NoFile) FlushReport(Report);
  std::string lines = platform::ToConsoleCodePage(FormatFailureReport(failure, platform::ExecutableName()));
  platform::WriteStandardError(lines.data(), lines.size());
  platform::WriteStandardError("\r\n", 2);
  ReleaseAfterFailure();
  std::exit(1);
}

}  // namespace fsm
