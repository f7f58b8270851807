#include "driver/driver.h"
#include "report/texts.h"

namespace fsm {

void WriteHeading(ReportStream& report, const ByteString& P, const ByteString& T) {
  WriteBytes(report, texts::HeadingStart.data(), texts::HeadingStart.size());
  WriteBytes(report, P.bytes, static_cast<std::size_t>(P.length));
  WriteBytes(report, texts::HeadingMiddle.data(), texts::HeadingMiddle.size());
  WriteBytes(report, T.bytes, static_cast<std::size_t>(T.length));
  WriteBytes(report, texts::HeadingEnd.data(), texts::HeadingEnd.size());
  WriteLineEnd(report);
  CheckReport(report);
}

void MarkAlphabet(const ByteString& P) {
  for (std::int32_t i = 1; i <= P.length; ++i) AlphabetFlag(At(P, i)) = true;
}

}  // namespace fsm
