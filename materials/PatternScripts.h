// The pattern and nozzle state in scripts: the pattern's type and offset ("pattern_options"),
// the document made a pattern ("toggle_pattern", "define_pattern") and the pattern and nozzle
// scale sliders, and the check-outs of the current pattern and nozzle, each recorded and played
// through its own handler.
#pragma once

#include "platform/core/MacTypes.h"

struct session_channel;
struct token_header;

constexpr short kPatternOptionsToken = 253;

// The current pattern's type and offset, to every recording channel or to one; nothing without
// a current pattern.
void rec_pattern_options();
void rec_pattern_options_direct(session_channel* channel);

bool proc_pattern_options(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_toggle_pattern(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_define_pattern(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_pattern_scale_slider(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_nozzle_scale_slider(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_check_out_nozzle(short mode, session_channel* c, token_header* h, char** text, bool alternate);
bool proc_check_out_pattern(short mode, session_channel* c, token_header* h, char** text, bool alternate);
void install_pattern_scripts();
