// Growth: branching trees, like lightning or roots, painted in the current colour. While the
// dialog is open every press and drag in the document grows one tree (the press its centre, the
// drag its radius); the trees are drawn with tapered segments into a coverage mask and
// composited once, and all of one dialog run are one undo step. Main thread only: the settings,
// the line renderer and the generator are process-wide.
#pragma once

#include "effects/generative/TaperedLines.h"
#include "platform/core/MacTypes.h"
#include "window/document/EventDelegate.h"

class canvas;
class picture;

enum : short { kGrowthUndoToken = 147 };
constexpr SInt32 kFullTurn = 411776;  // 2π in 16.16
constexpr SInt32 kGrowthPreviewSeed = 0x1234567;

// The settings, kept while the program runs (a slider change stays after Cancel).
extern short maxlevel;                           // 8 levels
extern short nbranch[14];                        // children a node by level
extern SInt32 local_maxlevel, local_nbranch;     // the two sliders' 16.16 values
extern SInt32 total_size;                        // radius in pixels, 16.16
extern SInt32 ringdist_ratio, halfwidth_ratio;   // a level's length and half width to its parent's
extern SInt32 halfwidth_fraction;                // the first half width as a fraction of the radius
extern SInt32 angle_allotment_deviation_amount;  // randomness 0..1
extern SInt32 fork_angle, angle_ratio;           // the fork style's spread and its ratio
extern bool fractal_branches;                    // fork style; false the radial style
extern bool hard_edges;
extern SInt32 initial_ringdist, initial_halfwidth;  // derived

// The level-0 branch length (the lengths of all levels add up to the radius) and half width.
void compute_dependents();
// One random deviation: a 16.16 fraction in [0.5 - A/2, 0.5 + A/2).
SInt32 growth_deviation();

// Grows a tree of the current settings around centre (16.16) into the active line rendering,
// or with estimate only finds the rectangle it would touch, drawing the same random values.
// progress reports the main branches' share done. False when nothing was (or would be) drawn.
bool grow_tree(FixedPoint centre, bool estimate, bool progress, Rect* out);

// The sample tree of the settings over white in a w × h buffer, from a fixed generator state;
// the generator and total_size are left as they were.
void growth_preview(UInt32* pixels, short w, short h, UInt32 colour);

// Paints colour through the mask's coverage (top byte) onto target within r (target
// coordinates); rectangular: the whole effect area answer, else the document's selection
// bytes weaken the coverage.
void composite_temp_mask_to_image(canvas* doc, picture* target, IPictureDatabase* mask,
                                  const Rect& r, UInt32 colour, bool rectangular,
                                  const Rect& effect_rect);

// Grows one tree on target (its own coordinates) with radius size (16.16), opening the dialog's
// undo step for the first tree; false when nothing was drawn.
bool render_tree(canvas* doc, picture* target, Point centre, SInt32 size);
// The tree's total size (16.16 document pixels) for a drag of d window pixels, one window pixel
// being one_pixel (16.16) document pixels: at most 750 pixels; 0, no tree, for a click without
// a drag.
SInt32 growth_total_size(double d, SInt32 one_pixel);
// Whether a tree has been drawn since the dialog opened (its undo step exists), and the
// dialog's end: the step kept, or taken back.
extern bool any_growth_yet;
void end_growth(bool keep);

// The press and drag in the document that grows a tree while the dialog is open.
class GrowthEventDelegate : public IEventDelegate {
public:
    using IEventDelegate::Init;
    void Init(LmvrEditArea* area, DialogRef dialog, picture* target);
    void doMouseDown(const DocEvent& event) override;
    picture* target = nullptr;
};

// The menu command: mode 0 the dialog; any other ends after choosing the target.
void do_growth(short mode);
