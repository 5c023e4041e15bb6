// The vector file-format plug-in's own calls, open to its tests: the entry point, the property
// blocks it answers, and the error report.
#pragma once

#include <string>

#include "plugins/builtin/FileFormatAI/VectorArt.h"

namespace FileFormatAI {

// "AI Acquire Property" and "AI Release Property": the vendor and key asked for, the block
// answered and a second word set to 0.
struct AIPropertyMessage {
    AIPluginMessage d;
    uint32_t vendor;
    uint32_t key;
    void* block;
    int32_t second;
};

AIErr ENTRYPOINT(const char* selector, void* message);

// The message of list 15370 for the code, "^0" replaced by the code's text; empty when the
// list cannot be had.
std::string error_message(AIErr code);
// Every occurrence of key replaced, left to right; the result cut to 255 characters.
std::string string_substitute(const std::string& text, const std::string& key, const std::string& replacement);
// Nothing for 0 and 'STOP', a beep for '!IMP', else alert 15370 with the message.
void report_error(AIErr code);

// The suites the plug-in received at start-up.
const vector_suites& received_suites();

}  // namespace FileFormatAI
