// Super Soften: the colours of the area of the current operation blurred by the two-pass box
// blur at a radius, optionally reading past the picture's edges from the opposite edge so that
// a seamless pattern stays seamless; the mask or transparency byte passes through. Undoable and
// recorded as "super_soften".
#pragma once

#include "platform/core/MacTypes.h"

class picture;
struct session_channel;
struct token_header;

constexpr short kSoftenToken = 127;
constexpr double kLargestSoften = 10000.0;

extern Fixed soften_amount;  // 16.16 pixels
extern bool soften_wraps;
// The dialog; on OK it stores the radius and the wrap choice. Unset: cancelled.
extern bool (*get_soften)(Fixed* radius, bool* wraps);

void soften_selection(bool played_back);
// The area soften changes for rect of a picture of that size: the grown rectangle clipped.
Rect soften_area(const Rect& rect, Fixed radius, short height, short width);
// Blurs the colour bytes of p around *rect, writing through the selection; *rect becomes the
// area that may have changed. False after stop alert 11 (nothing changed) or a cancel
// (`aborted` set, the passes stopped where they were).
bool soften(Rect* rect, Fixed radius, bool wraps, picture* p);
// The same passes a run at a time through the plane's accessors below: the form taken when
// memory for the area runs out.
bool soften_by_runs(Rect* rect, Fixed radius, bool wraps, picture* p);
// One run of length pixels, window odd: colour bytes i from window / 2 to length - window / 2 - 1
// become the average of the window centred on them; the rest is copied.
void soften_1d(const UInt32* source, UInt32* destination, long length, long window);

// Runs of a row (or a column) of p's colour plane; the cross coordinate is clamped into the
// picture, along the run pixels outside come from the opposite end with wraps, else repeat the
// nearest edge pixel. Writes keep to the picture and obey the selection.
void xpb_get(picture* p, long row, long column, long count, UInt32* buffer, bool wraps);
void xpb_get_column(picture* p, long column, long row, long count, UInt32* buffer, bool wraps);
void xpb_put(picture* p, long row, long column, long count, UInt32* buffer);
void xpb_put_column(picture* p, long column, long row, long count, UInt32* buffer);

void rec_super_soften();
bool proc_super_soften(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_soften();
