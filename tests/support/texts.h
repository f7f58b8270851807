// Byte strings that the tests expect, with no test framework behind them, so
// that the fuzz target can use them too: Windows-1251 texts written readably
// in UTF-8, the heading line, repeated pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fsm::testing {

// The Windows-1251 bytes of a UTF-8 text.
std::string Cp1251(std::string_view utf8);

// The lines joined, each with CR LF, as Windows-1251.
std::string Lines(const std::vector<std::string>& utf8);

// piece, times over.
std::string Repeat(std::string_view piece, std::size_t times);

// The heading line for P and T, with its line end.
std::string Heading(std::string_view P, std::string_view T);

// The two introduction lines of the trace and the empty line after them.
std::string TraceIntroduction();

// How the trace of the text a, byte 0, b for the pattern ab ends: the
// unfinished line of the byte 0, 24 bytes without a value or a line end.
std::string ByteZeroLineStart();

}  // namespace fsm::testing
