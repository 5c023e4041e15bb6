// Selection paths: short texts that name layers, groups, shapes and control points by their
// positions in the layer tree, so that a script puts back a selection without memory addresses.
// A member's index counts every member of its list from 0 (the back-most). Every path ends in
// one or two "~" so that its length is even.
//   item:      "(" entries ")" "~"; an entry is the index, "*" when the member only holds
//              selected members, "#" for the current layer, then the nested "(...)" of an open
//              group (or an image layer with members) that holds selected members.
//   full:      as item, every group descended, no "#"; a shape adds "{" one code per control
//              point ("0" none, "1" point, "2" segment, "3" both) or "all+" "}" and "[" entries
//              "]" of its compound members.
//   specific:  "^" the canvas, "@" its own layer group, else "(" the groups on the way as
//              index "*" "(" ... ")" and the layer as its index alone ")".
//   control point: "/" index per layer or group, ":" index per compound member, then ";"
//              point index "." handle code.
// Readers refuse a text that cannot be parsed with stop alert 551 and one that names members
// the document does not hold with stop alert 552.
#pragma once

#include <string>

#include "document/layers/Cruiser.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class shape;

constexpr short kFullSelectionPathToken = 217;
constexpr short kItemSelectionPathToken = 218;
constexpr short kPathSyntaxAlert = 551, kPathStructureAlert = 552;

std::string create_item_selection_path(canvas* c);
std::string create_full_selection_path(canvas* c);
// The path of one layer of the current document; empty when it is not in it.
std::string create_specific_selection_path(cruiser* item);
// The path of one control point of a shape (or compound member) of the current document; empty
// when the shape is not in it.
std::string control_point_path(shape* s, short index, short code);

// Deselects every layer (with all_cpts every control point too) and selects what the path
// names; all_cpts selects every control point of a selected shape. False, with the path's
// alert, when it cannot be read or does not fit the document (what was read stays).
bool interpret_item_selection_path(canvas* c, const std::string& text, bool all_cpts);
// Deselects every layer and control point and selects what the path names.
bool interpret_full_selection_path(canvas* c, const std::string& text);
// The layer a specific path names in the current document, or null (with the path's alert).
cruiser* interpret_single_selection_path(const std::string& text);
bool interpret_control_point_path(const std::string& text, shape** s, short* index, short* code);

// Writes the token to the channel, or to every recording channel when it is null.
void handle_rec_selection_path(session_channel* channel, const std::string& text, short token,
                               bool all_cpts);
// Record the current document's path to every recording channel.
void rec_item_selection_path(bool all_cpts);
void rec_full_selection_path();
bool proc_item_selection_path(short mode, session_channel* channel, token_header* header, char** text,
                              bool alternate);
bool proc_full_selection_path(short mode, session_channel* channel, token_header* header, char** text,
                              bool alternate);
