// The script commands of the shape editing tools whose data is a row of 16.16 values (points
// and offsets): their token, text, play-back and script-list forms from one description.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

struct FixedValuesCommand {
    const char* keyword;
    short token;
    short count;  // 1 to 4 values
    const char* names[4];  // their keywords in the text
    short labels[4];  // their script-list labels (string list 24)
    // Plays the values; false fails the step.
    bool (*play)(const SInt32* values);
};

// Records the values to every recording channel.
void rec_fixed_values(const FixedValuesCommand& command, const SInt32* values);
// The handler body of such a command in every mode.
bool proc_fixed_values(const FixedValuesCommand& command, script_handler self, short mode,
                       session_channel* channel, token_header* header, char** text);
// Records a token without data.
void rec_bare_token(short token);
