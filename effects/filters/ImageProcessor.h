// Soften, Sharpen and Highpass: one effect body over the selected layer, the document within
// its selection, its mask byte or a selected channel, through the square kernels or the disc
// filter, with a dialog per operation whose sliders redraw the live preview while dragged.
#pragma once

#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kImageProcessorToken = 304 };
enum : short { kSoftenOperation = 0, kSharpenOperation = 1, kHighpassOperation = 2 };

// The parameters, kept while the program runs.
extern short operation;      // 0 soften, 1 sharpen, 2 high-pass
extern short aperture_type;  // 0 square kernels, 1 disc filter
extern float amount;         // the radius, 0 ... 100
extern float highlight;      // sharpen strength where brighter than the blur, 0 ... 1
extern float gshadow;        // and where darker
extern UInt8 sharpen_red, sharpen_green, sharpen_blue;

void do_image_processor(short operation, short played_back);
// The pixel routine over rect of target; false only when the disc filter refused or was stopped.
bool image_processor_rect(picture* target, const Rect* rect, bool masked, bool preview);
void rec_image_processor();
bool proc_image_processor(short mode, session_channel* c, token_header* h, char** text, bool);

// Its script handler.
void install_image_processor();
