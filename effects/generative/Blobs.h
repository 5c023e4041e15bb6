// Blobs: random circular drops over the target, as of ink on a marbling bath. Each blob pushes
// the picture around it outward and is filled with a flat colour, the clipboard's picture or
// the clone source. Every pixel is found by moving its point toward each blob in creation order
// until one contains it; pixels where the containing blob changes between neighbours are
// supersampled. Main thread only.
#pragma once

#include <vector>

#include "effects/frame/EffectFrame.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;
struct Rect;

enum : short { kBlobsToken = 60 };
enum : short { kBlobClipboard = 1, kBlobColour = 2, kBlobClone = 3 };
// The seed a blob layout falls back to where the chosen one would keep the generator still.
constexpr SInt32 kBlobFallbackSeed = 0x1234567;

// The settings, kept while the program runs.
extern short stone_nblobs;   // 40, 1..30000
extern float stone_minsize;  // 50: smallest diameter in pixels
extern float stone_maxsize;  // 70
extern short stone_nsub;     // 4 subsamples a side on blob edges, 1..30000
extern short blobmethod;     // the fill: kBlobClipboard, kBlobColour or kBlobClone
extern SInt32 blobseed;      // the layout's seed; 0 none chosen

struct blob {
    float cx, cy;      // centre, document coordinates
    float half_inv_r;  // 0.5 / radius
    float r2;          // radius²
    UInt32 colour;     // the flat fill
};

// 0 and ±(2³¹ − 1) are fixed points of the generator (every blob would land in one corner);
// they become the fallback seed.
SInt32 blob_layout_seed(SInt32 seed);

// n blobs laid out over rect of a picture at document offset (off_h, off_v) from the shared
// generator set to the seed; colour gives each blob's fill in turn.
std::vector<blob> lay_out_blobs(short n, double min_size, double max_size, SInt32 seed,
                                const Rect& rect, short off_h, short off_v, UInt32 (*colour)());

// Where the document point (x, y) takes its colour from: the first blob, in creation order, that
// holds the progressively moved point (*index, and the 16.16 place in a fill source of sx × sy,
// 16.16 sizes), or -1 and the moved point as a 16.16 document position.
void solve_point(const blob* blobs, short n, float sx, float sy, double x, double y, short* index,
                 SInt32* u, SInt32* v);

// solve_point for count points at once, with the same results.
void solve_points(const blob* blobs, short n, float sx, float sy, const double* xs,
                  const double* ys, long count, short* index, SInt32* u, SInt32* v);

// Renders the blobs over rect of target (its own coordinates; masked blends through the
// selection); the picture's pixels as they were come from the document's open undo record, or
// from before_copy for a layer (its copy made before the rows change). The fill source follows
// blobmethod, which becomes kBlobColour when the clipboard or the clone source is missing.
// A stop or missing memory puts every row back and rolls the undo record back.
RowsEnd make_stone(picture* target, canvas* doc, const Rect& rect, short n, double min_size,
                   double max_size, short nsub, SInt32 seed, bool masked, picture* before_copy);

// The effect: the dialog first unless played back, then one undo step, then the recording.
void do_blobs(bool played_back);
void rec_blobs();
bool proc_blobs(short mode, session_channel* c, token_header* h, char** text, bool);

// Its script handler.
void install_blobs();
