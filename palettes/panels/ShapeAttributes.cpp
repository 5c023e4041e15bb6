/*
 * Holds one working set of shape attributes, g_attrs, through which the property bar, the recorded
 * commands and their text forms pass their values. A scan fills it from the selection: the first
 * shape gives the values, and later shapes just clear the marks of what is shared. A change runs
 * the other way: the new value goes into g_attrs, an undo step takes the old state, g_attr names
 * the attribute copied to the shapes, and a token is written. Setters and recorders read g_attrs
 * and take no value, so it must be up to date before they run. Defaults for new shapes go from the
 * same set to shape_defaults and the pen switches.
 */
#include "palettes/panels/ShapeAttributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/shapes/ShapeWalker.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"
#include "commands/legacy/LegacyOperations.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/InterfacePictures.h"
#include "platform/core/Ticks.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/BareCommands.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The values last scanned, set or played. Nothing here refreshes them when the selection changes
// unless a scan is run.
ShapeAttributes g_attrs;
// True from the start of a scan until it meets a shape, so it also tells whether the scan found
// anything.
bool g_scan_first = true;
// Its pen_switches and save may be null and are tested before each use.
ShapeDefaultsStore g_store;

// Palette update categories.
constexpr short kFillOnCategory = 302, kPBStroke = 367, kPBFill = 368, kPBStrokeColor = 369,
                kPBFillColor = 370, kPBDefaultStroke = 371, kPBDefaultFill = 372,
                kPBDefaultStrokeColor = 373, kPBDefaultFillColor = 374;
// The pen switches: filled or stroked while drawn, and once closed.
constexpr UInt32 kPenFill = 1 | 4, kPenStroke = 2 | 8;

short tool() { return Vexlo::Lumivar::Tools::CToolSelector::CurrentTool(); }
bool drawing_rect_tool(short t) { return t == 13 || t == 14; }
bool drawing_pen_tool(short t) { return t == 11 || t == 12; }
// With these tools a colour change goes to the selected shapes; with 11 to 14 it goes to the
// defaults, and with other tools it is ignored.
bool editing_tool(short t) { return (t >= 16 && t <= 20) || t == 34; }

// Full opacity, 0x10000, does not fit 16 bits and would wrap to 0, so it becomes 0xFFFF. A half,
// 0x8000, stays as it is, and a negative value gives 0.
UInt16 opacity_of(Fixed v) { return v >= 0x10000 ? UInt16(0xFFFF) : UInt16(v < 0 ? 0 : v); }
// A shape stores flatness in whole pixels while g_attrs holds 16.16, so 3 becomes 0x30000.
Fixed whole_pixels(UInt16 flatness) { return Fixed(flatness) << 16; }
// Rounds to the nearest pixel, halves up: 2.5 is 0x28000, plus 0x8000 is 0x30000, which gives 3;
// 2.25 gives 2. Negative values count as 0.
UInt16 rounded_flatness(Fixed f) { return UInt16(((f < 0 ? 0 : f) + 0x8000) >> 16); }

// Cut to the length that a recorded name can have, so the scan compares names as a token would
// carry them.
std::string shape_name(const shape* s) {
    std::string n = s->name.StrGet();
    if (n.size() > kMostShapeName) n.resize(kMostShapeName);
    return n;
}

// Adds one shape to the running scan. Later shapes are compared with the first one, whose values
// stay in g_attrs, so a mixed selection shows the first shape's values with single cleared.
void scan_shape(shape* s) {
    ShapeAttributes& a = g_attrs;
    const bool has_stroke = (s->flags & kShapeStroked) != 0, has_fill = (s->flags & kShapeFilled) != 0,
               even_odd = (s->flags & kShapeEvenOdd) != 0;
    // Both share one byte, the cap in the low four bits and the join in the high four: 0x21 is cap
    // 1 and join 2.
    const short cap = short(s->join_cap & 0xF), join = short(s->join_cap >> 4);
    const std::string name = shape_name(s);
    if (g_scan_first) {
        // The top byte of a colour is masked off here and in the comparison below, so two shapes
        // that differ only there count as the same colour.
        a.has_stroke = has_stroke, a.stroke = s->stroke_color & 0xFFFFFF, a.stroke_width = s->stroke_width;
        a.stroke_opacity = s->stroke_opacity, a.cap = cap, a.join = join, a.miter_limit = s->miter_limit;
        a.has_fill = has_fill, a.fill = s->fill_color & 0xFFFFFF, a.fill_opacity = s->fill_opacity;
        a.even_odd = even_odd, a.flatness = whole_pixels(s->flatness), a.name = name;
        // One shape agrees with itself in everything; later shapes can only take marks away.
        for (bool& b : a.single) b = true;
        g_scan_first = false;
        return;
    }
    // The entries must stand in the order of the kAttr indices, because the result is folded into
    // single by position. A new attribute needs its place here as well as in kWords.
    const bool same[kShapeAttrCount] = {
        a.has_stroke == has_stroke, a.stroke == (s->stroke_color & 0xFFFFFF), a.stroke_width == s->stroke_width,
        a.stroke_opacity == s->stroke_opacity, a.cap == cap, a.join == join, a.miter_limit == s->miter_limit,
        a.has_fill == has_fill, a.fill == (s->fill_color & 0xFFFFFF), a.fill_opacity == s->fill_opacity,
        a.even_odd == even_odd, a.flatness == whole_pixels(s->flatness), a.name == name};
    // A mark once cleared stays cleared: for widths 2, 3, 2 the second shape clears it, and the
    // third, though equal to the first, does not bring it back.
    for (int i = 0; i < kShapeAttrCount; ++i) a.single[i] = a.single[i] && same[i];
}

// The procedure on c, or on every shape inside it when it is a group.
void each_shape(cruiser* c, void (*procedure)(shape*)) {
    // A null object, or one that is neither a shape nor a group, is passed over.
    if (!c) return;
    if (c->kind == kCruiserShape) {
        procedure(static_cast<shape*>(c));
    } else if (c->kind == kCruiserGroup) {
        // The lambda below captures nothing, so it can serve as a plain function, and the
        // procedure has to reach it through this static.
        static void (*inner)(shape*) = nullptr;
        // The previous procedure is kept and put back afterwards, so a procedure that itself calls
        // each_shape on a group does not change the one the outer walk is using.
        void (*outer)(shape*) = inner;
        inner = procedure;
        fafg_group(static_cast<cruiser_group*>(c), [](cruiser* m) {
            if (m->kind == kCruiserShape) inner(static_cast<shape*>(m));
        }, false);
        inner = outer;
    }
}

