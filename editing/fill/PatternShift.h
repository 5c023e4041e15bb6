// Shifting a pattern document's contents with wrap-around, so that its seams come into the
// middle to be painted over: what leaves one edge comes back at the other, and in a pattern
// whose rows or columns are offset the part that wraps also moves by the offset the other way.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;
struct GrafPort;
struct session_channel;
struct token_header;

constexpr short kShiftPatternToken = 144;
constexpr SInt32 kShiftPatternLength = 12;

// Rotates one plane of the picture by dx columns and dy rows (plane 4 the marker-wet plane, any
// other the colour plane). False, after stop alert 11 and with nothing shifted, when memory runs
// out.
bool shift_pattern(picture* p, short plane, short dx, short dy);
// One undoable shift of the document's planes, its paths gone and its selection following the
// pixels; recorded.
void do_shift_pattern(canvas* doc, short dx, short dy);
// The drag from a press at the window point: the contents follow the mouse until the button is
// released, in one undo record and one recorded shift.
void pattern_shift_drag(canvas* doc, GrafPort* port, Point start);

void rec_shift_pattern(short dx, short dy);
bool proc_shift_pattern(short mode, session_channel* c, token_header* h, char** text, bool);
void install_pattern_shift();
