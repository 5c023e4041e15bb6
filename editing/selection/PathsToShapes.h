// Selection paths turned into shape layers: the selected paths of a document, or the outline
// traced from its mask when none is selected, each becoming one shape from its curve with its
// holes as compound members running the other way; and the paths a document reader found,
// turned into outline shapes. The script command "convert_to_shape".
#pragma once

#include "core/Queue.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

constexpr short kConvertToShapeToken = 229;  // also the kind of its undo record

// Converts the canvas's selected paths, or its traced mask, to shapes on top of the stack with
// undo, the last made current and the layer adjuster chosen; records the command. False when
// nothing was converted (no canvas, or nothing selected and nothing traced).
bool convert_friskets_to_shapes(canvas* c);
// Every path of the list (members of closed groups too, open groups passed over) becomes an
// outline shape of the canvas, neither filled nor stroked, at the top of its stack; the
// converted paths leave the list and are freed. False when a path's curve could not be fitted
// or its shape made (it stays in the list).
bool convert_frisket_q_to_shapes(queue* paths, canvas* c);

// The question whether the paths a document file stores become outline shapes: the box start-up
// installs answers 1 (yes) or any other button; unset, nothing is asked and the paths stay.
void install_convert_paths_question(short (*show)());
// 1 convert, 0 drop the paths and go on reading, 2 stop reading the file; -1 when no box is
// installed.
short ask_to_convert_paths_to_shapes();
// The answer last given to it by a file's reader (or by a played open), which a recorded open
// carries; while reusing_paths_answer is set (a played open) the readers take it again instead
// of asking.
extern short convert_paths_reply;
extern bool reusing_paths_answer;
// What a file's reader does with its stored paths: the answer last given when reuse or
// reusing_paths_answer is set, else the question's, which is then remembered.
short convert_paths_answer(bool reuse);

void rec_convert_to_shape();
bool proc_convert_to_shape(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_paths_to_shapes_scripts();