// The attribute the setters copy, for the procedures that take no argument.
short g_attr = 0;

void set_flag(shape* s, UInt32 bit, bool on) {
    if (on) s->flags |= bit;
    else s->flags &= ~bit;
}

// Copies the one attribute that g_attr names from g_attrs into the shape. It neither saves undo
// nor redraws; the callers do that where it is wanted. An unknown index changes nothing.
void set_one(shape* s) {
    const ShapeAttributes& a = g_attrs;
    switch (g_attr) {
        case kAttrStroke: set_flag(s, kShapeStroked, a.has_stroke); break;
        case kAttrStrokeColor: s->stroke_color = a.stroke & 0xFFFFFF; break;
        case kAttrStrokeWidth: s->stroke_width = a.stroke_width; break;
        case kAttrStrokeOpacity: s->stroke_opacity = a.stroke_opacity; break;
        // The join's four bits are kept: 0x21 with cap 0 becomes 0x20. The next case keeps the
        // cap's bits in the same way.
        case kAttrCap: s->join_cap = UInt8((s->join_cap & 0xF0) | (a.cap & 0xF)); break;
        case kAttrJoin: s->join_cap = UInt8((s->join_cap & 0x0F) | ((a.join & 0xF) << 4)); break;
        case kAttrMiterLimit: s->miter_limit = a.miter_limit; break;
        case kAttrFill: set_flag(s, kShapeFilled, a.has_fill); break;
        case kAttrFillColor: s->fill_color = a.fill & 0xFFFFFF; break;
        case kAttrFillOpacity: s->fill_opacity = a.fill_opacity; break;
        case kAttrEvenOdd: set_flag(s, kShapeEvenOdd, a.even_odd); break;
        case kAttrFlatness: s->flatness = rounded_flatness(a.flatness); break;
        case kAttrName: s->name = TKVStringUTF8(a.name); break;
        default: break;
    }
}

// Old area first, the change, new bounds, new area: a narrower stroke leaves nothing behind.
void set_and_redraw(shape* s) {
    // Flatness is set without working out the bounds again or invalidating the shape's area.
    if (g_attr == kAttrFlatness) {
        set_one(s);
        return;
    }
    inval_shape_with_wings(s);
    set_one(s);
    // The bounds must be worked out between the change and the second invalidation, which would
    // otherwise cover the old extent: a stroke made wider would not be redrawn at its outer edge.
    shape_bounds(s);
    inval_shape_with_wings(s);
}

// Has to run while the shape still holds its old values, which is why open_shape_attr_undo comes
// before apply_shape_attr.
void save_attributes(shape* s) { add_shape_attr_swap(s); }

// The value changed, applied to the selected shapes as one undo step and recorded.
bool any_selected_shape();

// The caller has already put the new value in g_attrs; attr says which one it is.
void change_selected(short attr) {
    canvas* doc = canvas::main_buffer;
    // With no shape selected there is nothing to change: no undo step, nothing recorded.
    if (!doc || !any_selected_shape()) return;
    open_shape_attr_undo(doc);
    apply_shape_attr(attr);
    doc->changed = true;
    // Only this attribute is flagged, so the recorded token carries one value and playing it
    // leaves the others alone.
    bool changed[kShapeAttrCount] = {};
    changed[attr] = true;
    rec_set_shape_attributes(changed);
    menu_update();
}

// Looks inside groups too, so a selected group without a shape in it counts as nothing selected.
bool any_selected_shape() {
    // Static because the captureless lambdas can reach no local variable; it is therefore cleared
    // again on each call.
    static bool met = false;
    met = false;
    for_all_selected_floaters([](cruiser* c) {
        each_shape(c, [](shape*) { met = true; });
    });
    return met;
}

}  // namespace

ShapeAttributes& shape_attributes() { return g_attrs; }

// Leaves the old values and marks in g_attrs. If no shape follows, they are stale, and
// shape_scan_met must be asked before they are used.
void start_shape_scan() { g_scan_first = true; }
bool shape_scan_met() { return !g_scan_first; }

// Can be called for several objects in a row after start_shape_scan; the results add up.
void shape_common_features_scan(cruiser* c) { each_shape(c, scan_shape); }

// Without a document, or with no shape selected, it returns false and g_attrs keeps what it had.
bool scan_selected_shapes() {
    start_shape_scan();
    if (canvas::main_buffer) for_all_selected_floaters(shape_common_features_scan);
    return shape_scan_met();
}

// Sets the value from g_attrs with no undo, redraw or recording, for a caller that handles those
// itself.
void set_shape_attr_proc(cruiser* c, short attr) {
    // The previous g_attr is put back at the end, so a call made while another attribute is being
    // applied does not redirect that one.
    const short before = g_attr;
    g_attr = attr;
    each_shape(c, set_one);
    g_attr = before;
}

// Changes and redraws the selected shapes but opens no undo step and records nothing. An index out
// of range is ignored.
void apply_shape_attr(short attr) {
    if (!canvas::main_buffer || attr < 0 || attr >= kShapeAttrCount) return;
    const short before = g_attr;
    g_attr = attr;
    for_all_selected_floaters([](cruiser* c) { each_shape(c, set_and_redraw); });
    g_attr = before;
}

// Opens one step and saves each selected shape in it, so several attributes can then be applied
// and undone together. When the step is refused no shape is saved and the result is false.
bool open_shape_attr_undo(canvas* doc) {
    if (!doc || !init_operations_undo(kSetShapeAttrToken, doc)) return false;
    for_all_selected_floaters([](cruiser* c) { each_shape(c, save_attributes); });
    return true;
}

// ---- property bar -----------------------------------------------------------------------------

