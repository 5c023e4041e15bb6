// Transforms of the selected shapes (those inside selected groups too) through a point map:
// scaled about the opposite handle, skewed by an edge, turned about the middle, by a drag of
// one of the eight handles round their box or by the played "adjust_shape_handles",
// "skew_shapes" and "rotate_shapes". Every operation keeps an untouched copy of each shape taken
// when it starts and maps every step from that copy, so that no drag gathers rounding. One
// operation runs at a time (main thread only).
#pragma once

#include <vector>

#include "core/KVUtils.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"

struct ref_trans;
struct session_channel;
struct token_header;

// Tokens of the three commands, also the kinds of their undo records.
constexpr short kAdjustShapeHandlesToken = 203, kRotateShapesToken = 204, kSkewShapesToken = 205;

// The handle points of a shape or of a group made only of shapes, in 16.16 picture coordinates
// by handle code (0 bottom-left, then round the box: left, top-left, top, top-right, right,
// bottom-right, bottom); false for any other layer.
bool shape_handle_points(cruiser* c, long out[8][2]);

// One drag of a handle over the current document's selected shapes, from the press to the
// release. The press point and pointers are 16.16 picture coordinates.
class ShapeHandleDrag {
public:
    enum Kind : short { kAdjust = kAdjustShapeHandlesToken, kRotate = kRotateShapesToken, kSkew = kSkewShapesToken };
    // Opens the undo record and copies the shapes; false (nothing begun) without any selected
    // shape.
    bool Begin(Kind kind, short code, const SInt32 press[2], bool shift);
    // One pointer position; false when the step is passed over (the shapes keep the last
    // step's result).
    bool Step(const SInt32 pointer[2]);
    // Records the last applied step, when there was one, and frees the copies.
    void End();
    bool Active() const { return active_; }
    bool Applied() const { return applied_; }
    Kind GetKind() const { return kind_; }
    // The handles of every shape's copy carried through the current map (skew and rotate
    // drags only: the scale drag shows none), as 16.16 picture points.
    std::vector<BPoint> MappedHandles() const;

private:
    Kind kind_ = kAdjust;
    short code_ = 0;
    SInt32 press_[2] = {0, 0};
    bool shift_ = false, active_ = false, applied_ = false;
};

// The three played operations, each one undo step over the selected shapes. A singular skew
// matrix does nothing and gives false.
void do_adjust_handles_shapes(bool x_apply, bool y_apply, SInt32 x_factor, SInt32 y_factor, SInt32 anchor_x,
                              SInt32 anchor_y);
bool do_shape_skews(const SInt32 m[4], SInt32 anchor_x, SInt32 anchor_y);
void do_shape_rots(const SInt32 m[4], SInt32 anchor_x, SInt32 anchor_y);

void rec_adjust_shape_handles(bool x_apply, bool y_apply, SInt32 x_factor, SInt32 y_factor, const SInt32 anchor[2]);
void rec_shape_skews(const SInt32 m[4], const SInt32 anchor[2]);
void rec_shape_rots(const SInt32 m[4], const SInt32 anchor[2]);

// The duplicate transform that duplicated shapes are given: its matrices scale, turn and slant
// them about their own middle, its destination is the offset they are moved by. Identity
// matrices and 100 pixels right and down at start; kept for the whole run.
ref_trans& duplicate_transform();

// A shape's points carried in place through the reference transform's forward mapping, with
// its members; a group's shapes likewise and its rectangle recomputed; other layers untouched.
void transform_cruiser(cruiser* c, const ref_trans& t);

bool proc_adjust_shape_handles(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_shape_rots(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_shape_skews(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_shape_transform_scripts();
