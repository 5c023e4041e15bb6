#include "commands/handlers/LastEffect.h"

#include "commands/table/CommandTable.h"

namespace {
std::string s_LastEffect;
std::string s_SecondLastEffect;
}  // namespace

void set_last_effect(const char* name) {
    if (!name || s_LastEffect == name) return;
    s_SecondLastEffect = s_LastEffect;
    s_LastEffect = name;
}

const std::string& last_effect() { return s_LastEffect; }
const std::string& second_last_effect() { return s_SecondLastEffect; }

void forget_last_effects() {
    s_LastEffect.clear();
    s_SecondLastEffect.clear();
}

// A copy: the effect run may remember itself and replace the slot being read.
void do_last_effect(const CMDParams& params) {
    const std::string name = s_LastEffect;
    if (!name.empty()) execute_command(name, params);
}

void do_second_last_effect(const CMDParams& params) {
    const std::string name = s_SecondLastEffect;
    if (!name.empty()) execute_command(name, params);
}
