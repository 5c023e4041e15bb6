// The last two effects run, by command name, for the Last Effect and 2nd Last Effect items.
// They live for the whole run and are not saved.
#pragma once

#include <string>

#include "commands/table/CommandParams.h"

// Remembers an effect; the same effect again leaves the second slot as it was.
void set_last_effect(const char* name);
const std::string& last_effect();
const std::string& second_last_effect();

void do_last_effect(const CMDParams& params);
void do_second_last_effect(const CMDParams& params);
