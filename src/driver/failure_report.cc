#include <cstdlib>
#include <cstring>

#include "driver/driver.h"

namespace fsm {
namespace {

// Appends what fits of the bytes.
void Append(FailureReportText& text, std::string_view bytes) {
  std::size_t n = bytes.size();
  if (n > sizeof text.bytes - text.length) n = sizeof text.bytes - text.length;
  std::memcpy(text.bytes + text.length, bytes.data(), n);
  text.length += n;
}

}  // namespace

FailureReportText FormatFailureReport(const RunFailure& failure, std::string_view module) {
  static constexpr char hex[] = "0123456789ABCDEF";
  char offset[8];
  for (int i = 0; i < 8; ++i) offset[i] = hex[(failure.offset >> (28 - 4 * i)) & 0xF];
  const std::string_view message = failure.message;
  const std::string_view line_end = "\r\n";
  // The module name is cut short so that the pieces after it always fit.
  const std::size_t after_module = 4 + sizeof offset + 3 + message.size() + 1 + line_end.size();
  FailureReportText text;
  Append(text, "Exception ");
  Append(text, failure.class_name);
  Append(text, " in module ");
  Append(text, module.substr(0, sizeof text.bytes - text.length - after_module));
  Append(text, " at ");
  Append(text, {offset, sizeof offset});
  Append(text, ".\r\n");
  Append(text, message);
  if (!message.empty() && message.back() != '.') Append(text, ".");
  Append(text, line_end);
  return text;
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
  char module[platform::FileNameRoom];
  const std::size_t module_length = platform::ExecutableName(module, sizeof module);
  FailureReportText text = FormatFailureReport(failure, {module, module_length});
  platform::ToConsoleCodePage(text.bytes, text.length);
  platform::WriteStandardError(text.bytes, text.length);
  platform::WriteStandardError("\r\n", 2);
  ReleaseAfterFailure();
  std::exit(1);
}

}  // namespace fsm
