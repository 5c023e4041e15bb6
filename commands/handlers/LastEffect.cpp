#include "commands/handlers/LastEffect.h"

#include "commands/handlers/LastEffectState.h"
#include "commands/table/CommandTable.h"

namespace last_effect_state {
std::string last, second_last;
}  // namespace last_effect_state

using last_effect_state::last;
using last_effect_state::second_last;

void set_last_effect(const char* name) {
    if (!name || last == name) return;
    second_last = last;
    last = name;
}

const std::string& last_effect() { return last; }
const std::string& second_last_effect() { return second_last; }

// A copy: the effect run may remember itself and replace the slot being read.
void do_last_effect(const CMDParams& params) {
    const std::string name = last;
    if (!name.empty()) execute_command(name, params);
}

void do_second_last_effect(const CMDParams& params) {
    const std::string name = second_last;
    if (!name.empty()) execute_command(name, params);
}
