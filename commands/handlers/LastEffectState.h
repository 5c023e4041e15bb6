// The last two effects run, by command name (commands/handlers/LastEffect): read and written only
// by that file, and forgotten by the tests' support (tests/support/commands) between tests.
#pragma once

#include <string>

namespace last_effect_state {
extern std::string last, second_last;
}  // namespace last_effect_state
