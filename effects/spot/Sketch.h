// Sketch: the picture becomes a grey pencil drawing of its edges. Its luminance is softened, an
// edge detector leaves flat areas white and edges dark, the paper grain optionally roughens the
// dark strokes and isolated light specks are cleaned to white; a layer keeps its transparency.
// Named presets of the five settings live in the presets file as 'SKPS' records.
#pragma once

#include <cstddef>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kSketchToken = 326, kSketchDialog = 544, kSketchPresetMenu = 534 };

// The settings, in the order of the token and of the preset record.
struct SketchSettings {
    float sensitivity = 1.0f;     // 1 ... 4: gain of the edge detector
    float smoothing = 1.2f;       // 1 ... 6: softening radius before it
    float grain = 0.0f;           // 0 ... 2: paper texture in the strokes
    float threshold_high = 0.4f;  // 0 ... 1: how far below white a cleaned pixel may lie
    float threshold_low = 0.1f;   // 0 ... 1: and its neighbours
};
extern SketchSettings sketch_settings;
// The settings held to their ranges (a value that is not a number takes the low end).
void sketch_hold(SketchSettings& s);

constexpr size_t kSketchPresetSize = 20;
constexpr UInt32 kSketchPresetType = 'SKPS';
// A stored (big-endian) preset into settings held to their ranges, and back; false for a record
// of another size.
bool sketch_preset_from_bytes(const UInt8* data, size_t size, SketchSettings* out);
void sketch_preset_to_bytes(const SketchSettings& s, UInt8 out[kSketchPresetSize]);

// The computation over rect of p (its coordinates); masked: through the selection; previewing,
// into the dialog's preview.
void sketch_rect(picture* p, const Rect* rect, bool masked, bool preview);
void do_sketch(short played_back);
void rec_sketch();
bool proc_sketch(short mode, session_channel* c, token_header* h, char** text, bool);
void install_sketch();

// The presets: saved from the settings under a name, restored by name.
bool sketch_save_preset(const unsigned char* name);
void restore_sketch_preset(const unsigned char* name);