void UpdateShapePB(cruiser* object) {
    // A given object is scanned alone, otherwise the whole selection is.
    start_shape_scan();
    if (object) shape_common_features_scan(object);
    else if (canvas::main_buffer) for_all_selected_floaters(shape_common_features_scan);
    const bool met = shape_scan_met();
    // The four controls are enabled or disabled before the early return, so that a selection
    // without shapes greys them and leaves their last values unsent.
    for (short c : {kPBStroke, kPBFill, kPBFillColor, kPBStrokeColor}) enable_disable_objects_in_updt_cat(met, c, true);
    if (!met) return;
    update_bool_dispatcher(kPBStroke, g_attrs.has_stroke, true);
    update_bool_dispatcher(kPBFill, g_attrs.has_fill, true);
    update_pixel_dispatcher(kPBFillColor, g_attrs.fill, true);
    update_pixel_dispatcher(kPBStrokeColor, g_attrs.stroke, true);
}

// These four answer from g_attrs, that is from the last scan or setting, and do not look at the
// selection.
bool GetCurrentShapeStroke() { return g_attrs.has_stroke; }
bool GetCurrentShapeFill() { return g_attrs.has_fill; }
UInt32 GetCurrentShapeFillColor() { return g_attrs.fill; }
UInt32 GetCurrentShapeStrokeColor() { return g_attrs.stroke; }

// The value is kept and the swatch updated even when no shape is selected; change_selected then
// does nothing, so no undo step or token is made.
void set_pb_shape_fill_color(UInt32 rgb) {
    g_attrs.fill = rgb & 0xFFFFFF;
    change_selected(kAttrFillColor);
    update_pixel_dispatcher(kPBFillColor, g_attrs.fill, true);
}

void set_pb_shape_stroke_color(UInt32 rgb) {
    g_attrs.stroke = rgb & 0xFFFFFF;
    change_selected(kAttrStrokeColor);
    update_pixel_dispatcher(kPBStrokeColor, g_attrs.stroke, true);
}

void set_pb_shape_fill(bool on) {
    g_attrs.has_fill = on;
    change_selected(kAttrFill);
    // The fill switch is shown under two categories and both must be told; the stroke has one.
    update_bool_dispatcher(kFillOnCategory, on, true);
    update_bool_dispatcher(kPBFill, on, true);
}

void set_pb_shape_stroke(bool on) {
    g_attrs.has_stroke = on;
    change_selected(kAttrStroke);
    update_bool_dispatcher(kPBStroke, on, true);
}

// The foreground colour is the stroke's and the background colour, below, is the fill's. The
// drawing tools pass it to the defaults and the editing tools to the selected shapes.
void ShapesPB_OnColorPalFgChange(UInt32 rgb) {
    const short t = tool();
    if (t >= 11 && t <= 14) set_pb_shape_default_stroke_color(rgb);
    else if (editing_tool(t)) set_pb_shape_stroke_color(rgb);
}

void ShapesPB_OnColorPalBgChange(UInt32 rgb) {
    const short t = tool();
    if (t >= 11 && t <= 14) set_pb_shape_default_fill_color(rgb);
    else if (editing_tool(t)) set_pb_shape_fill_color(rgb);
}

// ---- defaults ---------------------------------------------------------------------------------

void install_shape_defaults_store(const ShapeDefaultsStore& store) { g_store = store; }

// Reads as off until the defaults exist; nothing is created here.
bool GetDefaultRectShapeStroke() { return shape_defaults && (shape_defaults->flags & kShapeStroked); }
bool GetDefaultRectShapeFill() { return shape_defaults && (shape_defaults->flags & kShapeFilled); }
// Either of the two pen bits counts as on, while set_default_switch writes both: a value of 8
// reads as stroked, and switching the stroke off clears 2 and 8.
bool GetDefaultPenShapeStroke() { return g_store.pen_switches && (*g_store.pen_switches & kPenStroke); }
bool GetDefaultPenShapeFill() { return g_store.pen_switches && (*g_store.pen_switches & kPenFill); }

// The default shape is changed first, then its swatch is told the colour without the top byte.
// Selected shapes are not touched.
void set_pb_shape_default_stroke_color(UInt32 rgb) {
    set_default_shape_stroke_color(rgb);
    update_pixel_dispatcher(kPBDefaultStrokeColor, rgb & 0xFFFFFF, true);
}

void set_pb_shape_default_fill_color(UInt32 rgb) {
    set_default_shape_fill_color(rgb);
    update_pixel_dispatcher(kPBDefaultFillColor, rgb & 0xFFFFFF, true);
}

namespace {

// The current tool decides where the switch is kept: in the default shape for tools 13 and 14, in
// the pen switches for 11 and 12. With another tool neither changes, yet the control is still
// told.
void set_default_switch(bool on, UInt32 shape_bit, UInt32 pen_bits, short category) {
    const short t = tool();
    // Comes before the test of shape_defaults, which may not exist until this has run.
    init_shape_defaults();
    // For the pen, switches of 10 (stroke) with the fill turned on become 10 | 5 = 15; turning the
    // stroke off then leaves 5.
    if (drawing_rect_tool(t) && shape_defaults) set_flag(shape_defaults, shape_bit, on);
    else if (drawing_pen_tool(t) && g_store.pen_switches)
        *g_store.pen_switches = on ? (*g_store.pen_switches | pen_bits) : (*g_store.pen_switches & ~pen_bits);
    update_bool_dispatcher(category, on, true);
}

}  // namespace

void set_pb_shape_default_fill(bool on) { set_default_switch(on, kShapeFilled, kPenFill, kPBDefaultFill); }
void set_pb_shape_default_stroke(bool on) { set_default_switch(on, kShapeStroked, kPenStroke, kPBDefaultStroke); }

// With a tool that draws neither rectangles nor pen paths, the two switches are left as shown and
// just the colours are sent.
void UpdateDefaultShapePB() {
    const short t = tool();
    if (drawing_rect_tool(t)) {
        update_bool_dispatcher(kPBDefaultStroke, GetDefaultRectShapeStroke(), true);
        update_bool_dispatcher(kPBDefaultFill, GetDefaultRectShapeFill(), true);
    } else if (drawing_pen_tool(t)) {
        update_bool_dispatcher(kPBDefaultStroke, GetDefaultPenShapeStroke(), true);
        update_bool_dispatcher(kPBDefaultFill, GetDefaultPenShapeFill(), true);
    }
    update_pixel_dispatcher(kPBDefaultFillColor, GetDefaultShapeFillColor(), true);
    update_pixel_dispatcher(kPBDefaultStrokeColor, GetDefaultShapeStrokeColor(), true);
}

