// ReadInputLine over real files: the two values that the line rules give for
// the bytes of input.txt, with the file's size known and with it unknown
// (the reader then grows its storage as the line goes on).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
  const char* name;
  std::string input;
  std::string T;
  std::string P;
};

const std::string Long300 = Repeat("0123456789", 30);
// Longer than the reader's blocks, with CRs to drop all over it.
const std::string LongMegabytes = Repeat("ab\rcdefgh\xE0", 600000);
const std::string LongMegabytesValue = Repeat("abcdefgh\xE0", 600000);

const LineCase Cases[] = {
    {"empty file", "", "", ""},
    {"one line without line end", "abc", "abc", ""},
    {"one line with CR LF", "abc\r\n", "abc", ""},
    {"LF between lines, last line without line end", "abc\nxyz", "abc", "xyz"},
    {"three lines with CR LF", "abc\r\nxyz\r\nmore\r\n", "abc", "xyz"},
    {"lone CR inside a line dropped", "ab\rcd\r\nxy", "abcd", "xy"},
    {"CR CR LF", "abc\r\r\nxyz", "abc", "xyz"},
    {"CR at the start of line 2 and at the end of the file", "abc\r\n\rxyz\r", "abc", "xyz"},
    {"empty line 1", "\r\nxyz", "", "xyz"},
    {"two empty lines", "\n\nxyz", "", ""},
    {"byte 26 ends P", "abc\r\nxy\x1Az\r\n", "abc", "xy"},
    {"byte 26 first in line 2", "abc\r\n\x1Axyz", "abc", ""},
    {"byte-order mark kept",
     "\xEF\xBB\xBF"
     "abc\r\nxy",
     "\xEF\xBB\xBF"
     "abc",
     "xy"},
    {"byte 0 and other control bytes stored", std::string("a\0b\x01\x0B\x0C\x19\x1B\x7F\xFF\r\nx\0y", 15),
     std::string("a\0b\x01\x0B\x0C\x19\x1B\x7F\xFF", 10), std::string("x\0y", 3)},
    {"300-byte lines", Long300 + "\r\n" + Long300 + "\r\n", Long300, Long300},
    {"multi-megabyte line 1", LongMegabytes + "\r\nxyz\r\n", LongMegabytesValue, "xyz"},
    {"multi-megabyte last line without line end", "abc\n" + LongMegabytes, "abc", LongMegabytesValue},
    // The reader takes the file in blocks of 1 MiB: line ends across and at their edges, and at 64 KiB edges.
    {"CR LF across a 64 KiB edge", std::string(65535, 'x') + "\r\nxyz", std::string(65535, 'x'), "xyz"},
    {"LF at a 64 KiB edge", std::string(65535, 'x') + "\nxyz\n", std::string(65535, 'x'), "xyz"},
    {"CR LF across a 1 MiB edge", std::string((1 << 20) - 1, 'x') + "\r\nxyz", std::string((1 << 20) - 1, 'x'), "xyz"},
    {"LF at a 1 MiB edge", std::string((1 << 20) - 1, 'x') + "\nxyz\r\n", std::string((1 << 20) - 1, 'x'), "xyz"},
    {"byte 26 after a 1 MiB edge",
     "ab\r\n" + std::string(1 << 20, 'y') +
         "\x1A"
         "cd",
     "ab", std::string(1 << 20, 'y')},
};

TEST(LineRules, ValuesOfTheTwoLines) {
  for (bool size_known : {true, false}) {
    for (const LineCase& row : Cases) {
      SCOPED_TRACE(std::string(row.name) + (size_known ? ", size known" : ", size unknown"));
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

// A byte 26 in line 1 ends the data there: P is empty, whether line 2 lies
// in the block already read or past it.
TEST(LineRules, Byte26InLine1) {
  const LineCase cases[] = {
      {"line 2 in the same block",
       "ab\x1A"
       "cd\r\nxy\r\n",
       "ab", ""},
      {"line 2 past a 1 MiB block", "ab\x1A" + std::string(1 << 20, 'c') + "\r\nxy\r\n", "ab", ""},
  };
  for (bool size_known : {true, false}) {
    for (const LineCase& row : cases) {
      SCOPED_TRACE(std::string(row.name) + (size_known ? ", size known" : ", size unknown"));
      Lines lines = ReadLines(row.input, size_known);
      EXPECT_EQ(lines.T, row.T);
      EXPECT_EQ(lines.P, row.P);
    }
  }
}

}  // namespace
}  // namespace fsm::testing
