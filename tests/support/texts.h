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

// Lines 5 to 10 of the automaton's description, the same for every pattern,
// in UTF-8 (for Lines).
const std::vector<std::string>& RuleLines();

// The match tail of a trace line for the accepting state m, up to the
// position it reports: ", мы попали в состояние m, следовательно образец
// входит в текст с позиции ".
std::string MatchTailBefore(long long m);

// The whole match tail for the state m and the occurrence's start: the text
// above, the start and a full stop.
std::string MatchTail(long long m, long long start);

// How the trace of the text a, byte 0, b for the pattern ab ends: the
// unfinished line of the byte 0, 24 bytes without a value or a line end.
std::string ByteZeroLineStart();

}  // namespace fsm::testing