// Takes the colours from the current foreground and background, then sets the switches by tool:
// rectangles are filled and not stroked, pen paths are stroked and not filled.
void ResetShapePB() {
    set_pb_shape_default_stroke_color(fore_rgb_color);
    set_pb_shape_default_fill_color(back_rgb_color);
    const short t = tool();
    if (drawing_rect_tool(t)) {
        set_pb_shape_default_fill(true);
        set_pb_shape_default_stroke(false);
    } else if (drawing_pen_tool(t)) {
        set_pb_shape_default_fill(false);
        set_pb_shape_default_stroke(true);
    }
}

// UpdateDefaultShapePB asks for the current tool itself, so t should be the tool already in force.
void update_shape_pb_for_tool(short t) {
    if (t >= 11 && t <= 14) UpdateDefaultShapePB();
    else if (editing_tool(t)) UpdateShapePB(nullptr);
}

// Makes the attributes in g_attrs the defaults for new shapes. The name is left out, since it
// belongs to a single shape.
void set_shape_defaults() {
    const ShapeAttributes& a = g_attrs;
    // These two go through set_default_switch, so the current tool decides whether the default
    // shape or the pen switches take them.
    set_pb_shape_default_fill(a.has_fill);
    set_pb_shape_default_stroke(a.has_stroke);
    init_shape_defaults();
    shape* d = shape_defaults;
    if (!d) return;
    set_flag(d, kShapeEvenOdd, a.even_odd);
    // Through the setters, so that the default colour swatches follow.
    set_pb_shape_default_fill_color(a.fill);
    set_pb_shape_default_stroke_color(a.stroke);
    // Follows the two colour setters because it passes on the colours held by the default shape.
    set_fg_bg_colors(d->stroke_color, d->fill_color);
    d->fill_opacity = a.fill_opacity;
    d->stroke_opacity = a.stroke_opacity;
    d->join_cap = UInt8((a.cap & 0xF) | ((a.join & 0xF) << 4));
    d->miter_limit = a.miter_limit;
    d->stroke_width = a.stroke_width;
    d->flatness = rounded_flatness(a.flatness);
    // Comes last, so that what is saved has every field set above. Without a save function the
    // defaults last only in memory.
    if (g_store.save) g_store.save();
}

// ---- recorded commands ------------------------------------------------------------------------

