// ReadInputLine over real files: the two values that the line rules give for
// the bytes of input.txt, with the file's size known and with it unknown
// (the reader then grows its storage as the line goes on). The rows are the
// table in line_rules.txt, which the page's tests read as well.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.h"
#include "support/program.h"

namespace fsm::testing {
namespace {

std::string Take(ByteString s) {
  std::string value(reinterpret_cast<const char*>(s.bytes), static_cast<std::size_t>(s.length));
  std::free(const_cast<unsigned char*>(s.bytes));
  return value;
}

struct Lines {
  std::string T;
  std::string P;
  std::string third;  // a further read; the end of data once the file is used up
};

Lines ReadLines(std::string_view input, bool size_known) {
  TempDir dir;
  WriteFile(dir.File("input.txt"), input);
  int error = 0;
  InputReader reader;
  reader.file = platform::OpenForReading(dir.File("input.txt").c_str(), &error);
  EXPECT_NE(reader.file, platform::NoFile) << "error " << error;
  reader.size = size_known ? platform::FileSize(reader.file) : -1;
  Lines lines;
  ByteString T = ReadInputLine(reader);
  ByteString P = ReadInputLine(reader);
  ByteString third = ReadInputLine(reader);
  // P may keep bytes of T's storage pending, so free only after all reads.
  lines.T = Take(T);
  lines.P = Take(P);
  lines.third = Take(third);
  platform::Close(reader.file, &error);
  return lines;
}

struct LineCase {
  std::string name;
  std::string input;
  std::string T;
  std::string P;
};

// The bytes a field of the table spells: quoted pieces, with the escapes
// \r, \n, \xHH and a backslash before \ or ", and *N after a piece to
// repeat it.
std::string Field(std::string_view field, const std::string& row) {
  std::string bytes;
  std::size_t k = 0;
  while (k < field.size()) {
    if (field[k] == ' ') {
      k += 1;
    } else if (field[k] == '"') {
      std::string piece;
      for (k += 1; k < field.size() && field[k] != '"'; k += 1) {
        if (field[k] != '\\') {
          piece += field[k];
          continue;
        }
        const char escaped = field[++k];
        if (escaped == 'x') {
          piece += static_cast<char>(std::stoi(std::string(field.substr(k + 1, 2)), nullptr, 16));
          k += 2;
        } else {
          piece += escaped == 'r' ? '\r' : escaped == 'n' ? '\n' : escaped;
        }
      }
      k += 1;
      std::size_t times = 1;
      if (k < field.size() && field[k] == '*') {
        std::size_t digits = 0;
        times = std::stoul(std::string(field.substr(k + 1)), &digits);
        k += 1 + digits;
      }
      bytes += Repeat(piece, times);
    } else {
      ADD_FAILURE() << "row \"" << row << "\": no piece at \"" << field.substr(k) << "\"";
      break;
    }
  }
  return bytes;
}

// The rows of the table of line rules, which the page's tests read too.
std::vector<LineCase> TableRows() {
  std::ifstream table(FSM_LINE_RULES);
  EXPECT_TRUE(table) << FSM_LINE_RULES;
  std::vector<LineCase> rows;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    for (std::size_t bar; (bar = rest.find(" | ")) != std::string_view::npos; rest.remove_prefix(bar + 3)) {
      fields.push_back(rest.substr(0, bar));
    }
    fields.push_back(rest);
    if (fields.size() != 4) {
      ADD_FAILURE() << "a row of " << fields.size() << " fields: " << line;
      continue;
    }
    rows.push_back({std::string(fields[0]), Field(fields[1], line), Field(fields[2], line), Field(fields[3], line)});
  }
  EXPECT_GE(rows.size(), 20u) << "rows read from " << FSM_LINE_RULES;
  return rows;
}

TEST(LineRules, ValuesOfTheTwoLines) {
  const std::vector<LineCase> rows = TableRows();
  for (bool size_known : {true, false}) {
    for (const LineCase& row : rows) {
      SCOPED_TRACE(row.name + (size_known ? ", size known" : ", size unknown"));
      Lines lines = ReadLines(row.input, size_known);
      EXPECT_TRUE(lines.T == row.T) << "T has " << lines.T.size() << " bytes, expected " << row.T.size();
      EXPECT_TRUE(lines.P == row.P) << "P has " << lines.P.size() << " bytes, expected " << row.P.size();
    }
  }
}

TEST(LineRules, EndOfDataRepeats) {
  const char* inputs[] = {"", "abc", "abc\nxyz", "abc\r\nxy\x1Az\r\nmore\r\n", "abc\r\n\r"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(ReadLines(input, true).third, "");
  }
}

// The storage of each line exceeds its value by at most one read block, and
// a long line 3 costs none, whether the file's size is known or not.
TEST(LineRules, StorageFollowsTheLines) {
  constexpr std::size_t Block = std::size_t{1} << 20;
  const std::string T(4 * Block + 12345, 't');
  TempDir dir;
  WriteFile(dir.File("input.txt"), T + "\r\nab\r\n");
  std::filesystem::resize_file(dir.File("input.txt"), T.size() + 6 + 64 * Block);  // line 3: 64 MiB of bytes 0
  for (bool size_known : {true, false}) {
    SCOPED_TRACE(size_known ? "size known" : "size unknown");
    int error = 0;
    InputReader reader;
    reader.file = platform::OpenForReading(dir.File("input.txt").c_str(), &error);
    ASSERT_NE(reader.file, platform::NoFile) << "error " << error;
    reader.size = size_known ? platform::FileSize(reader.file) : -1;
    ByteString first = ReadInputLine(reader);
    ByteString second = ReadInputLine(reader);
    EXPECT_LE(::malloc_usable_size(const_cast<unsigned char*>(first.bytes)), T.size() + Block + 4096);
    EXPECT_LE(::malloc_usable_size(const_cast<unsigned char*>(second.bytes)), Block + 4096);
    EXPECT_LE(reader.consumed, static_cast<std::int64_t>(T.size() + 2 * Block)) << "line 3 was read";
    EXPECT_TRUE(Take(first) == T);
    EXPECT_EQ(Take(second), "ab");
    platform::Close(reader.file, &error);
  }
}

}  // namespace
}  // namespace fsm::testing
