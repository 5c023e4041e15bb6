// The script commands of text layers: making a text layer, typing, deleting, clearing, cutting
// and pasting text, its settings and its path, turning it into image or shape layers, and the
// two commands of the older text typed as shape layers. Every handler reads a token's fields
// and checks each (the token's length, ranges, finite numbers) before it uses any.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

enum : short {
    kTextBackspaceToken = 177,
    kTypeCharacterToken = 178,
    kTextCreateToken = 309,
    kTextCharToken = 310,
    kTextDeleteToken = 311,
    kTextToLayersToken = 312,
    kTextToShapesToken = 313,
    kTextParameterChangeToken = 314,
    kTextCurveChangeToken = 315,
    kTextCutToken = 316,
    kTextPasteToken = 317,
    kTextClearToken = 318,
};

bool proc_text_create(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_char(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_delete(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_clear(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_cut(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_paste(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_curve_change(short mode, session_channel* c, token_header* h, char** text,
                            bool alt);
bool proc_text_parameter_change(short mode, session_channel* c, token_header* h, char** text,
                                bool alt);
bool proc_text_to_shapes(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_to_layers(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_text_backspace(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_type_character(short mode, session_channel* c, token_header* h, char** text, bool alt);

// Adds every text command's handler to those start-up registers.
void install_text_scripts();