namespace {

// Whether an attribute travels as a short, else as a long (the name is a string).
bool short_valued(int i) { return i == kAttrStroke || i == kAttrCap || i == kAttrJoin || i == kAttrFill || i == kAttrEvenOdd; }

// An opacity travels as its 16-bit value, so full opacity is written as 0xFFFF and not 0x10000.
// The two 0xRRGGBB colours fit a signed long.
SInt32 long_value(const ShapeAttributes& a, int i) {
    switch (i) {
        case kAttrStrokeColor: return SInt32(a.stroke);
        case kAttrStrokeWidth: return a.stroke_width;
        case kAttrStrokeOpacity: return a.stroke_opacity;
        case kAttrMiterLimit: return a.miter_limit;
        case kAttrFillColor: return SInt32(a.fill);
        case kAttrFillOpacity: return a.fill_opacity;
        case kAttrFlatness: return a.flatness;
        default: return 0;
    }
}

SInt16 short_value(const ShapeAttributes& a, int i) {
    switch (i) {
        case kAttrStroke: return a.has_stroke ? 1 : 0;
        case kAttrCap: return a.cap;
        case kAttrJoin: return a.join;
        case kAttrFill: return a.has_fill ? 1 : 0;
        case kAttrEvenOdd: return a.even_odd ? 1 : 0;
        default: return 0;
    }
}

// The buffer needs room for the length byte and kMostShapeName characters; no terminator is
// written, so the caller clears it first.
void name_pstring(const std::string& name, unsigned char* p) {
    const size_t n = name.size() < kMostShapeName ? name.size() : kMostShapeName;
    p[0] = UInt8(n);
    std::memcpy(p + 1, name.data(), n);
}

// Writes the flags for every attribute and then just the flagged values, taken from g_attrs in
// attribute order. read_attributes and list_value rely on that layout.
void write_attributes(session_channel* channel, const bool changed[kShapeAttrCount]) {
    const ShapeAttributes& a = g_attrs;
    unsigned char name[257] = {0};
    name_pstring(a.name, name);
    // The length counts 8 bytes ahead of the data and a short for each flag: with 13 attributes
    // that is 34, and a token carrying only the stroke width is 38.
    SInt32 length = 8 + 2 * kShapeAttrCount;
    // A name takes its length byte and characters, padded to an even count: 4 characters give (4 +
    // 2) & ~1 = 6 bytes, and 5 characters give 6 as well.
    for (int i = 0; i < kShapeAttrCount; ++i)
        if (changed[i]) length += i == kAttrName ? (name[0] + 2) & ~1 : short_valued(i) ? 2 : 4;
    const token_writer w{channel};
    w.header(kSetShapeAttrToken, length);
    for (int i = 0; i < kShapeAttrCount; ++i) w.s16(changed[i] ? 1 : 0);
    for (int i = 0; i < kShapeAttrCount; ++i) {
        if (!changed[i]) continue;
        if (i == kAttrName) w.pstring(name);
        else if (short_valued(i)) w.s16(short_value(a, i));
        else w.s32(long_value(a, i));
    }
}

// A value read from a stream, checked against what the attribute can hold.
bool take_short(ShapeAttributes& a, int i, SInt16 v) {
    // Cap and join run from 0 to 2, the switches from 0 to 1. A value outside is refused and
    // leaves the attribute as it was.
    const SInt16 most = i == kAttrCap || i == kAttrJoin ? 2 : 1;
    if (v < 0 || v > most) return false;
    switch (i) {
        case kAttrStroke: a.has_stroke = v != 0; break;
        case kAttrCap: a.cap = v; break;
        case kAttrJoin: a.join = v; break;
        case kAttrFill: a.has_fill = v != 0; break;
        case kAttrEvenOdd: a.even_odd = v != 0; break;
        default: return false;
    }
    return true;
}

bool take_long(ShapeAttributes& a, int i, SInt32 v) {
    switch (i) {
        case kAttrStrokeColor: a.stroke = UInt32(v) & 0xFFFFFF; return true;
        case kAttrFillColor: a.fill = UInt32(v) & 0xFFFFFF; return true;
        case kAttrStrokeOpacity:
        case kAttrFillOpacity: {
            // 0x10000 is accepted as full opacity and stored as 0xFFFF, so both ways of writing it
            // end up the same.
            if (v < 0 || v > 0x10000) return false;
            (i == kAttrFillOpacity ? a.fill_opacity : a.stroke_opacity) = opacity_of(v);
            return true;
        }
        case kAttrStrokeWidth:
        case kAttrMiterLimit:
        case kAttrFlatness: {
            // The miter limit shares the stroke width's upper bound.
            const Fixed most = i == kAttrFlatness ? kMostFlatness : kMostStrokeWidth;
            if (v < 0 || v > most) return false;
            (i == kAttrStrokeWidth ? a.stroke_width : i == kAttrMiterLimit ? a.miter_limit : a.flatness) = v;
            return true;
        }
        default: return false;
    }
}

// The flags and the carried values into a, which keeps what is not carried; false for a short
// or malformed token.
bool read_attributes(session_channel* channel, const token_header* h, bool changed[kShapeAttrCount],
                     ShapeAttributes& a) {
    // On failure a may already hold some of the new values, so callers pass a copy of g_attrs and
    // drop it when the result is false.
    if (!channel || !h || !token_has_data(h, 2 * kShapeAttrCount)) return false;
    SInt16 flags[kShapeAttrCount] = {};
    // A result other than zero from session_get_bytes is a failure, here and in the reads below.
    if (session_get_bytes(channel, reinterpret_cast<char*>(flags), 2 * kShapeAttrCount, kElementShorts)) return false;
    SInt32 need = 2 * kShapeAttrCount;
    for (int i = 0; i < kShapeAttrCount; ++i) {
        changed[i] = flags[i] != 0;
        // The name is not counted, because its length is known only once it is read. For stroke
        // and stroke width with 13 attributes the need is 26 + 2 + 4 = 32 bytes.
        if (changed[i] && i != kAttrName) need += short_valued(i) ? 2 : 4;
    }
    if (!token_has_data(h, need)) return false;
    for (int i = 0; i < kShapeAttrCount; ++i) {
        if (!changed[i]) continue;
        if (i == kAttrName) {
            // 256 bytes hold the longest Pascal string, a length byte and 255 characters; a name
            // longer than kMostShapeName is then cut.
            unsigned char name[256] = {0};
            if (session_get_pstring2(channel, name)) return false;
            a.name.assign(reinterpret_cast<const char*>(name + 1), name[0] < kMostShapeName ? name[0] : kMostShapeName);
        } else if (short_valued(i)) {
            SInt16 v = 0;
            if (session_get_bytes(channel, reinterpret_cast<char*>(&v), 2, kElementShorts) || !take_short(a, i, v))
                return false;
        } else {
            SInt32 v = 0;
            if (session_get_bytes(channel, reinterpret_cast<char*>(&v), 4, kElementLongs) || !take_long(a, i, v))
                return false;
        }
    }
    return true;
}

// The words that head the value lines, in the order of the kAttr indices. Both the writer and the
// reader use them, so changing one makes text saved earlier unreadable.
const char* const kWords[kShapeAttrCount] = {
    "stroke", "stroke_color", "stroke_width", "stroke_opacity", "cap", "join", "miter_limit",
    "fill", "fill_color", "fill_opacity", "even_odd_fill", "flatness", "shape_name"};

// 0xFF8000 gives "red 255 green 128 blue 0", the form that read_colour takes apart.
std::string colour_text(UInt32 rgb) {
    char t[64];
    std::snprintf(t, sizeof t, "red %d green %d blue %d", int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF),
                  int(rgb & 0xFF));
    return t;
}

// One attribute's value as its text line writes it (without the keyword).
std::string value_text(const ShapeAttributes& a, int i) {
    if (i == kAttrName) return "\"" + a.name + "\"";
    if (i == kAttrStrokeColor || i == kAttrFillColor) return colour_text(UInt32(long_value(a, i)));
    char t[64];
    // Fixed values are written as decimals, opacities with three places and the rest with one: a
    // width of 0x18000 is 1.5. Full opacity, 0xFFFF, rounds to 1.000 and reads back as 0xFFFF, so
    // nothing is lost on the way.
    if (short_valued(i)) std::snprintf(t, sizeof t, "%d", int(short_value(a, i)));
    else
        std::snprintf(t, sizeof t, i == kAttrStrokeOpacity || i == kAttrFillOpacity ? "%5.3f" : "%4.1f",
                      long_value(a, i) / 65536.0);
    return t;
}

// One line of flags, one line for each flagged value and a closing line, which is the order
// attributes_from_text expects.
void text_of(const bool changed[kShapeAttrCount], const ShapeAttributes& a) {
    std::string out = "set_shape_attr recordlist";
    for (int i = 0; i < kShapeAttrCount; ++i) out += changed[i] ? " 1" : " 0";
    out += "\n";
    for (int i = 0; i < kShapeAttrCount; ++i)
        if (changed[i]) out += std::string(kWords[i]) + " " + value_text(a, i) + "\n";
    out += "end_shape_attributes\n";
    script_output(out.c_str());
}

// The keywords and line breaks must match defaults_from_text word for word, since it reads them in
// a fixed order with no choice. Flatness is written without decimals here.
void default_text_of(const ShapeAttributes& a) {
    auto f = [&](int i, const char* form) {
        char t[32];
        std::snprintf(t, sizeof t, form, long_value(a, i) / 65536.0);
        return std::string(t);
    };
    auto n = [&](int i) { return std::to_string(short_value(a, i)); };
    const std::string out =
        "set_def_shape_attr stroke " + n(kAttrStroke) + " s_color " + colour_text(a.stroke) + "\n" +
        "set_def_shape_attr2 s_width " + f(kAttrStrokeWidth, "%4.1f") + " s_opacity " +
        f(kAttrStrokeOpacity, "%5.3f") + " cap " + n(kAttrCap) + " join " + n(kAttrJoin) + " m_limit " +
        f(kAttrMiterLimit, "%4.1f") + " fill " + n(kAttrFill) + "\n" + "set_def_shape_attr3 f_color " +
        colour_text(a.fill) + "\n" + "set_def_shape_attr4 f_opacity " + f(kAttrFillOpacity, "%5.3f") +
        " eo_fill " + n(kAttrEvenOdd) + " flatness " + f(kAttrFlatness, "%3.0f") + "\n" + "end_def_shape_attr\n";
    script_output(out.c_str());
}

