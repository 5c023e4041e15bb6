// The script commands of reference-layer transforms: "set_transform" gives the current
// reference layer a transform, "free_transform" and "commit_transform" turn a layer into a
// reference layer and back. Every value read from a token or a line is checked first.
#pragma once

#include "editing/transform/ReferenceLayers.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kSetTransformToken = 183;
// "place" plays back too; its recorder is rec_place.
// The undo kinds of the handle drags.
constexpr short kScaleHandlesUndo = 180, kRotateHandlesUndo = 181, kSkewHandlesUndo = 182;

// Records "set_transform" with the transform (its source origin written as 0), the retain-mask
// flag and the render quality.
void rec_set_transform(const ref_trans& t, bool retain_mask, short interpolation);
// Gives the current reference layer of the current document the transform, as one undo step;
// false (nothing done) when the current layer is no reference layer.
bool do_set_transform(const ref_trans& t, bool retain_mask, short interpolation);
// The layer's area invalidated, new bounds, rendered, and the new area invalidated.
void rerender_reference(layer* l);

// Places the image file of the recorded path with the transform (recording the placing);
// nothing when the file cannot be found or read.
void playback_place(const unsigned char* path, const ref_trans& t, bool retain_mask, bool pyramid);

bool proc_place(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_set_transform(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_free_transform(short mode, session_channel* c, token_header* h, char** text, bool alt);
bool proc_commit_transform(short mode, session_channel* c, token_header* h, char** text, bool alt);

constexpr short kSetDuplicateTransformToken = 228;
// The duplicate transform from the offsets in pixels, the scales (16.16, 0.01 to 10) and the
// slant and angle in degrees (-90 to 90, -360 to 360), recorded; false, with it unchanged, for
// values outside those ranges, offsets that 16.16 cannot hold or a slant at right angles.
bool do_set_duplicate_transform(double h_offset, double v_offset, SInt32 h_scale, SInt32 v_scale, double slant,
                                double angle);
void rec_set_duplicate_transform(double h_offset, double v_offset, SInt32 h_scale, SInt32 v_scale, double slant,
                                 double angle);
bool proc_set_duplicate_transform(short mode, session_channel* c, token_header* h, char** text, bool alt);
void install_transform_scripts();
