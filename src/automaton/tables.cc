#include "automaton/automaton.h"

namespace fsm {

// Static storage: zero when the program starts, never cleared or resized.
Alphabet PatternAlphabet;
TransitionTable Transitions;

}  // namespace fsm