// ---- reading the text forms

// A 16.16 value within [0, most]: one 16.16 cannot hold fails the line (error 7), one beyond the
// bounds is brought within them.
bool read_fixed(char** text, const char* keyword, Fixed most, SInt32* out) {
    SInt32 v = 0;
    if (!kw_fixed_in(text, keyword, &v)) return false;
    *out = v < 0 ? 0 : v > most ? most : v;
    return true;
}

// A null keyword means that the caller has already read it. Each part must lie in 0 to 255, so the
// result is at most 0xFFFFFF: red 255, green 128, blue 0 makes 0xFF8000.
bool read_colour(char** text, const char* keyword, SInt32* out) {
    short r = 0, g = 0, b = 0;
    if ((keyword && !kw_next(text, keyword)) || !kw_short(text, "red", &r, 0, 255) ||
        !kw_short(text, "green", &g, 0, 255) || !kw_short(text, "blue", &b, 0, 255))
        return false;
    *out = SInt32(r) * 65536 + SInt32(g) * 256 + b;
    return true;
}

// The same bounds as in take_long, so a value that read_fixed has brought within them is not
// refused afterwards.
Fixed most_of(int i) {
    switch (i) {
        case kAttrStrokeOpacity:
        case kAttrFillOpacity: return 0x10000;
        case kAttrFlatness: return kMostFlatness;
        default: return kMostStrokeWidth;
    }
}

// One attribute's value from the text after its keyword, into a.
bool read_value(char** text, int i, ShapeAttributes& a) {
    if (i == kAttrName) {
        unsigned char name[256] = {0};
        if (!input_qstring(text, name)) return false;
        // Cut as in the token reader, so text and token give the same name.
        a.name.assign(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], kMostShapeName));
        return true;
    }
    if (short_valued(i)) {
        short v = 0;
        return kw_short(text, nullptr, &v, 0, short(i == kAttrCap || i == kAttrJoin ? 2 : 1)) && take_short(a, i, v);
    }
    SInt32 v = 0;
    if (i == kAttrStrokeColor || i == kAttrFillColor ? !read_colour(text, nullptr, &v)
                                                      : !read_fixed(text, nullptr, most_of(i), &v))
        return false;
    // Text is more lenient than a token: an opacity of 1.5 is brought down to 0x10000 by
    // read_fixed and kept as 0xFFFF, while a token holding 1.5 is refused by take_long.
    return take_long(a, i, v);
}

// The command and its continuation lines into a token written to c.
bool attributes_from_text(session_channel* c, char** text) {
    bool changed[kShapeAttrCount] = {};
    if (!kw_next(text, "recordlist")) return false;
    // There must be one flag, 0 or 1, for each attribute; a line with fewer fails.
    for (bool& flag : changed) {
        short v = 0;
        if (!kw_short(text, nullptr, &v, 0, 1)) return false;
        flag = v != 0;
    }
    if (!assure_eol(text)) return false;
    // Starts from the current attributes and is written out only after the closing line has been
    // read, so malformed text produces no partial token.
    ShapeAttributes a = g_attrs;
    char line[258];
    for (int i = 0; i < kShapeAttrCount; ++i) {
        if (!changed[i]) continue;
        // The value lines must come in attribute order, each with its own word; a line out of
        // place fails the command.
        if (!continuation_line(text, line, kWords[i]) || !read_value(text, i, a) || !assure_eol(text)) return false;
    }
    if (!continuation_line(text, line, "end_shape_attributes") || !assure_eol(text)) return false;
    // write_attributes takes its values from g_attrs, so the parsed ones are put there just for
    // the call. Converting text must not alter the current attributes, hence the restore.
    const ShapeAttributes kept = g_attrs;
    g_attrs = a;
    write_attributes(c, changed);
    g_attrs = kept;
    return true;
}

// Carries every attribute but the name, without flags: five shorts and seven longs, 8 + 10 + 28 =
// 46 bytes. The readers test for exactly this length, so a further attribute has to change it in
// each place.
void write_defaults(session_channel* c, const ShapeAttributes& a) {
    const token_writer w{c};
    w.header(kSetDefaultShapeAttrToken, 8 + 5 * 2 + 7 * 4);
    for (int i = 0; i < kAttrName; ++i) {
        if (short_valued(i)) w.s16(short_value(a, i));
        else w.s32(long_value(a, i));
    }
}

bool defaults_from_text(session_channel* c, char** text) {
    ShapeAttributes a = g_attrs;
    char line[258];
    // Both arrays are indexed by attribute, and each attribute uses the one that suits its size;
    // the other slot stays 0 and is not read.
    SInt32 v[kAttrName] = {};
    short sv[kAttrName] = {};
    auto s = [&](const char* kw, int i) { return kw_short(text, kw, &sv[i], 0, short(i == kAttrCap || i == kAttrJoin ? 2 : 1)); };
    auto f = [&](const char* kw, int i) { return read_fixed(text, kw, most_of(i), &v[i]); };
    // The chain stops at the first word or value that does not fit, and nothing has been written
    // by then.
    if (!s("stroke", kAttrStroke) || !read_colour(text, "s_color", &v[kAttrStrokeColor]) || !assure_eol(text) ||
        !continuation_line(text, line, "set_def_shape_attr2") || !f("s_width", kAttrStrokeWidth) ||
        !f("s_opacity", kAttrStrokeOpacity) || !s("cap", kAttrCap) || !s("join", kAttrJoin) ||
        !f("m_limit", kAttrMiterLimit) || !s("fill", kAttrFill) || !assure_eol(text) ||
        !continuation_line(text, line, "set_def_shape_attr3") || !read_colour(text, "f_color", &v[kAttrFillColor]) ||
        !assure_eol(text) || !continuation_line(text, line, "set_def_shape_attr4") ||
        !f("f_opacity", kAttrFillOpacity) || !s("eo_fill", kAttrEvenOdd) || !f("flatness", kAttrFlatness) ||
        !assure_eol(text) || !continuation_line(text, line, "end_def_shape_attr") || !assure_eol(text))
        return false;
    // The values go through the same checks as those from a token, which also narrow the opacities
    // to 16 bits.
    for (int i = 0; i < kAttrName; ++i) {
        const bool ok = short_valued(i) ? take_short(a, i, sv[i]) : take_long(a, i, v[i]);
        if (!ok) return false;
    }
    write_defaults(c, a);
    return true;
}

