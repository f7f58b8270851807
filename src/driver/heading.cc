#include <string_view>

#include "driver/driver.h"

namespace fsm {
namespace {

// The heading's fixed texts, as the Windows-1251 bytes written to output.txt.
// clang-format off
// «Ищем образец "»: we are looking for the pattern " (14 bytes)
constexpr std::string_view HeadingStart =
    "\xC8\xF9\xE5\xEC \xEE\xE1\xF0\xE0\xE7\xE5\xF6 \x22";

// «" (P) в тексте "»: " (P) in the text " (16 bytes)
constexpr std::string_view HeadingMiddle =
    "\x22 (P) \xE2 \xF2\xE5\xEA\xF1\xF2\xE5 \x22";

// «" (T).»: " (T). (6 bytes)
constexpr std::string_view HeadingEnd =
    "\x22 (T).";
// clang-format on

}  // namespace

void WriteHeading(ReportStream& report, const ByteString& P, const ByteString& T) {
  WriteBytes(report, HeadingStart.data(), HeadingStart.size());
  WriteBytes(report, P.bytes, static_cast<std::size_t>(P.length));
  WriteBytes(report, HeadingMiddle.data(), HeadingMiddle.size());
  WriteBytes(report, T.bytes, static_cast<std::size_t>(T.length));
  WriteBytes(report, HeadingEnd.data(), HeadingEnd.size());
  WriteLineEnd(report);
  CheckReport(report);
}

}  // namespace fsm
