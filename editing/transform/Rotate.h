// Rotating by any angle without a resampling matrix: three shears (rows, columns, rows), each a
// one-dimensional shift by a real offset with linear interpolation, after a half turn when the
// angle is past a quarter either way. It turns the whole document about its centre, the canvas
// growing to hold the result (the paths and channels with it, every layer placed anew), or the
// selected layers about the current one's centre; shapes have their points turned. Positive
// angles turn counter-clockwise on the screen. Recorded as "canvas_rotate" and "rotate".
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"

class canvas;
class cruiser;
struct session_channel;
struct token_header;

enum : short {
    kRotateLayersToken = 44,
    kCanvasRotateToken = 339,
};

// The sizes and shears of one rotation of a w x h picture, shared by all of its planes so that
// they stay in register: w1 the width after the first shear, h2 x w3 the result.
struct ShearPlan {
    long w = 0, h = 0, w1 = 0, h2 = 0, w3 = 0;
    bool half_turn = false;  // rows read from the bottom, each reversed, before the shears
    double r = 0;            // the residual angle, within a quarter turn
    double t = 0, s = 0;     // tan(r / 2) and sin(r)
};
// The plan for radians, normalised into -pi..pi; the sizes computed wide.
ShearPlan plan_rotation(long w, long h, double radians);

// One shifted row or column: n source values into m destination values by the real offset d,
// fill where none lands. Colours blend their channels inside the run and only their top byte
// (transparency) at its two ends; wet values of 0 count as 0xFFFFFFFF inside the run. Depth
// values keep the end values and blend the inner ones as unsigned numbers.
void skew(const UInt32* source, long n, long m, double d, UInt32* destination, UInt32 fill, bool wet);
void skew_depth(const UInt32* source, long n, long m, double d, UInt32* destination, UInt32 fill);

// The lanes the skews' runs work in: 16 where the processor has AVX-512 (F and BW; g++ builds
// only, as core/VectorClones.h explains; depths mixed in doubles keep 4), 8 where it has AVX2
// (4 doubles), else 1 (a value at a time).
// Set when the program loads; every form gives the same values, and a test lowers it to compare.
extern int gSkewLanes;

enum class PlaneKind { Colour, Wet, Depth, Mask };
// A long turn's reports: report(fraction of the whole) answers true when the user asks to stop.
// One plane covers base .. base + span of the whole; a stop is noted here and in every share
// this one was cut from.
struct TurnProgress {
    bool (*report)(float fraction) = nullptr;
    float base = 0, span = 1;
    bool stopped = false;
    TurnProgress* whole = nullptr;
};
// How a turn's shears are made: Fused, each worker makes the first shear's values for a block
// of the column shear as it reads them, and keeps them in its own buffer; ThreePasses, the first
// shear makes its whole plane before the columns read it. The values are the same. (Fused is
// taken on a team of workers; one worker makes the three passes.)
enum class ShearForm { Fused, ThreePasses };
// Rows of plan.w x plan.h values (a mask's values one a word) turned into plan.w3 x plan.h2.
// False when memory runs out or when the progress says stop (its stopped flag set). The rows
// and columns of each shear run on threads workers (0: the team WorkerTeam
// gives, one for a small plane), the values the same whatever their number.
bool rotate_values(const ShearPlan& plan, const std::vector<UInt32>& source, PlaneKind kind,
                   UInt32 fill, std::vector<UInt32>& result, TurnProgress* progress = nullptr,
                   int threads = 0, ShearForm form = ShearForm::Fused);

// Installed by the program. The corners the canvas grows by take this colour (unset: the paper);
// before a canvas rotation the layers that must become image layers are committed (ask: asked
// first); false, and nothing turns, when refused or when a layer has no way to be committed.
extern UInt32 (*rotate_background_colour)();
extern bool (*commit_for_rotate)(canvas* doc, bool ask);
// The dialog: the angle in degrees within -180..180; false when cancelled.
extern bool (*rotate_canvas_parameters)(double* degrees);

// The whole document by degrees, in one undo step, recorded as "canvas_rotate". A result side
// above 32,767 pixels is refused with the size alert before anything changes. A long turn shows
// the progress display; stopped there, the document is left as it was. True when turned.
bool do_rotate_document(double degrees, bool ask);
// The dialog, then the rotation.
void rotate_document();
// The selected layers (or the current one) about the current layer's centre, in one undo step,
// recorded as "rotate": image layers and groups of them through the shears (their layer masks,
// wet and marker-wet planes with them), shapes by their points; any other kind of current layer
// is left alone. Stopped at the progress display, nothing changes.
bool perform_rotate(double degrees);

bool proc_rotate(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_canvas_rotate(short mode, session_channel* c, token_header* h, char** text, bool);

// Registers the two script commands.
void install_rotate();