// The elements of the carried values, labelled 358 on in attribute order.
constexpr short kFirstListLabel = 358;

// Lists one value and moves past it, so that the next call finds the following one. Calls must
// therefore keep to the order of the token.
bool list_value(session_channel* c, int i) {
    const short label = short(kFirstListLabel + i);
    // Taken before the value is read, because the element has to point at the value's start.
    const long at = get_session_offset(c);
    if (i == kAttrName) {
        unsigned char name[256] = {0};
        if (session_get_pstring2(c, name)) return false;
        add_sl_pascal_string(label, at, short(kMostShapeName));
        return true;
    }
    if (short_valued(i)) {
        // Cap and join have three choices and get a number from 0 to 2; the other shorts are
        // switches and get a check box.
        if (i == kAttrCap || i == kAttrJoin) add_sl_short(label, at, 0, 2);
        else add_sl_check_box(label, at);
        return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
    }
    if (i == kAttrStrokeColor || i == kAttrFillColor) add_sl_Pixel(label, at);
    else add_sl_slider_fixed(label, at, 0, most_of(i), most_of(i) / 100, 0);
    return session_get_bytes(c, nullptr, 4, kElementLongs) == 0;
}

// Each attribute's effect beyond its setter: the controls that show it follow.
void follow_controls(int i) {
    // Used when a command is played, after g_attrs has its values. Attributes other than these
    // three have no further control to update here.
    const ShapeAttributes& a = g_attrs;
    if (i == kAttrStrokeWidth) set_shape_linewidth(a.stroke_width);
    else if (i == kAttrFill) update_bool_dispatcher(kFillOnCategory, a.has_fill, true);
    else if (i == kAttrFillOpacity) set_floater_opacity(a.fill_opacity);
}

}  // namespace

// The values come from g_attrs, so they must be there before this is called.
void rec_set_shape_attributes(const bool changed[kShapeAttrCount]) { write_attributes(nullptr, changed); }

bool proc_set_shape_attributes(short mode, session_channel* channel, token_header* header, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_shape_attr", proc_set_shape_attributes);
            register_token(kSetShapeAttrToken, proc_set_shape_attributes, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: return text && attributes_from_text(channel, text);
        case kScriptTokenToText: {
            bool changed[kShapeAttrCount] = {};
            // Reading overwrites what the token carries, so a copy is used and turning a token
            // into text leaves the current attributes alone.
            ShapeAttributes a = g_attrs;
            if (!read_attributes(channel, header, changed, a)) return false;
            text_of(changed, a);
            return true;
        }
        case kScriptPlay: {
            bool changed[kShapeAttrCount] = {};
            ShapeAttributes a = g_attrs;
            canvas* doc = canvas::main_buffer;
            // The whole token is read and checked before anything changes, so a malformed one
            // leaves g_attrs and the shapes as they were.
            if (!read_attributes(channel, header, changed, a) || !doc) return false;
            g_attrs = a;
            // One step for the whole token, opened before the loop: undoing it takes back all the
            // attributes together.
            open_shape_attr_undo(doc);
            for (int i = 0; i < kShapeAttrCount; ++i)
                if (changed[i]) {
                    apply_shape_attr(short(i));
                    follow_controls(i);
                }
            doc->changed = true;
            rec_set_shape_attributes(changed);
            return true;
        }
        case kScriptListElements: {
            if (!channel || !header || !token_has_data(header, 2 * kShapeAttrCount)) return false;
            SInt16 flags[kShapeAttrCount] = {};
            if (session_get_bytes(channel, reinterpret_cast<char*>(flags), 2 * kShapeAttrCount, kElementShorts))
                return false;
            // Unflagged attributes have no bytes in the token and must be skipped, or the later
            // offsets would be wrong.
            for (int i = 0; i < kShapeAttrCount; ++i)
                if (flags[i] && !list_value(channel, i)) return false;
            return true;
        }
        default: return true;
    }
}

void rec_set_default_shape_attributes() { write_defaults(nullptr, g_attrs); }

bool proc_set_default_shape_attributes(short mode, session_channel* channel, token_header* header, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("set_def_shape_attr", proc_set_default_shape_attributes);
            // Registered without kTokenNeedsDocument, unlike the command above: it changes the
            // defaults and not a document's shapes.
            register_token(kSetDefaultShapeAttrToken, proc_set_default_shape_attributes, 0);
            return true;
        case kScriptTextToToken: return text && defaults_from_text(channel, text);
        case kScriptTokenToText:
        case kScriptPlay: {
            // The token's length is fixed: anything else is no recorder's.
            if (!channel || !header || header->length != 8 + 5 * 2 + 7 * 4) return token_has_data(nullptr, 0);
            ShapeAttributes a = g_attrs;
            for (int i = 0; i < kAttrName; ++i) {
                SInt16 s = 0;
                SInt32 l = 0;
                const bool bad = short_valued(i)
                                     ? session_get_bytes(channel, reinterpret_cast<char*>(&s), 2, kElementShorts) ||
                                           !take_short(a, i, s)
                                     : session_get_bytes(channel, reinterpret_cast<char*>(&l), 4, kElementLongs) ||
                                           !take_long(a, i, l);
                if (bad) return false;
            }
            if (mode == kScriptTokenToText) {
                default_text_of(a);
                return true;
            }
            // Reached only when all twelve values have passed their checks. set_shape_defaults and
            // the recorder both read g_attrs, so it is filled first.
            g_attrs = a;
            set_shape_defaults();
            rec_set_default_shape_attributes();
            return true;
        }
        case kScriptListElements: {
            if (!channel || !header || header->length != 8 + 5 * 2 + 7 * 4) return token_has_data(nullptr, 0);
            for (int i = 0; i < kAttrName; ++i)
                if (!list_value(channel, i)) return false;
            return true;
        }
        default: return true;
    }
}

