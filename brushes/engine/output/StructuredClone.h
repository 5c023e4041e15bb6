// The image hose: one nozzle cell chosen by up to three rank values, placed at a stroke point
// and composited into the layer, copied pixel for pixel or resampled when scaled or rotated.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"

class IPictureDatabase;

// Rank value meaning "no value": the rank's sequence counter picks the cell instead.
constexpr SInt32 kHoseRankUnset = SInt32(0x80000000u);

// pos is the 16.16 (h, v) point; angle a 16.16 fraction of a turn, scale 16.16 (0x10000 = 1).
// 1 when something was painted (changed = the painted rectangle), else 0. advance moves the
// sequence counters of the ranks without a value.
int structured_clone_store(picture* layer, SInt32 pos[2], SInt32 rank1, SInt32 rank2, SInt32 rank3,
                           SInt32 angle, SInt32 scale, Rect* changed, bool advance,
                           StructuredCloneParams& hose);

// A 16.16 affine map: h' = a h + b v + tx, v' = c h + d v + ty, each product truncated.
struct Affine {
    SInt32 a = 0x10000, b = 0, tx = 0, c = 0, d = 0x10000, ty = 0, unused[2] = {0, 0};
    void TransformPoint(const SInt32 in[2], SInt32 out[2]) const;
};

// The maps of one scaled and rotated cell: nozzle to layer and back, and the cell's four
// corners in the layer, ordered top, right, bottom, left. One instance serves every dab.
class Afro {
public:
    // The bounding rectangle of the transformed cell. Centres are 16.16 (h, v); a scale below
    // 1/256 counts as 1/256; the angle is a fraction of a turn in the low 16 bits.
    Rect Prepare(const Rect* cell, SInt32 dst_h, SInt32 dst_v, SInt32 src_h, SInt32 src_v,
                 SInt32 scale, SInt32 angle);
    void ComputeAffineMatrices();
    void SetDabcd(const Rect* cell);
    // Scan-converts the prepared cell and resamples it into the layer; the cell is the nozzle
    // rectangle sampled (cell 0's when the nozzle has a pyramid, which is sampled by index).
    void RotatePictureClip(picture* layer, picture* nozzle, const Rect* cell, bool mask_target,
                           bool grain, bool opacity, int index, StructuredCloneParams& hose);

    SInt32 src_h = 0, src_v = 0;
    SInt32 dst_h = 0, dst_v = 0;
    SInt32 scale_h = 0x10000, scale_v = 0x10000;
    SInt32 angle = 0;
    Affine inverse, forward;
    SInt32 corners[4][2] = {};  // (h, v) of top, right, bottom, left
};

// Turns (h, v) about the centre by the angle (fraction of a turn), all 16.16, rounded.
void fix_rotate(SInt32* h, SInt32* v, SInt32 angle, SInt32 centre_h, SInt32 centre_v);

// Marks the tiles of r changed, saving them for undo while the stroke saves; mask_columns for
// an 8-bit mask database, whose tiles are 960 pixels wide.
void save_rt_for_undo(IPictureDatabase* db, const Rect* r, bool skip_undo, bool mask_columns);
