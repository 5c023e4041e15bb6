// The paint bucket's fills: the settings a click reads, the converters that paint the seed
// fill's bit set with the current colour, and the dispatcher that turns a click at a point of
// pb_picture into its fill mode.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
class picture;

// The fill modes.
constexpr SInt16 kFillWholePicture = 0;
constexpr SInt16 kFillThroughSelection = 1;
constexpr SInt16 kFillColourRegion = 2;
constexpr SInt16 kFillCel = 3;
constexpr SInt16 kFillRectSelection = 4;
constexpr SInt16 kFillMaskThroughSelection = 5;
constexpr SInt16 kFillMaskInRect = 6;
constexpr short kBucketUndoToken = 117;
constexpr short kNoCloneSourceAlert = 52;

extern SInt16 what_to_fill;
extern SInt16 layer_to_fill;  // 1: the cel fill
extern UInt32 fill_pix;       // the current colour
extern bool do_lockout;
extern UInt32 lockout_pix;
// Whether layers keep their transparency where filled; null: they do not.
extern bool (*fill_preserve_transparency)();

// The source of a run of n pixels from (x, y) of pb_picture: the current colour, the current
// gradient, the clone source (the current colour where it does not reach) or the document's
// paper colour; any other source paints the current colour.
void fill_source_row(UInt32* out, int x, int y, int n);
// Whether that source gives every pixel one colour, and which (its top byte 0).
bool flat_fill_source(UInt32* colour);

// The converters; false when a row buffer cannot be had (nothing changed then).
bool fillbitset();
bool cel_fillbitset();
bool feather_fillbitset();

// After a fill of pb_picture, told the rectangle it changed (picture coordinates) and whether a
// point of it was filled; the owner of what follows the picture's pixels installs it (the
// annotations whose source was filled are relabelled). Null: nothing follows.
extern void (*fill_followers)(picture* pict, const Rect& area, bool (*filled)(Point p));

// Fills for a click at (x, y) of pb_picture in the mode what_to_fill, saving for undo under
// the bucket's label first; false when nothing was filled.
bool fillmain(int x, int y, bool use_mask_value);
// The mode a click on the document takes from its selected mask, its selection and its current
// layer; pb_picture and pb_buffer are set. A current layer of another kind than an image layer
// is committed to one first (asking the user unless immediate), and converted says so. False
// when the click fills nothing: a group, or a layer that is not committed.
bool choose_fill_mode(canvas* doc, bool immediate = true, bool* converted = nullptr);
// Commits the document's current layer to an image layer, which becomes current; ask: the user
// is asked first. False when refused or not done; null: no layer is committed.
extern bool (*fill_commit_layer)(canvas* doc, bool ask);
// Whether the document's selected mask entry is a channel or layer mask, which a click fills.
bool fill_targets_mask(const canvas* doc);