// ---- the classic palette's shape swatches -----------------------------------------------------

namespace {

// Handles a shape selected by itself; unlike each_shape it does not look inside a group.
void set_colour(cruiser* c, bool fill) {
    canvas* doc = canvas::main_buffer;
    if (!c || c->kind != kCruiserShape) return;
    auto* s = static_cast<shape*>(c);
    // Before the colour is changed, so that the undo step gets the old one.
    add_shape_attr_swap(s);
    if (fill) s->fill_color = GetDefaultShapeFillColor();
    else s->stroke_color = GetDefaultShapeStrokeColor();
    // The colour is stored in any case, but a shape that is not filled, or not stroked, looks the
    // same as before and needs no redraw.
    if (s->flags & (fill ? kShapeFilled : kShapeStroked)) {
        s->SetCacheDirty(true);
        if (doc) inval_floating_selection(doc, s);
    }
}

void apply_default_colour(bool fill) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    // The step must be open before the walk, because set_colour adds each shape's old state to it.
    init_operations_undo(fill ? kShapeFillColorToken : kShapeStrokeColorToken, doc);
    for_all_selected_floaters(fill ? set_fill_color_proc : set_stroke_color_proc);
    doc->changed = true;
    if (fill) rec_shape_fill_color();
    else rec_shape_stroke_color();
    menu_update();
}

// The ticks of the last click on each swatch, fill first.
UInt32 g_swatch_clicks[2] = {0, 0};
// Tells a swatch not clicked yet from one clicked at tick 0, so a first click soon after the start
// is not taken for a double click.
bool g_swatch_clicked[2] = {false, false};

void swatch_click(bool fill) {
    const UInt32 now = UInt32(TickCount());
    const int k = fill ? 0 : 1;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 5 it is
    // 21.
    if (g_swatch_clicked[k] && now - g_swatch_clicks[k] < GetDblTime()) apply_default_colour(fill);
    // Kept after a double click too, so a third quick click applies the colour once more.
    g_swatch_clicks[k] = now;
    g_swatch_clicked[k] = true;
}

// Paints at stage 2 alone; at the other stages it just reports no change. A missing picture or an
// empty one is left alone.
void paint_swatch(char** picture, short stage, bool* changed, UInt32 rgb) {
    if (changed) *changed = false;
    if (stage != 2 || !picture) return;
    UInt32* pixels = pic_pixels(picture);
    const int w = pic_width(picture), h = pic_height(picture);
    if (!pixels || w <= 0 || h <= 0) return;
    // The whole picture becomes one colour with the top byte cleared. The size is multiplied as
    // size_t so that a large picture does not overflow an int.
    std::fill(pixels, pixels + size_t(w) * size_t(h), rgb & 0x00FFFFFF);
}

}  // namespace

void set_fill_color_proc(cruiser* c) { set_colour(c, true); }
void set_stroke_color_proc(cruiser* c) { set_colour(c, false); }
void apply_default_fill_color() { apply_default_colour(true); }
void apply_default_stroke_color() { apply_default_colour(false); }
void shapes_fill_hit(rect_program_object*, EventRecord*) { swatch_click(true); }
void shapes_stroke_hit(rect_program_object*, EventRecord*) { swatch_click(false); }

void compute_default_shape_fill(char** picture, Rect*, short stage, bool* changed) {
    paint_swatch(picture, stage, changed, GetDefaultShapeFillColor());
}
void compute_default_shape_stroke(char** picture, Rect*, short stage, bool* changed) {
    paint_swatch(picture, stage, changed, GetDefaultShapeStrokeColor());
}

// The token carries no colour, so playing it applies the default colour in force at that moment,
// which may differ from the one used when it was recorded.
void rec_shape_fill_color() { rec_token(kShapeFillColorToken); }
void rec_shape_stroke_color() { rec_token(kShapeStrokeColorToken); }

bool proc_shape_fill_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kShapeFillColorToken, "shape_fill_color", apply_default_fill_color,
                        proc_shape_fill_color);
}

bool proc_shape_stroke_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    return bare_command(mode, c, h, text, kShapeStrokeColorToken, "shape_stroke_color", apply_default_stroke_color,
                        proc_shape_stroke_color);
}

// ---- the shape marquee -----------------------------------------------------------------------

bool display_shape_marquee = true;

namespace {
constexpr short kShapeMarqueeCategory = 305, kShapeMarqueeMenuCategory = 54;

void inval_selected(cruiser* c) {
    canvas* d = canvas::main_buffer;
    if (!d || !c) return;
    // The cached drawing is marked out of date before the area is invalidated, so the redraw does
    // not use the old one.
    c->SetCacheDirty(true);
    d->Invalidate(cruiser_inval_rect(c));
}
}  // namespace

void toggle_display_shape_marquee() {
    // Flipped before the invalidation and the updates, which have to show the new state.
    display_shape_marquee = !display_shape_marquee;
    if (canvas::main_buffer && canvas::main_buffer->floating_picture) for_all_selected_floaters(inval_selected);
    update_bool_dispatcher(kShapeMarqueeCategory, display_shape_marquee, false);
    update_menu_category(kShapeMarqueeMenuCategory, display_shape_marquee ? 1 : 0);
}

void install_shape_attribute_scripts() {
    // Static, so the array outlives this call. The count passed below must match its entries.
    static const script_handler handlers[] = {proc_set_shape_attributes, proc_set_default_shape_attributes,
                                              proc_shape_fill_color, proc_shape_stroke_color};
    add_script_handlers(handlers, 4);
    install_operation("toggle_display_shape_marquee", toggle_display_shape_marquee);
    // The plus sign turns the lambda into a plain function pointer; the flag is read at each call,
    // not at installation.
    install_operation("display_shape_marquee", +[] { return display_shape_marquee; });
    install_operation("shapes_fill_hit", shapes_fill_hit);
    install_operation("shapes_stroke_hit", shapes_stroke_hit);
    install_operation("compute_default_shape_fill", compute_default_shape_fill);
    install_operation("compute_default_shape_stroke", compute_default_shape_stroke);
}
