#include <array>
#include <cstring>

#include "report/report.h"
#include "report/texts.h"

namespace fsm {
namespace {

// A number of at most three digits, padded to four bytes so that it can be
// copied with one fixed-size store.
struct ShortDecimal {
  unsigned char text[4];
  std::size_t length;
};

// The decimal forms of the states 0..MaxState.
constexpr std::array<ShortDecimal, MaxState + 1> StateNames = [] {
  std::array<ShortDecimal, MaxState + 1> names{};
  for (std::int32_t v = 0; v <= MaxState; ++v) {
    ShortDecimal& name = names[static_cast<std::size_t>(v)];
    if (v >= 100) name.text[name.length++] = static_cast<unsigned char>('0' + v / 100);
    if (v >= 10) name.text[name.length++] = static_cast<unsigned char>('0' + v / 10 % 10);
    name.text[name.length++] = static_cast<unsigned char>('0' + v % 10);
  }
  return names;
}();

// A positive number kept in decimal and counted up in place, padded to
// sixteen bytes so that it can be copied with one fixed-size store.
struct DecimalCounter {
  unsigned char text[16];
  std::size_t length;
};

DecimalCounter CounterAt(std::int32_t start) {
  DecimalCounter counter{};
  unsigned char digits[16];
  std::size_t n = 0;
  for (std::int32_t v = start; v > 0; v /= 10) digits[n++] = static_cast<unsigned char>('0' + v % 10);
  for (std::size_t k = 0; k < n; ++k) counter.text[k] = digits[n - 1 - k];
  counter.length = n;
  return counter;
}

[[gnu::always_inline]] inline void CountUp(DecimalCounter& counter) {
  std::size_t k = counter.length;
  while (k > 0 && counter.text[k - 1] == '9') counter.text[--k] = '0';
  if (k > 0) {
    ++counter.text[k - 1];
  } else {
    // All nines: one more digit.
    counter.text[0] = '1';
    counter.text[counter.length++] = '0';
  }
}

template <std::size_t N>
[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + (N - 1);
}

[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, const ShortDecimal& number) {
  std::memcpy(out, number.text, sizeof number.text);
  return out + number.length;
}

[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, const DecimalCounter& number) {
  std::memcpy(out, number.text, sizeof number.text);
  return out + number.length;
}

void WriteTextLine(std::string_view text) {
  WriteBytes(Report, text.data(), text.size());
  WriteLineEnd(Report);
  CheckReport(Report);
}

}  // namespace

// A trace line at its longest: "T[" 2, i 10, "] = '" 5, byte 1, "', f[" 5,
// q 3, ", '" 3, byte 1, "'] = " 5, cell 3, then the tail: 24, m 3, 49,
// position 10, "." 1, and CR LF 2: 127 bytes, plus the slack of the last
// fixed-size copy.
static_assert(127 + 16 <= LongestTraceLine);
static_assert(texts::MatchState.size() == 24 && texts::MatchPosition.size() == 49);

void ScanText(const ByteString& T, const TransitionTable& f, std::int32_t m) {
  WriteTextLine(texts::ScanIntro1);
  WriteTextLine(texts::ScanIntro2);
  WriteLineEnd(Report);
  CheckReport(Report);

  const std::int32_t n = T.length;
  std::int32_t q = 0;
  if (n == 0) return;

  CheckRange(m, 0, MaxState);
  const ShortDecimal& m_name = StateNames[static_cast<std::size_t>(m)];
  DecimalCounter i_name = CounterAt(1);
  // The start of an occurrence, i - m + 1, counted from the first line that
  // can report one: i = m (or i = 1 for the empty pattern, which matches
  // after every byte).
  const std::int32_t first_match_line = m > 0 ? m : 1;
  DecimalCounter start_name = CounterAt(m > 0 ? 1 : 2);

  for (std::int32_t i = 1; i <= n; ++i) {
    const unsigned char c = At(T, i);
    unsigned char* out = ReserveReport(Report, LongestTraceLine);
    out = Put(out, "T[");
    out = Put(out, i_name);
    out = Put(out, "] = '");
    *out++ = c;
    out = Put(out, "', f[");
    out = Put(out, StateNames[static_cast<std::size_t>(q)]);
    out = Put(out, ", '");
    *out++ = c;
    out = Put(out, "'] = ");
    // The column check fails for a byte 0: what is written so far stays.
    CommitReport(Report, out);
    const std::int32_t v = Cell(f, q, c);
    CheckRange(v, 0, m);
    out = Put(out, StateNames[static_cast<std::size_t>(v)]);
    CommitReport(Report, out);
    CheckReport(Report);

    q = v;
    if (q == m) {
      out = Put(out, texts::MatchState);
      out = Put(out, m_name);
      out = Put(out, texts::MatchPosition);
      out = Put(out, start_name);
      *out++ = '.';
      CommitReport(Report, out);
      CheckReport(Report);
    }
    out = Put(out, "\r\n");
    CommitReport(Report, out);
    CheckReport(Report);

    CountUp(i_name);
    if (i >= first_match_line) CountUp(start_name);
  }
}

}  // namespace fsm
