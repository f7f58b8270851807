/*
 * Computes the expected results by brute force, so that they can be compared with a real run.
 * ReferenceLines splits the input into T and P, and ReferenceOutput turns those into the full
 * text: heading, transition table, then a trace of T. Table cells come from ReferenceTransition,
 * while trace states come from comparing T with P directly, without the table. A failure keeps the
 * text produced up to that point.
 */
#include "support/reference.h"

#include <algorithm>
#include <string>

#include "support/texts.h"

namespace fsm::testing {
namespace {

const std::string CrLf = "\r\n";

// Right-aligns: 7 in width 2 becomes " 7". A number wider than width is left whole.
std::string Padded(int v, int width) {
  std::string digits = std::to_string(v);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  return digits;
}

// The length of the longest prefix of P that ends T[1..i].
int LongestPrefixEnding(std::string_view T, std::size_t i, std::string_view P) {
  // Longest first, so the first hit is the answer. For T "aab", i = 2 and P "ab", "aa" fails at k
  // = 2 and "a" matches at k = 1.
  for (std::size_t k = std::min(P.size(), i); k > 0; --k)
    if (T.substr(i - k, k) == P.substr(0, k)) return static_cast<int>(k);
  return 0;
}

}  // namespace

ReferenceInput ReferenceLines(std::string_view input) {
  std::string lines[2];
  int line = 0;
  for (char b : input) {
    if (b == '\x1A') break;
    if (b == '\r') continue;
    if (b == '\n') {
      // Stopping at the second LF also keeps line within the two-element array.
      if (++line == 2) break;
      continue;
    }
    lines[line] += b;
  }
  return ReferenceInput{lines[0], lines[1]};
}

int ReferenceTransition(std::string_view P, int q, unsigned char c) {
  std::string read(P.substr(0, static_cast<std::size_t>(q)));
  read += static_cast<char>(c);
  // For P "aba", q = 3 and c 'b', read is "abab": k = 3 fails, and k = 2 matches "ab".
  for (int k = std::min(static_cast<int>(P.size()), q + 1); k > 0; --k)
    if (read.ends_with(P.substr(0, static_cast<std::size_t>(k)))) return k;
  return 0;
}

ReferenceRun ReferenceOutput(std::string_view T, std::string_view P) {
  ReferenceRun run;
  std::string& out = run.output;
  const int m = static_cast<int>(P.size());
  auto fail = [&run] {
    run.exit_code = 1;
    run.failure_class = "ERangeError";
    run.message = "Range check error";
    return run;
  };

  out += Heading(P, T);
  // Checked after the heading, so a failed run still has it in its output. A P of 400 bytes
  // passes, 401 fails.
  if (P.find('\0') != std::string_view::npos || m > 400) return fail();

  bool in_alphabet[256] = {};
  for (char b : P) in_alphabet[static_cast<unsigned char>(b)] = true;

  out += CrLf;
  out += Cp1251("Длина образца |P| = ") + std::to_string(m) + Cp1251(", поэтому количество состояний в автомате - ") +
         std::to_string(m + 1) + " (|P|+1)." + CrLf;
  out += Cp1251("Автомат находит вхождение образца, если он попадает в допускающее состояние ") + std::to_string(m) +
         "." + CrLf;
  out += Cp1251("Построим функцию переходов f. Для каждого префикса P[0..m], где m = 0..") + std::to_string(m) + "," +
         CrLf;
  out += Lines(RuleLines());

  const int width = m == 0 ? 0 : static_cast<int>(std::to_string(m).size());
  out += "  ";
  for (int q = 0; q <= m; ++q) {
    out += "| ";
    out += Padded(q, width);
  }
  out += CrLf;
  // Rows go by ascending unsigned byte value. Zero can be left out because a P containing it has
  // already failed.
  for (int c = 1; c <= 255; ++c) {
    if (!in_alphabet[c]) continue;
    out += "--";
    for (int q = 0; q <= m; ++q) {
      out += '+';
      // One dash more than width, matching the space after each '|' in the rows.
      out.append(static_cast<std::size_t>(width) + 1, '-');
    }
    out += CrLf;
    out += ' ';
    out += static_cast<char>(c);
    for (int q = 0; q <= m; ++q) {
      out += "| ";
      out += Padded(ReferenceTransition(P, q, static_cast<unsigned char>(c)), width);
    }
    out += CrLf;
  }
  out += CrLf;

  out += TraceIntroduction();
  int before = 0;
  for (std::size_t i = 1; i <= T.size(); ++i) {
    const char c = T[i - 1];
    out += "T[" + std::to_string(i) + "] = '" + c + "', f[" + std::to_string(before) + ", '" + c + "'] = ";
    // The failure comes after the start of this line was written, so the output ends at "] = "
    // without CR LF.
    if (c == '\0') return fail();
    // The state after T[1..i] is the longest prefix of P that ends there.
    const int after = LongestPrefixEnding(T, i, P);
    // For T "cab" and P "ab", i = 3 gives state 2 and an occurrence at 3 - 2 + 1 = 2. An empty P
    // matches at each i, with position i + 1.
    out += std::to_string(after);
    // An occurrence of P ends at i.
    if (i >= P.size() && T.substr(i - P.size(), P.size()) == P)
      out += MatchTail(m, static_cast<long long>(i - P.size() + 1));
    out += CrLf;
    before = after;
  }
  return run;
}

}  // namespace fsm::testing
