// Camera Motion Blur and its path: the path is a polyline of at most 500 points in 16.16
// picture coordinates, drawn in the document window while the effect's dialog is open (the
// dialog hands such presses to VarBlurEventDelegate), smoothed as it is drawn and kept for the
// whole process; the blur averages the picture sampled along the path from an anchor point the
// bias chooses. On a layer whose transparency is in use colours are weighted by opacity and the
// layer grows by the path's reach. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"
#include "window/document/EventDelegate.h"

class picture;
struct Rect;

enum : short { kPathBlurToken = 259, kPathMostPoints = 500 };

// The path store and the bias, kept while the program runs.
extern SInt32 pb_buf[kPathMostPoints][2];
extern short pb_npoints;
extern double pb_bias;

void path_blur_first_point(const SInt32* point);
void path_blur_next_point(const SInt32* point);
// The path as its packed block: x then y of each point, 32-bit big-endian.
std::vector<UInt8> pack_path_blur_data();
// Replaces the path with the whole points of a packed block (a partial last point is
// dropped); at most the first 500.
void unpack_path_blur_data(const UInt8* data, size_t length);

// One stroke's samples as they come, in picture coordinates (16.16), with their pressure, time
// (ticks) and the window-local pixel they were taken at; the path is replaced from the second
// accepted sample on, smoothed 1-2-1 except at corners.
class PathCapture {
public:
    void first(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time, Point local);
    // True when the sample was accepted.
    bool next(SInt32 x, SInt32 y, SInt32 pressure, SInt32 time, Point local, UInt32 now);
    void end();
    short accepted() const { return npoints_; }

private:
    struct Sample {
        SInt32 x, y, time, pressure;
    };
    Sample fifo_[4]{};
    int fifoptr_ = 0;
    short npoints_ = 0;
    SInt32 lasttime_ = 0;
    Point lastloc_{0, 0};
};

// What drawing a path reads of the stroke spooler, installed at start-up: the press (true when
// the spooler found its packet), the next sample (16.16 global position, pressure, ticks),
// whether the stroke goes on, and its end. Without it the mouse is tracked.
struct PathStrokeSource {
    bool (*start)(Point where, UInt32 when) = nullptr;
    bool (*next)(SInt32* x, SInt32* y, SInt32* pressure, SInt32* time) = nullptr;
    bool (*going)() = nullptr;
    void (*end)() = nullptr;
};
void install_path_stroke_source(const PathStrokeSource* source);

// While the dialog is open, a press in the document draws a new path and the preview follows.
class VarBlurEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override;
};
void path_blur_mouse_down(const DocEvent& event);

// The anchor index and the margins (left, top, right, bottom, whole pixels) of the path.
short path_blur_anchor();
void path_blur_margins(short* left, short* top, short* right, short* bottom);

// The pixel routine over rect of target; false when stopped or without row memory.
bool pathblur_rect(picture* target, Rect* rect, Rect* source_rect, bool masked, bool preview);
void do_path_blur(short played_back);
void rec_path_blur();
bool proc_path_blur(short mode, session_channel* c, token_header* h, char** text, bool);

void install_path_blur();
