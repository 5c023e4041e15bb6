// The full selection path: a text naming every selected layer and every selected control point
// of a document, so that a script can put back the point selection an edit started from.
// "(" entries ")" "~", an entry being a member's position in its list (from 0, the bottom), "*"
// when the member is not selected itself, then for a group its own "(" entries ")" and for a
// shape "{" one code per point ("0" none, "1" anchor, "2" segment, "3" both) "}" and "["
// entries "]" of its compound members. Token "full_selection_path".
#pragma once

#include <string>

#include "document/layers/Cruiser.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

constexpr short kFullSelectionPathToken = 217;

std::string create_full_selection_path(canvas* c);
// Deselects every layer and point of the canvas and selects what the text names; false when
// the text cannot be read or names members the document does not hold (what was read stays).
bool interpret_full_selection_path(canvas* c, const std::string& text);

// Records the current document's full selection path to every recording channel.
void rec_full_selection_path();
bool proc_full_selection_path(short mode, session_channel* channel, token_header* header, char** text,
                              bool alternate);
