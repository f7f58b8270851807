// libFuzzer target: any bytes as input.txt, through the whole program in this
// process, in a private directory. After each run it checks what must hold
// for every input:
// - output.txt starts with the heading line for the T and P read;
// - T and P are what the line rules make of the bytes;
// - the run fails exactly when P holds a byte 0 or is longer than 400 bytes,
//   or T holds a byte 0, and then with ERangeError (no other failure class
//   can come from these inputs);
// - a complete run ends with one trace line per byte of T, and the lines
//   with a match tail report exactly the positions where a naive search
//   finds P in T;
// - a byte 0 in T leaves the trace ending with the unfinished line of its
//   first occurrence.
// Any violation aborts, which libFuzzer reports as a finding.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "automaton/automaton.h"
#include "driver/driver.h"
#include "support/reference.h"
#include "support/texts.h"

namespace {

using fsm::RunFailure;

[[noreturn]] void Violated(const char* what) {
  std::fprintf(stderr, "fuzz_input: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Violated(what);
}

void WriteWhole(const char* name, const std::uint8_t* data, std::size_t size) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Violated("cannot create input.txt");
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put <= 0) Violated("cannot write input.txt");
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  ::close(fd);
}

std::string ReadWhole(const char* name) {
  std::string bytes;
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

std::string_view View(const fsm::ByteString& s) {
  return {reinterpret_cast<const char*>(s.bytes), static_cast<std::size_t>(s.length)};
}

// Reads a decimal number at pos, moving past it; -1 when there is none.
long long Number(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return -1;
  long long v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos++] - '0');
    if (v > (1LL << 40)) return -1;
  }
  return v;
}

bool Take(std::string_view s, std::size_t& pos, std::string_view piece) {
  if (s.substr(pos, piece.size()) != piece) return false;
  pos += piece.size();
  return true;
}

// Checks the trace: the lines of T[1..n], the last of them unfinished when
// unfinished is set. Returns the positions the match tails report.
std::vector<long long> CheckTrace(std::string_view trace, std::string_view T, std::size_t n, long long m,
                                  bool unfinished) {
  const std::string match_tail = fsm::testing::MatchTailBefore(m);
  std::vector<long long> positions;
  std::size_t pos = 0;
  long long q = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::string c(1, T[i - 1]);
    Check(Take(trace, pos, "T[" + std::to_string(i) + "] = '" + c + "', f[" + std::to_string(q) + ", '" + c + "'] = "),
          "trace line does not start with its position, byte and state");
    if (unfinished && i == n) {
      Check(pos == trace.size(), "bytes after the unfinished line of a byte 0");
      return positions;
    }
    long long v = Number(trace, pos);
    Check(v >= 0 && v <= m, "new state outside 0..m");
    Check(v <= q + 1, "new state more than one above the state before");
    if (v == m) {
      Check(Take(trace, pos, match_tail), "no match tail for the state m where the state is m");
      positions.push_back(Number(trace, pos));
      Check(Take(trace, pos, "."), "match tail does not end with a full stop");
    }
    Check(Take(trace, pos, "\r\n"), "trace line does not end with CR LF");
    q = v;
  }
  Check(pos == trace.size(), "bytes after the last trace line");
  return positions;
}

std::string WorkDirectory;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fsm-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) Violated("no private directory");
  WorkDirectory = pattern;
  std::atexit([] {
    ::unlink((WorkDirectory + "/input.txt").c_str());
    ::unlink((WorkDirectory + "/output.txt").c_str());
    ::rmdir(WorkDirectory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteWhole("input.txt", data, size);
  fsm::ResetRun();

  bool failed = false;
  RunFailure failure{};
  try {
    fsm::Run();
  } catch (const RunFailure& f) {
    failed = true;
    failure = f;
    fsm::ReleaseAfterFailure();
  }
  const std::string output = ReadWhole("output.txt");
  const std::string T(View(fsm::T));
  const std::string P(View(fsm::P));
  fsm::ResetRun();

  const fsm::testing::ReferenceInput lines = fsm::testing::ReferenceLines({reinterpret_cast<const char*>(data), size});
  Check(T == lines.T, "T is not line 1 by the line rules");
  Check(P == lines.P, "P is not line 2 by the line rules");

  const std::string heading = fsm::testing::Heading(P, T);
  Check(output.compare(0, heading.size(), heading) == 0, "the report does not start with the heading");

  const std::string_view class_name = failed ? failure.class_name : "";
  if (failed) {
    Check(class_name == "EInOutError" || class_name == "EOutOfMemory" || class_name == "ERangeError" ||
              class_name == "EIntOverflow",
          "a failure of no known class");
  }
  const bool bad_pattern = P.find('\0') != std::string::npos || P.size() > fsm::MaxState;
  const std::size_t zero_in_text = T.find('\0');
  if (bad_pattern) {
    Check(failed && class_name == "ERangeError", "a bad pattern is not the range failure");
    Check(output == heading, "a bad pattern leaves more than the heading");
    return 0;
  }
  if (zero_in_text != std::string::npos) {
    Check(failed && class_name == "ERangeError", "a byte 0 in T is not the range failure");
  } else {
    Check(!failed, "a run over good input failed");
  }

  // The trace follows its two introduction lines and the empty line.
  static const std::string intro = fsm::testing::TraceIntroduction();
  const std::size_t at = output.find(intro, heading.size());
  Check(at != std::string::npos, "no trace section");
  const std::string_view trace = std::string_view(output).substr(at + intro.size());

  const long long m = static_cast<long long>(P.size());
  const std::size_t n = zero_in_text != std::string::npos ? zero_in_text + 1 : T.size();
  const std::vector<long long> reported = CheckTrace(trace, T, n, m, zero_in_text != std::string::npos);

  // Every occurrence that ends within the lines written, by position of its start.
  std::vector<long long> found;
  const std::size_t complete_lines = zero_in_text != std::string::npos ? zero_in_text : n;
  for (std::size_t i = 1; i <= complete_lines; ++i)
    if (i >= P.size() && std::string_view(T).substr(i - P.size(), P.size()) == P)
      found.push_back(static_cast<long long>(i - P.size() + 1));
  Check(reported == found, "the reported positions differ from a naive search");
  return 0;
}
