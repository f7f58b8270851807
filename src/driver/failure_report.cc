/*
 * Text is built by appending pieces to one fixed 1024-byte buffer, so formatting needs no heap.
 * ReportFailure strings the other routines together and does not return; ReleaseAfterFailure does
 * only the flush and the close, so its caller can go on. Both act on the program-wide Report,
 * whose error field decides which failure gets named.
 */
#include <cstdlib>
#include <cstring>

#include "base/line_end.h"
#include "driver/driver.h"

namespace fsm {
namespace {

// Appends what fits of the bytes.
void Append(FailureReportText& text, std::string_view bytes) {
  std::size_t n = bytes.size();
  // Length never passes the buffer's size, so this unsigned subtraction cannot wrap.
  if (n > sizeof text.bytes - text.length) n = sizeof text.bytes - text.length;
  std::memcpy(text.bytes + text.length, bytes.data(), n);
  text.length += n;
}

}  // namespace

FailureReportText FormatFailureReport(const RunFailure& failure, std::string_view module) {
  static constexpr char hex[] = "0123456789ABCDEF";
  char offset[8];
  // Highest four bits first, zero-padded: 0x1A2B gives 00001A2B.
  for (int i = 0; i < 8; ++i) offset[i] = hex[(failure.offset >> (28 - 4 * i)) & 0xF];
  const std::string_view message = failure.message;
  static constexpr std::string_view at = " at ";
  static constexpr std::string_view full_stop = ".";
  // The module name is cut short so that the pieces after it always fit.
  const std::size_t after_module = at.size() + sizeof offset + full_stop.size() + LineEnd.size() + message.size() +
                                   full_stop.size() + LineEnd.size();
  FailureReportText text;
  Append(text, "Exception ");
  Append(text, failure.class_name);
  Append(text, " in module ");
  // Must follow the three appends above, since the room left depends on text.length: ERangeError
  // makes that 32, its 17-byte message makes after_module 35, leaving 957 bytes for the name.
  Append(text, module.substr(0, sizeof text.bytes - text.length - after_module));
  Append(text, at);
  Append(text, {offset, sizeof offset});
  Append(text, full_stop);
  Append(text, LineEnd);
  Append(text, message);
  if (!message.empty() && !message.ends_with(full_stop)) Append(text, full_stop);
  Append(text, LineEnd);
  return text;
}

RunFailure FailureToReport(const RunFailure& raised) {
  return Report.error != 0 ? ReportWriteFailure(Report) : raised;
}

void FlushAfterFailure() {
  if (Report.file != platform::NoFile) FlushReport(Report);
}

void ReleaseAfterFailure() {
  FlushAfterFailure();
  CloseRunFiles();
}

void ReportFailure(const RunFailure& raised) {
  // Chosen before the flush below, so that an error met while flushing cannot displace it.
  const RunFailure failure = FailureToReport(raised);
  FlushAfterFailure();
  char module[platform::FileNameRoom];
  const std::size_t module_length = platform::ExecutableName(module, sizeof module);
  FailureReportText text = FormatFailureReport(failure, {module, module_length});
  platform::ToConsoleCodePage(text.bytes, text.length);
  platform::WriteStandardError(text.bytes, text.length);
  platform::WriteStandardError(LineEnd.data(), LineEnd.size());
  CloseRunFiles();
  std::exit(1);
}

}  // namespace fsm
