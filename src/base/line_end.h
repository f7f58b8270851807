// How every line the program writes ends, in output.txt and in the failure
// report on standard error alike: CR LF.
#pragma once

#include <string_view>

namespace fsm {

inline constexpr std::string_view LineEnd = "\r\n";

}  // namespace fsm
