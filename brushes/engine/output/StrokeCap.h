// A stroke's opacity caps it: a stroke at opacity p takes no pixel more than p of the way from
// what the pixel held when the stroke began toward the paint, however many of its dabs overlap
// there. The methods that build up (the build-up, wet, digital wet and marker families) keep
// building up.
//
// The first time a capped stroke reaches a pixel its value is kept in the stroke's start plane.
// Each dab paints as it always has, over what the pixel holds; the pixel's cap is how far the
// same dab at full cover would take it from its start value (at opacity p: p of the way, with
// the grain and mask the dab meets there), the farthest of the stroke's dabs. A soft eraser (an
// eraser dab with a curved tip, cusp to rounded) takes its own coverage instead of full cover: p
// of the way at its middle, less toward its rim, so that its stroke fades across its edge as one
// of its dabs does instead of building up to its opacity there; the other dabs and tips (the
// hard eraser's pencil tip among them) take every pixel they reach to their opacity. A pixel taken past
// its cap is taken back to it along the way it went. At full opacity nothing is held back, and a
// stroke's first dab paints exactly what it painted uncapped (but for the threshold methods,
// whose dab takes a pixel the whole way at any opacity: their cap is the opacity's share of it).
// A computed brush's marks are held the same way, a mark at full cover giving the cap.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

// Whether a method's strokes are capped: every method from 1 to 39 but those of the build-up,
// wet, digital wet and marker families (plug-in methods paint their own way).
bool method_caps_stroke(SInt16 method);

// At a stroke's first point: the cap holds for the stroke when the current brush's method is
// capped and its opacity below full (and gStrokeCapOn is set); the last
// stroke's start values are forgotten. end_stroke_cap at its end.
void begin_stroke_cap();
void end_stroke_cap();
// Whether a stroke under the cap runs now: its runs are painted through paint_run and the
// short ways that paint a dab's pixels in place are not taken.
bool stroke_cap_active();
// Always on in the program; only the tests' support turns it off, to measure what the cap
// costs and compare with uncapped paint.
extern bool gStrokeCapOn;
// Always on in the program: runs whose method paints the cap's passes in one are painted so
// (paint_capped_rows), and a dab's rows in a tile in place; only the tests' support turns it
// off, to compare with the separate passes.
extern bool gCapInOnePass;
// Always on in the program: such a dab's rows in a tile that lie in one square of the start
// plane are painted in one call; only the tests' support turns it off, to compare with the
// rows painted one by one.
extern bool gCapInBlocks;

// Always on in the program: a computed brush's small marks list the pixels they change (see
// MarkChanges); only the tests' support turns it off, to compare with their rectangles copied
// before and compared after.
extern bool gMarksListed;

// Whether the running stroke's computed marks are held by its cap: a computed brush that lays
// the main colour (not a knife, a blending dab, the oil tool, a drip method or a pattern or
// clone source).
bool computed_marks_capped();
// After a computed brush drew its marks into height rows of width pixels (32-bit words,
// row_words apart) whose first is at picture position x, y, and whose values before are in
// before (width a row): each pixel the marks changed is held by the stroke's cap. full gives,
// from a pixel's start value, what one of the stroke's marks at full cover makes of it: the
// pixel's cap, as a dab's is; its results stay the same through a stroke while key does (the
// caps found are kept from call to call).
void hold_computed_marks(UInt32* pixels, int row_words, SInt32 x, SInt32 y, int width, int height,
                         const UInt32* before, UInt32 (*full)(UInt32 start, const void* data),
                         const void* data, UInt64 key);
// The same for marks drawn into a mask's bytes (row_bytes apart): full is given and gives a
// byte's value in the low byte of its word.
void hold_computed_mask_marks(UInt8* bytes, int row_bytes, SInt32 x, SInt32 y, int width, int height,
                              const UInt8* before, UInt32 (*full)(UInt32 start, const void* data),
                              const void* data, UInt64 key);
// The pixels one mark changed in a tile, listed as the mark paints them, with their values
// before: the hold then needs neither a copy of the mark's rectangle before nor a comparison
// after. A pixel is listed at most once (a mark that paints a pixel twice cannot list), and only
// inside [left, right) x [top, bottom), whose area is at most kRoom.
struct MarkChanges {
    static constexpr int kRoom = 64;
    int top = 0, left = 0, bottom = 0, right = 0;
    int count = 0;
    // The tile's start values and caps, 240 a row (see ask_for_mark_starts).
    UInt32* start = nullptr;
    UInt16* cap = nullptr;
    // row * 240 + column in the tile; one more, the place a pixel not listed is written to.
    UInt16 at[kRoom + 1];
    UInt32 was[kRoom + 1];
    // Lists one mark's pixels, its count and bounds its own (kept out of memory the mark's calls
    // could change, so not read again at every pixel); done() at the end.
    class Lister {
    public:
        explicit Lister(MarkChanges& c)
            : changes_(c),
              at_(c.at),
              was_(c.was),
              top_(c.top),
              left_(c.left),
              bottom_(c.bottom),
              right_(c.right) {}
        // A pixel the mark painted, listed when changed (a mark's pixels change in no order a
        // branch could foresee: written always, counted when listed).
        void note(int column, int row, UInt32 before, bool changed) {
            at_[count_] = UInt16(row * 240 + column);
            was_[count_] = before;
            count_ +=
                changed & (column >= left_) & (column < right_) & (row >= top_) & (row < bottom_);
        }
        void done() { changes_.count = count_; }

    private:
        MarkChanges& changes_;
        UInt16* at_;
        UInt32* was_;
        int top_, left_, bottom_, right_, count_ = 0;
    };
};
// Finds the start values and caps of the tile whose first pixel is at picture position x, y (a
// multiple of 240 both) for changes, and asks memory ahead for those of its rectangle; false when
// the stroke's computed marks are not held.
bool ask_for_mark_starts(SInt32 x, SInt32 y, MarkChanges& changes);
// hold_computed_marks for the pixels changes lists, of the tile ask_for_mark_starts found, whose
// pixels are 240 a row.
void hold_listed_marks(UInt32* pixels, const MarkChanges& changes,
                       UInt32 (*full)(UInt32 start, const void* data), const void* data,
                       UInt64 key);

// Paints one run of msg with proc: under the cap when a capped stroke runs and proc paints with
// the stroke's opacity, plainly otherwise. msg->x and msg->y are the picture position of the
// run's first pixel, its pixels lie along the row. byte_step 0: the run's elements are pixels
// (32-bit words); otherwise bytes that far apart from msg->dest on (a mask's bytes).
void paint_run(BrushVectorProc proc, VectorBrushMessage* msg, BrushStateRec* state,
               int byte_step = 0);

struct PixelBlock;
// A dab's rows in one tile painted under the cap in place, each row as paint_run paints it as
// one run (its first pixel at picture position x, y + row; over the paper's grain when flags
// hold kVectorGrainPresent), where the method paints the cap's passes in one
// (paint_capped_rows); false, with nothing painted, otherwise.
bool paint_capped_block(BrushVectorProc proc, const PixelBlock& block, SInt32 x, SInt32 y,
                        UInt16 flags, BrushStateRec* state);
