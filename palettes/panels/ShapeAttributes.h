// The shape attributes the shape property bar and the attributes dialog show and edit: the
// current values, with beside each whether every shape scanned had it; the setters that copy one
// of them into the selected shapes (members of groups at any depth); the defaults new shapes
// take; and the recorded commands that carry them.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/events/Events.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;

// The attributes in the order the recorded command carries them.
enum ShapeAttr : short {
    kAttrStroke, kAttrStrokeColor, kAttrStrokeWidth, kAttrStrokeOpacity, kAttrCap, kAttrJoin,
    kAttrMiterLimit, kAttrFill, kAttrFillColor, kAttrFillOpacity, kAttrEvenOdd, kAttrFlatness,
    kAttrName, kShapeAttrCount
};

constexpr short kSetShapeAttrToken = 214, kSetDefaultShapeAttrToken = 227;
// What the attribute values may hold: widths and miter limits up to 50 pixels, flatness up to
// 100, caps and joins 0 to 2, names up to 31 bytes.
constexpr Fixed kMostStrokeWidth = 50 << 16, kMostMiterLimit = 50 << 16, kMostFlatness = 100 << 16;
constexpr size_t kMostShapeName = 31;

struct ShapeAttributes {
    bool has_stroke = false;
    UInt32 stroke = 0;  // 0x00RRGGBB
    Fixed stroke_width = 0;
    UInt16 stroke_opacity = 0xFFFF;
    short cap = 0, join = 0;
    Fixed miter_limit = 0;
    bool has_fill = false;
    UInt32 fill = 0;
    UInt16 fill_opacity = 0xFFFF;
    bool even_odd = false;
    Fixed flatness = 0;  // 16.16; shapes keep it rounded to whole pixels
    std::string name;
    bool single[kShapeAttrCount] = {};  // every shape scanned had the same value
};
// Whether selected shapes show their marquee (at first they do); the toggle redraws them and
// tells the property bar and the menus.
extern bool display_shape_marquee;
void toggle_display_shape_marquee();

// The current values, process-wide.
ShapeAttributes& shape_attributes();

// Scans the object (group members at any depth) into the current values: the first shape met
// gives every value, each further one clears the single marks of the values it differs in.
// start_shape_scan makes the next shape met the first; shape_scan_met tells whether one was.
void start_shape_scan();
bool shape_scan_met();
void shape_common_features_scan(cruiser* c);
// Every selected shape of the current document; whether one was met.
bool scan_selected_shapes();

// The current value of attr into the object (members of groups at any depth); other kinds of
// layer are left alone.
void set_shape_attr_proc(cruiser* c, short attr);
// attr into every selected shape, each redrawn over its old and its new area.
void apply_shape_attr(short attr);
// A new undo record named for the attributes holding every selected shape's attributes; false
// when none could be opened.
bool open_shape_attr_undo(canvas* doc);

// ---- property bar
// Scans the object, or every selected shape when null; the property bar's shape controls are
// disabled when no shape was met, else shown the stroke and fill switches and colours.
void UpdateShapePB(cruiser* object);
bool GetCurrentShapeStroke();
bool GetCurrentShapeFill();
UInt32 GetCurrentShapeFillColor();
UInt32 GetCurrentShapeStrokeColor();
// Each sets the current value and, with a document, applies it to every selected shape as one
// undo step, recorded as the attributes command.
void set_pb_shape_fill_color(UInt32 rgb);
void set_pb_shape_stroke_color(UInt32 rgb);
void set_pb_shape_fill(bool on);
void set_pb_shape_stroke(bool on);
// The main (stroke) and additional (fill) colours changed: with a drawing tool current they
// become the defaults, with a shape editing tool the selected shapes'.
void ShapesPB_OnColorPalFgChange(UInt32 rgb);
void ShapesPB_OnColorPalBgChange(UInt32 rgb);

// ---- defaults
// The pen tools' fill and stroke switches live in the shape preferences; start-up installs
// where (null: the switches are neither read nor kept), and how the default shape is stored.
struct ShapeDefaultsStore {
    UInt32* pen_switches = nullptr;
    void (*save)() = nullptr;  // the default shape into the preferences, written out
};
void install_shape_defaults_store(const ShapeDefaultsStore& store);
bool GetDefaultRectShapeStroke();
bool GetDefaultRectShapeFill();
bool GetDefaultPenShapeStroke();
bool GetDefaultPenShapeFill();
void set_pb_shape_default_stroke_color(UInt32 rgb);
void set_pb_shape_default_fill_color(UInt32 rgb);
// With the rectangle or oval tool current the default shape's switch, with the pen or quick
// curve tool the pen switches; with another tool nothing changes.
void set_pb_shape_default_fill(bool on);
void set_pb_shape_default_stroke(bool on);
void UpdateDefaultShapePB();
void ResetShapePB();
// The property bar page of the tool just made current shows what it edits.
void update_shape_pb_for_tool(short tool);
// The current values become the defaults (the colours also the main and additional colour)
// and are stored.
void set_shape_defaults();

// ---- recorded commands
// The changed attributes of the current values, to every recording channel.
void rec_set_shape_attributes(const bool changed[kShapeAttrCount]);
void rec_set_default_shape_attributes();
bool proc_set_shape_attributes(short mode, session_channel* channel, token_header* header, char** text,
                               bool alternate);
bool proc_set_default_shape_attributes(short mode, session_channel* channel, token_header* header,
                                       char** text, bool alternate);

// ---- the classic palette's shape swatches
constexpr short kShapeFillColorToken = 207, kShapeStrokeColorToken = 208;
// A shape (not a group or another kind) given the default shape's fill or stroke colour, kept
// for undo, redrawn when it is filled or stroked.
void set_fill_color_proc(cruiser* c);
void set_stroke_color_proc(cruiser* c);
// Every selected layer given the default colour as one undo step, recorded.
void apply_default_fill_color();
void apply_default_stroke_color();
// A click on a swatch: the second within the double-click time applies the default colour.
struct rect_program_object;
void shapes_fill_hit(rect_program_object* object, EventRecord* event);
void shapes_stroke_hit(rect_program_object* object, EventRecord* event);
// The swatches are painted in the default shape's colours.
void compute_default_shape_fill(char** picture, Rect* area, short stage, bool* changed);
void compute_default_shape_stroke(char** picture, Rect* area, short stage, bool* changed);
void rec_shape_fill_color();
void rec_shape_stroke_color();
bool proc_shape_fill_color(short mode, session_channel* channel, token_header* header, char** text, bool alternate);
bool proc_shape_stroke_color(short mode, session_channel* channel, token_header* header, char** text,
                             bool alternate);
void install_shape_attribute_scripts();
