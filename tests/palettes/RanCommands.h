// The commands palette objects run, recorded instead of dispatched.
#pragma once

#include <string>
#include <vector>

#include "palettes/classic/PaletteObject.h"

inline std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct RanCommand {
    std::string command;
    palette_obj* object;
    long pick;
    short modifiers;
    // The object's value as it ran (-1 for an object without one).
    long value;
};
inline std::vector<RanCommand> g_ran_commands;
inline void record_command(const unsigned char* name, palette_obj* object, long pick, short modifiers) {
    g_ran_commands.push_back(
        {text_of(name), object, pick, modifiers, object && object->HasFixed() ? object->GetFixed() : -1});
}
