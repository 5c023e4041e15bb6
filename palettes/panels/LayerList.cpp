/*
 * Draws the layer list of the current document and turns presses, drags, wheel turns and
 * scroll-bar steps in it into changes of that document. Two numberings run through the code: an
 * index counts the canvas and every layer, private ones included, while a row counts what the list
 * shows; GetFloatingPictureIndex goes from row to index and layer_palette_position_by_index goes
 * back. The scroll position is the document's first_visible_row, shared by drawing, hit tests, the
 * wheel, the bar and the drag. OnHit changes flags, order or selection first, then records the
 * result for scripts, reloads the palette's values and asks for a redraw under kFloaterList.
 * OnDraw also feeds the hit tests, since it stores the list height and each drawn layer's
 * nest_level.
 */
#include "palettes/panels/LayerList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "brushes/wet/WaterColorLayer.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/panels/LayerStacking.h"
#include "palettes/panels/LayerOptions.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/text/TextSettings.h"
#include "document/DocumentServices.h"
#include "document/layers/LayerNames.h"
#include "palettes/panels/LayerAttributes.h"
#include "tools/selector/ToolSelector.h"
#include "document/undo/UndoStore.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/layers/LayerPaths.h"
#include "editing/shapes/ControlPointServices.h"
#include "editing/shapes/SelectionPaths.h"
#include "document/layers/Grouping.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/LayersPanel.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/SourceImage.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/core/UTF8.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// The update category of the list. Changes here end by passing it to update_void_dispatcher, and
// show_water_color_flow finds the palette object by the same number.
constexpr short kFloaterList = 192;
// The undo label of an eye click, the script token of the list attributes it records.
constexpr short kListAttributesToken = 256;
constexpr short kCanvasLabelList = 400;
constexpr short kCanvasLabelItem = 123;
// Counted in bytes, not characters; ToolTipText moves the cut back when it would fall inside a
// character.
constexpr short kTooltipLength = 32;
constexpr UInt32 kRowLine = 0x808080;
// The undo label of a layer dragged in the list.
constexpr short kFloaterDragLabel = 150;

// Without a document the methods below see an empty list: GetLastIndex gives 0, so no row is found
// or drawn.
canvas* doc() { return canvas::main_buffer; }

// Null, or an object that is not a layer, fails the cast and counts as not private.
bool is_private(cruiser* c) {
    auto* l = dynamic_cast<layer*>(c);
    return l && l->isPrivateLayer();
}

// The colour is 0xRRGGBB. Multiplying a byte by 257 repeats it in both halves of the 16-bit
// channel, so 0x80 becomes 0x8080 and 0xFF becomes the full 0xFFFF.
void line(short h1, short v1, short h2, short v2, UInt32 colour) {
    const RGBColor c{UInt16(((colour >> 16) & 0xFF) * 257), UInt16(((colour >> 8) & 0xFF) * 257),
                     UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    MoveTo(h1, v1);
    LineTo(h2, v2);
    NormalizeQDColors();
}

void canvas_label(unsigned char* text) {
    GetIndString(text, kCanvasLabelList, kCanvasLabelItem);
}

// The layer's name as a Pascal string, cut at a character boundary.
void name_label(cruiser* c, unsigned char* label) {
    // The label must have room for 256 bytes. Its length byte can hold 255 at most, so a name of
    // 300 bytes is cut at 255, or a little earlier if a character straddles that place.
    const std::string name = std::string(c->name);
    label[0] = UInt8(UTF8BoundaryAtOrBelow(reinterpret_cast<const UInt8*>(name.data()), name.size(),
                                           std::min<size_t>(name.size(), 255)));
    std::memcpy(label + 1, name.data(), label[0]);
}

// The rectangle's right and bottom lie just outside it, hence the -1: with left 10 and right 30
// the upright lines are drawn at 10 and 29.
void outline(const Rect& r, UInt32 colour) {
    line(r.left, r.top, short(r.right - 1), r.top, colour);
    line(short(r.right - 1), r.top, short(r.right - 1), short(r.bottom - 1), colour);
    line(short(r.right - 1), short(r.bottom - 1), r.left, short(r.bottom - 1), colour);
    line(r.left, short(r.bottom - 1), r.left, r.top, colour);
}

// A grey outline; inset (the entry painting goes to) two dark ones inside it, else a light one
// shaded along its top and left.
void draw_box(const Rect& box, bool highlight, bool inset, bool fill) {
    const Rect inner{short(box.top + 1), short(box.left + 1), short(box.bottom - 1), short(box.right - 1)};
    if (fill) PaintRect(nullptr, inner, highlight ? GetHighlightColor() : 0xFFFFFF, false);
    outline(box, 0x808080);
    // A box whose inside is less than two pixels wide or high gets only its grey outline, as the
    // inner lines would fall on each other.
    if (inner.bottom - inner.top < 2 || inner.right - inner.left < 2) return;
    if (inset) {
        outline(inner, 0x020202);
        const Rect second{short(inner.top + 1), short(inner.left + 1), short(inner.bottom - 1), short(inner.right - 1)};
        if (second.bottom - second.top >= 2 && second.right - second.left >= 2) outline(second, 0x020202);
        return;
    }
    outline(inner, 0xC0C0C0);
    line(inner.left, inner.top, short(inner.right - 1), inner.top, 0x404040);
    line(inner.left, inner.top, inner.left, short(inner.bottom - 1), 0x404040);
}

// The two red diagonals over a disabled layer mask's square.
void draw_disabled_cross(const Rect& r) {
    line(short(r.left + 1), short(r.top + 1), short(r.right - 1), short(r.bottom - 1), 0xFF8080);
    line(short(r.left + 1), short(r.bottom - 1), short(r.right - 1), short(r.top + 1), 0xFF8080);
}

// The square with one pixel more on each side: at 10 with size 32 it runs from 9 to 43. This is
// the same frame draw_pixmap paints, so a box drawn on it afterwards replaces the plain dark edge.
Rect around(Point top_left, short size) {
    return {short(top_left.v - 1), short(top_left.h - 1), short(top_left.v + size + 1), short(top_left.h + size + 1)};
}

// Paints a dark edge, a grey ground, then the picture centred at its own size without scaling. In
// a square of 32 a picture 20 wide starts 6 pixels in. With no picture the grey square remains.
void draw_pixmap(PixMapHandle picture, short size, Point top_left) {
    const Rect outer{short(top_left.v - 1), short(top_left.h - 1), short(top_left.v + size + 1),
                     short(top_left.h + size + 1)};
    PaintRect(nullptr, outer, 0x404040, false);
    const Rect inner{top_left.v, top_left.h, short(top_left.v + size), short(top_left.h + size)};
    PaintRect(nullptr, inner, 0x787878, false);
    if (!picture || !*picture) return;
    const PixMap& pm = **picture;
    const short w = short(pm.bounds.right - pm.bounds.left), h = short(pm.bounds.bottom - pm.bounds.top);
    const Rect dest{short(top_left.v + (size - h) / 2), short(top_left.h + (size - w) / 2),
                    short(top_left.v + (size - h) / 2 + h), short(top_left.h + (size - w) / 2 + w)};
    CopyBits(&pm, GetPortBitMapForCopyBits(CurrentPort()), &pm.bounds, &dest, ditherCopy, nullptr);
}

void draw_picture(short number, const Rect& r, WindowRef window) { DrawPikt(number, r, r, window); }

// A plug-in layer shows its kind's own icon where its kind gave one; a watercolour layer whose
// paint flows shows the frame of its animation (flow, when not −1).
void draw_type_picture(cruiser* c, const Rect& r, WindowRef window, short flow = -1) {
    // An unset hook, or one that gives null, falls through to the stock picture chosen by
    // layer_type_picture.
    if (c && c->kind == kCruiserPlugin && plugin_layer_picture_hook)
        if (Handle icon = plugin_layer_picture_hook(c)) return DrawPiktBlock(icon, r, r, window);
    if (c && c->kind == kCruiserWatercolor && flow >= 0) return draw_picture(flow, r, window);
    draw_picture(layer_type_picture(c), r, window);
}

// Centres the square in both directions: a side of 14 in a height of 32 starts 9 pixels down.
Rect square_in(const Rect& r, short side) {
    const short top = short(r.top + (r.bottom - r.top - side) / 2);
    const short left = short(r.left + (r.right - r.left - side) / 2);
    return {top, left, short(top + side), short(left + side)};
}

}  // namespace

Handle (*plugin_layer_picture_hook)(cruiser* c) = nullptr;

// The order of the tests is the order of precedence. The layer's kind decides first; only kinds
// without a picture of their own reach the later tests, where a clone source wins over a
// reference, that over membership in an image layer, and that over the composite method.
short layer_type_picture(cruiser* c) {
    // Null asks for the picture of a layer mask, which is how OnDrawItem gets it for low rows.
    if (!c) return 138;
    switch (c->kind) {
        case kCruiserGroup: return c->group_open ? kGroupOpenPicture : kGroupClosedPicture;
        case kCruiserWatercolor: return 132;
        case kCruiserLiquidInk: return 133;
        case kCruiserPlugin: return 135;
        case kCruiserShape: return 137;
        case kCruiserText: return 136;
        default: break;
    }
    if (c->is_document) return 0;
    if (c->flags & kCruiserCloneSource) return 158;
    auto* l = dynamic_cast<layer*>(c);
    if (l && l->ref_kind > 0) return 139;
    // Membership in an ordinary group does not change the picture; only a holder of another kind
    // does.
    if (cruiser* holder = containing_group_of(c); holder && holder->kind != kCruiserGroup) return 141;
    if (l && l->composite_method == 1) return 140;
    return kImageLayerPicture;
}

// The thumbnail with three pixels above and three below, so a size of 32 gives rows of 38. A size
// of 14 gives 20, the greatest height at which OnDrawItem draws kind pictures instead of
// thumbnails.
short CFloThumbList::GetItemHeight() const { return short(GetFloaterThumbnailSize() + 6); }

short CFloThumbList::GetStartIndex() const { return doc() ? doc()->first_visible_row : 0; }

// One past the last index; the extra one is the canvas, which has an entry of its own beside the
// layers.
short CFloThumbList::GetLastIndex() const {
    return doc() ? short(number_of_floating_pictures(doc()) + 1) : 0;
}

short CFloThumbList::GetDisplayableItemCount() const { return number_of_displayable_elements(doc()); }

bool CFloThumbList::IsItemDisplayable(short index) const {
    cruiser* c = doc() ? get_indexed_floating_picture(index) : nullptr;
    return c && !is_private(c);
}

// Decides what OnRefresh repaints. A group has no thumbnail and is never dirty, while a layer is
// dirty when either its own thumbnail or its mask's is, because both are drawn in one pass over
// the row.
bool CFloThumbList::IsItemThumbDirty(short index) const {
    cruiser* c = doc() ? get_indexed_floating_picture(index) : nullptr;
    if (!c || !doc()->thumbnails) return true;
    if (c->kind == kCruiserGroup) return false;
    const short s = GetFloaterThumbnailSize();
    return doc()->thumbnails->IsDirty(c, s) || (c->mask && doc()->thumbnails->IsDirty(c->mask, s));
}

// Gives a row, not an index. With rows of 38 and first visible row 2, a place 80 pixels below the
// top is row 80 / 38 + 2 = 4. The last pixel line and column belong to the frame. The upper bound
// also counts private layers, so a row returned here may still have no object; callers check that
// through GetFloatingPictureIndex or object_at_row.
short CFloThumbList::GetItemAtPoint(const Rect& list, Point where) const {
    if (!doc() || where.v < list.top || where.v >= list.bottom - 1 || where.h < list.left ||
        where.h >= list.right - 1)
        return -1;
    const short row = short((where.v - list.top) / GetItemHeight() + GetStartIndex());
    return row >= GetStartIndex() && row < GetLastIndex() ? row : -1;
}

// Starts 22 pixels in, past the eye box, and moves right by the thumbnail size plus 8 for each
// level of nesting: size 32 at nest_level 2 gives 22 + 40 = 62. The level is the one OnDrawItem
// stored last, so hit tests agree with what was drawn. OnDrawItem computes its x by the same
// formula, and the two must change together.
Rect CFloThumbList::GetLayerThumbnailRect(cruiser* object, const Rect& row) const {
    if (!object) return row;
    const short depth = std::max<short>(object->nest_level, 1);
    const short s = GetFloaterThumbnailSize();
    const short top = short(row.top + 3), left = short(row.left + 22 + (s + 8) * (depth - 1));
    return {top, left, short(top + s), short(left + s)};
}

// One row height to the right of the layer's thumbnail, the same step OnDrawItem takes. It gives a
// rectangle even for a layer without a mask, so callers test the mask themselves.
Rect CFloThumbList::GetLayerMaskThumbnailRect(cruiser* object, const Rect& row) const {
    Rect r = GetLayerThumbnailRect(object, row);
    const short h = GetItemHeight();
    r.left = short(r.left + h);
    r.right = short(r.right + h);
    return r;
}

// Searches all indices for the displayable one shown at this row, skipping private layers. A row
// past the last object gives -1.
short CFloThumbList::GetFloatingPictureIndex(short row) const {
    for (short i = 0; i < GetLastIndex(); ++i)
        if (IsItemDisplayable(i) && layer_palette_position_by_index(doc(), i) == row) return i;
    return -1;
}

// The canvas has no name of its own here and takes a label from the string resources. An empty
// name gives false, so no empty tip appears.
bool CFloThumbList::ToolTipText(const Rect& list, Point where, unsigned char* text) const {
    if (!text) return false;
    const short row = GetItemAtPoint(list, where);
    if (row < 0) return false;
    const short index = GetFloatingPictureIndex(row);
    if (index < 0) return false;
    cruiser* c = get_indexed_floating_picture(index);
    unsigned char label[256] = {0};
    if (!c || c == doc())
        canvas_label(label);
    else
        name_label(c, label);
    if (label[0] == 0) return false;
    text[0] = UInt8(UTF8BoundaryAtOrBelow(label + 1, label[0], std::min<size_t>(label[0], kTooltipLength)));
    std::memcpy(text + 1, label + 1, text[0]);
    return true;
}

// Leaves text as an empty Pascal string when there is no tip, so the caller never reads old
// contents.
bool CFloThumbList::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (text && !ToolTipText(area, where, text)) text[0] = 0;
    return text && text[0] != 0;
}

namespace {
// The rectangle a press takes for a row (inner: the list less its frame's last pixel), the
// eye box at its left.
Rect press_row_rect(const Rect& inner, short row, short first, short height) {
    // With first row 3 and height 38, row 5 spans 76 to 114 below the top of the list.
    return Rect{short(inner.top + (row - first) * height), inner.left, short(inner.top + (row - first + 1) * height),
                inner.right};
}
}  // namespace

// Uses the same row rectangle and the same GetTransparencyMode as OnHit, so the cursor shows the
// mode a press would take: modes 0 to 3 give cursors 407 to 410. Elsewhere -1 means no cursor of
// its own.
short CFloThumbList::GetCursor(const Rect& area, const EventRecord* event) {
    constexpr short kTransparencyCursors = 407;
    if (!event) return -1;
    const Rect inner{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    const short row = GetItemAtPoint(area, event->where);
    if (row < 0 || !object_at_row(row)) return -1;
    // The row as a press takes it.
    const Rect r = press_row_rect(inner, row, GetStartIndex(), GetItemHeight());
    const short mode = GetTransparencyMode(event->modifiers, event->where, r);
    return mode >= 0 && mode <= 3 ? short(kTransparencyCursors + mode) : short(-1);
}

// Just right of the list and centred on the row's height; the max keeps the tip at the row's top
// when a line of it is taller than the row.
bool CFloThumbList::ToolTipPlace(const Rect& list, Point where, Point* at) const {
    const short row = GetItemAtPoint(list, where);
    if (!at || row < 0) return false;
    const Rect r = row_rect(row, list);
    *at = Point{short(r.top + std::max(0, (r.bottom - r.top - kToolTipLineHeight) / 2)), short(list.right + 2)};
    return true;
}

bool CFloThumbList::IsDoubleClick(Point where, short row) { return clicks_.IsDoubleClick(where, row); }

namespace {

constexpr unsigned short kCommandKey = 0x100, kShiftKey = 0x200, kOptionKey = 0x800, kControlKey = 0x1000;
constexpr short kEyeBoxWidth = 19;
constexpr short kTransformToolId = 3;
constexpr short kLayerAdjusterToolId = 2;
constexpr short kMaskListCategory = 222;
enum : short {
    kPickUpUnderlyingColor = 274,
    kPreserveTransparency = 279,
    kFloaterCompositeDepth = 185,
    kFloaterCompositeMethod = 186,
    kFloaterOpacity = 195,
};

// The right and bottom edges are outside, so a point on the border of two adjoining rectangles
// belongs to one of them only.
bool in_rect(Point p, const Rect& r) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

// An image layer with members counts as a container, as does a group even when empty. The canvas
// does not, although it holds every layer: hiding it must not hide them all.
bool is_container(cruiser* c) {
    if (!c || c->is_document) return false;
    auto* g = dynamic_cast<cruiser_group*>(c);
    return c->kind == kCruiserGroup || (g && g->HasChildren());
}

// The mouse, local to the list's window, until the button is let go; visit sees each place,
// the last one the release. A press already over (a click handed in without the button's
// events) is seen at where it was made.
template <typename Visit>
void track_mouse(WindowRef window, Point press, Visit visit) {
    if (!StillDown() && !EventAvail(mUpMask, nullptr)) {
        visit(press);
        return;
    }
    // GetMouse answers in the coordinates of the current port, so the list's window is made
    // current for the loop and the caller's port is put back after it.
    GrafPtr saved = CurrentPort();
    if (window) SetPortWindowPort(window);
    Point p{};
    do {
        GetMouse(&p);
        visit(p);
    } while (WaitMouseUp());
    SetPort(saved);
}

// The hidden switch of every row of a document, kept by an eye click's undo step and exchanged
// with the rows' own by its undo and its redo.
struct Visibility {
    std::vector<std::pair<cruiser*, bool>> rows;
};
// The walk over the layers takes a plain function, and a lambda with captures would not convert to
// one. This pointer hands it the vector, and it is set only while save_visibility_for_undo walks.
std::vector<std::pair<cruiser*, bool>>* g_collecting = nullptr;

void set_hidden_flag(cruiser* c, bool hidden) {
    if (hidden) c->flags |= kCruiserHidden;
    else c->flags &= ~UInt32(kCruiserHidden);
}

const undo_state_ops kVisibilityOps{
    [](canvas* d, void* state) {
        // Each row trades its kept state for its present one, so one function serves undo and redo
        // alike. A row kept as shown and now hidden is shown again and kept as hidden; the next
        // call turns that round. Rows already in the kept state are left alone.
        for (auto& [c, hidden] : static_cast<Visibility*>(state)->rows) {
            const bool now = c->IsHidden();
            if (now == hidden) continue;
            set_hidden_flag(c, hidden);
            // The Layers panel's badge follows, as the list's row does.
            Layers::getInstance()->SetVisible(*c, !hidden);
            hidden = now;
        }
        d->Invalidate();
        update_void_dispatcher(kFloaterList, false);
    },
    [](void* state) { delete static_cast<Visibility*>(state); },
};

// Opens the undo step of an eye click with the rows' visibility as it is now; false when the
// document keeps no undo.
bool save_visibility_for_undo(canvas* d) {
    if (!init_operations_undo(kListAttributesToken, d)) return false;
    auto* kept = new (std::nothrow) Visibility;
    // Still true, because the undo step is open by now and the caller must close it with
    // done_with_undo; the step then merely lacks the visibility.
    if (!kept) return true;
    // The canvas is kept too, since its eye can be clicked like any layer's.
    kept->rows.emplace_back(d, d->IsHidden());
    g_collecting = &kept->rows;
    for_all_floaters_including_group(
        d, [](cruiser* c) { g_collecting->emplace_back(c, c->IsHidden()); });
    g_collecting = nullptr;
    add_undo_document_state(d, kept, &kVisibilityOps);
    return true;
}

// A layer's area drawn again, with the lens layers above it (the layer among them when it
// changed itself) told what changed under them.
void inval_layer_back(canvas* d, cruiser* c, bool changed) {
    // The service is optional; without it only the layer's own rectangle is invalidated.
    Rect r = cruiser_inval_rect(c);
    if (document_services().inval_back)
        document_services().inval_back(d, c, &r, true, changed);
    else
        d->Invalidate(r);
}

// What shows a layer's change on screen: an image layer holding it, which is drawn as one
// with its members, else the layer itself.
cruiser* shown_whole(canvas* d, cruiser* c) {
    cruiser_group* around = find_tightest_enclosing_group(d, c);
    if (around && around != d && around->kind == kCruiserPicture) return around;
    return c;
}

// A container's members take its new state.
void set_hidden_deep(cruiser* c, bool hidden) {
    set_hidden_flag(c, hidden);
    if (is_container(c))
        for_all_floaters_including_group(static_cast<cruiser_group*>(c), hidden ? set_invisible_proc : set_visible_proc);
}

}  // namespace

// Command alone gives 0, with shift 1, with option 2, with both 3. Without command, or over the
// eye box, it is -1, so a command press on the eye still works the eye.
short GetTransparencyMode(unsigned short modifiers, Point where, const Rect& row) {
    const Rect area{row.top, short(row.left + kEyeBoxWidth), row.bottom, row.right};
    if (!in_rect(where, area) || !(modifiers & kCommandKey)) return -1;
    const bool shift = (modifiers & kShiftKey) != 0, option = (modifiers & kOptionKey) != 0;
    return shift && option ? 3 : option ? 2 : shift ? 1 : 0;
}

// Null for rows scrolled off the top and for rows beyond the last object, which lets a drag run
// over empty rows without a check of its own.
cruiser* CFloThumbList::object_at_row(short row) const {
    if (row < GetStartIndex() || row >= GetLastIndex()) return nullptr;
    const short index = GetFloatingPictureIndex(row);
    return index < 0 ? nullptr : get_indexed_floating_picture(index);
}

// Handles a press in stages. A context menu or a transparency selection ends it at once. Otherwise
// the eye, the lock, a group's disclosure or a thumbnail of an already selected layer is served
// first, then the selection changes, possibly followed by options or a drag. Last, the current
// layer is set, scripts are told and the palettes are brought up to date. redraw_all gathers along
// the way whether a mask shown on the canvas makes a full redraw necessary.
void CFloThumbList::OnHit(WindowRef window, const Rect& area, Point where, long,
                          unsigned short modifiers) {
    canvas* d = doc();
    const Rect inner{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    if (!d || !in_rect(where, inner)) return;
    const short h = GetItemHeight();
    const short row = short((where.v - inner.top) / h + GetStartIndex());
    cruiser* c = object_at_row(row);
    const bool shift = (modifiers & kShiftKey) != 0;
    // The current tool is asked once, before the selection or the current layer changes.
    CToolSelector::StateManager guard;
    const bool transform_tool = CToolSelector::CurrentTool() == kTransformToolId;
    const Rect r = press_row_rect(inner, row, GetStartIndex(), h);
    bool eye_hit = false, lock_hit = false, disclosure_hit = false, redraw_all = false;
    if (c) {
        // Only these four keys are compared, so another modifier bit, such as caps lock, does not
        // stop control alone from opening the menu.
        const unsigned short keys = modifiers & (kCommandKey | kShiftKey | kOptionKey | kControlKey);
        const Rect mask_thumb = GetLayerMaskThumbnailRect(c, r);
        if (keys == kControlKey) {
            // The layer-mask menu over a selected layer's mask thumbnail, else the layer's.
            const bool on_mask = c->mask && c->selected && in_rect(where, mask_thumb);
            call_operation("layer_list_context_menu", c, window, where, short(on_mask ? 3 : 0));
            return;
        }
        const Rect eye{r.top, r.left, r.bottom, short(r.left + kEyeBoxWidth)};
        const short mode = GetTransparencyMode(modifiers, where, r);
        // A transparency press returns here and so leaves the list's own selection of layers as it
        // was.
        if (mode >= 0 && guard.AcceptStateChange()) {
            select_layer_or_group_transparency(d, c, mode);
            call_operation("menu_update");
            return;
        }
        // The corner reacts whether or not a lock is drawn in it, which is how an unlocked layer
        // gets locked. The canvas is excluded: its row shows a lock at all times and it cannot be
        // toggled.
        const Rect lock{short(r.bottom - 16), short(r.right - 16), short(r.bottom - 2), short(r.right - 2)};
        if (in_rect(where, eye)) {
            // Every row of the dragged range that matches the pressed row's state flips to the other.
            eye_hit = true;
            // The pressed row sets the direction for the whole drag. If rows 2 to 5 are shown,
            // hidden, shown, shown and the drag starts on row 2, then rows 2, 4 and 5 are hidden
            // and row 3 stays as it is.
            const bool was_hidden = c->IsHidden();
            Point last = where;
            track_mouse(window, where, [&](Point p) { last = p; });
            // A release above or below the list counts as one on its nearest edge.
            const short v = std::clamp<short>(last.v, inner.top, short(inner.bottom - 1));
            const short end = short((v - inner.top) / h + GetStartIndex());
            std::vector<cruiser*> flipped;
            for (short k = std::min(row, end); k <= std::max(row, end); ++k)
                if (cruiser* o = object_at_row(k); o && o->IsHidden() == was_hidden)
                    flipped.push_back(o);
            // The rows the drag flipped are one undo step.
            const bool undoable = !flipped.empty() && save_visibility_for_undo(d);
            for (cruiser* o : flipped) {
                set_hidden_deep(o, !was_hidden);
                // The canvas covers the whole page, so all of it is drawn again; a layer needs
                // only its own area, or that of the image layer it is drawn with.
                if (o->is_document) d->Invalidate(Rect{0, 0, d->height, d->width});
                else inval_layer_back(d, shown_whole(d, o), true);
            }
            if (undoable) done_with_undo();
            d->changed = true;
        } else if (!c->is_document && in_rect(where, lock)) {
            lock_hit = true;
            // This is the new state, not the old one; a container passes it on to its members.
            const bool locked = (c->flags & kCruiserLocked) == 0;
            if (locked) c->flags |= kCruiserLocked;
            else c->flags &= ~UInt32(kCruiserLocked);
            if (is_container(c))
                for_all_floaters_including_group(static_cast<cruiser_group*>(c), locked ? set_lock_proc : set_unlock_proc);
        } else if (c->kind == kCruiserGroup && in_rect(where, GetLayerThumbnailRect(c, r))) {
            // A group has no thumbnail, so the square in that place opens and closes it.
            disclosure_hit = true;
            c->group_open = c->group_open ? 0 : 1;
            if (!c->group_open) compute_group_rect(c);
        } else if (c->selected && !c->is_document) {
            // The mask thumbnail paints into the layer mask, the layer thumbnail into the layer.
            mask_entry* chosen = nullptr;
            const bool mask_selected = layer_mask::IsLayerMaskSelected(c, d);
            if (!mask_selected && c->mask && in_rect(where, mask_thumb)) chosen = get_floater_layer_mask(d);
            else if (mask_selected && in_rect(where, GetLayerThumbnailRect(c, r)) && d->mask_list.next &&
                     !emptyqueue(&d->mask_list))
                chosen = reinterpret_cast<mask_entry*>(d->mask_list.next);
            if (chosen) {
                select_mask(d, chosen);
                if (chosen->kind == kMaskLayerMask) {
                    // Read before the next line turns the mask's display off: the canvas needs a
                    // full redraw only if the mask was showing.
                    redraw_all = mask_is_visible(chosen);
                    set_mask_visibility(d, chosen, false);
                }
                rec_select_mask(d, chosen);
                update_void_dispatcher(kMaskListCategory, false);
            }
        }
    }
    const bool box_hit = eye_hit || lock_hit || disclosure_hit;
    short count = 0;
    cruiser* first = nullptr;
    // Asks for the selection as it was before this press changes it; the tests below compare the
    // pressed layer with that.
    const bool any = floating_picture_selection(nullptr, &count, &first);
    // The shown mask belongs to the layer that may now lose its place as the current one, so the
    // whole canvas may look different afterwards.
    if (first && first->mask && first->mask_shown) redraw_all = true;
    if (!c) {
        // Below the rows: a plain click lets go of every layer.
        if (any && !shift) {
            deselect_all_floating_selections(d);
            set_floating_picture(d, nullptr);
            rec_deselect(false);
        }
        IsDoubleClick(where, row);
        mask_list_reset();
        flo_reset(false);
        call_operation("menu_update");
        update_void_dispatcher(kFloaterList, false);
        return;
    }
    // With the transform tool shift does not add to the selection, and the press acts like a plain
    // one.
    if (!shift || transform_tool) {
        // Skipped when the pressed layer is already the only one selected. With two selected,
        // pressing either leaves just that one.
        if (!box_hit && (count == 0 || count > 1 || first != c) && guard.AcceptStateChange()) {
            // Keeps the palette from being reloaded for the moment in which nothing is selected;
            // the flo_reset at the end of the press does it once for the final selection.
            dont_flo_reset = true;
            deselect_all_floating_selections(d);
            dont_flo_reset = false;
            c->selected = 1;
            select_all_control_points_in(c);
            if (!any && d->selected) d->selected = 0;
        }
        const bool twice = IsDoubleClick(where, row);
        if (!box_hit && !c->is_document) {
            if (twice) open_options(c);
            else if (!(c->kind == kCruiserGroup && c->group_open) && !transform_tool)
                drag_to_new_place(window, inner, where, row, c);
        }
    } else if (!c->is_document) {
        IsDoubleClick(where, row);
        c->selected = c->selected ? 0 : 1;
        d->Invalidate(cruiser_inval_rect(c));
        if (!c->selected) deselect_all_control_points_in(c);
        else for_all_selected_shapes(select_all_control_points_in);
    }
    // An eye click changes visibility only; the current layer stays what it was.
    if (!eye_hit) {
        first = nullptr;
        // Asked again, as the steps above may have changed which layer is the first selected.
        if (!floating_picture_selection(nullptr, nullptr, &first) || !first) {
            if (redraw_all) d->Invalidate();
            // Nothing selected: the controls that act on a layer have nothing to act on.
            for (short category : {kPreserveTransparency, kPickUpUnderlyingColor, kFloaterCompositeDepth,
                                   kFloaterCompositeMethod, kFloaterOpacity})
                enable_disable_objects_in_updt_cat(false, category, true);
            set_floating_picture(d, nullptr);
            // A script names the chosen layers by their places, so it picks the same ones.
            rec_item_selection_path(true);
        } else {
            take_layer_masking(d, first);
            if (!first->is_document && guard.AcceptStateChange()) {
                set_floating_picture(d, first);
                rec_item_selection_path(false);
                show_adjuster_layer_page();
                // A text layer chosen here is edited as its text, not its shadow.
                if (first->kind == kCruiserText && first->selected) {
                    set_text_settings_for(0);
                    if (CToolSelector::CurrentTool() == kLayerAdjusterToolId)
                        display_marquee_changeproc(0, display_item_marquee);
                }
                if (redraw_all) d->Invalidate();
            }
        }
        // The current layer is drawn again with its marks.
        if (cruiser* current = d->floating_picture; current && !current->is_document)
            inval_layer_back(d, current, false);
    }
    // Recorded after the change, so the script receives the new open and visible states.
    if (box_hit) {
        handle_rec_floater_list_attributes(nullptr, create_specific_selection_path(c), c->group_open != 0,
                                           !c->IsHidden());
        // Opening or closing a group changes which rows the list has, so the list is set up anew.
        if (disclosure_hit) init_flo_list();
        // A plain layer's lock is drawn again where it lies (an eye click drew its rows above).
        else if (lock_hit && !is_container(c)) inval_layer_back(d, c, false);
    }
    // The order matters: flo_reset loads the palette from the active layer, which is settled only
    // now.
    mask_list_reset();
    flo_reset(false);
    redo_flo_list();
    call_operation("menu_update");
    update_void_dispatcher(kFloaterList, false);
}

// A double click on a text layer opens nothing; the default covers kinds without a dialog of their
// own, groups among them.
void CFloThumbList::open_options(cruiser* c) {
    switch (c->kind) {
        case kCruiserPlugin: call_operation("pf_options", c); break;
        case kCruiserShape: call_operation("shape_name_dialog", false); break;
        case kCruiserText: break;
        case kCruiserLiquidInk: do_liquid_ink_layer_options(c); break;
        case kCruiserWatercolor: do_water_color_layer_options(c); break;
        default: do_floater_options(c); break;
    }
}

// Moves the layer in the document's queue while the mouse is still down, so the list shows each
// place as the drag passes it. The queue runs from the bottom of the stack upwards and
// link.previous is the lower neighbour, whereas rows count from the top. The starting neighbour is
// remembered for the undo step, for noticing a return to the start and for the script record.
void CFloThumbList::drag_to_new_place(WindowRef window, const Rect& inner, Point start, short row,
                                      cruiser* c) {
    canvas* d = doc();
    const short h = GetItemHeight();
    // At least one row, so that the upper bound of the clamp further down is never below its lower
    // bound.
    const short visible = std::max<short>(1, short((inner.bottom - inner.top + 1) / h));
    cruiser* const start_below = cruiser::FromLink(c->link.previous);
    queue* const start_list = c->link.previous;
    short current = row;
    bool opened = false;
    undo_stack_entry* step = nullptr;
    track_mouse(window, start, [&](Point p) {
        // Until the mouse leaves the place of the press nothing moves, so a simple click is not
        // taken for a drag.
        if (p.v == start.v && p.h == start.h && current == row) return;
        // Each visit with the mouse above or below the list scrolls by one row, and the target is
        // then worked out from the new position.
        if (p.v < inner.top && d->first_visible_row > 0) --d->first_visible_row;
        else if (p.v >= inner.bottom && d->first_visible_row + visible < GetDisplayableItemCount())
            ++d->first_visible_row;
        // The canvas has the last row and nothing goes beneath it. With four layers and the canvas
        // there are five rows, 0 to 4, and the lowest a layer can go is 5 - 2 = 3.
        const short last_layer_row = short(GetDisplayableItemCount() - 2);
        short target = short((std::clamp<short>(p.v, inner.top, short(inner.bottom - 1)) - inner.top) / h +
                             GetStartIndex());
        target = std::clamp<short>(target, GetStartIndex(), short(GetStartIndex() + visible - 1));
        if (target >= last_layer_row) target = last_layer_row;
        if (target == current || target < 0) return;
        // Above the anchor: the row's object going up, the one below the target going down,
        // the bottom of the stack at the last layer row.
        queue* anchor = nullptr;
        if (target == last_layer_row) {
            anchor = &d->children;
        } else {
            // The layer is inserted just above the anchor. Going up from row 3 to 1, the anchor is
            // the object at row 1, which slides down. Going down from 1 to 3, it is the object at
            // row 4, because the rows between move up by one when the layer leaves its place.
            cruiser* o = object_at_row(target < current ? target : short(target + 1));
            if (!o || o == c) return;
            cruiser* outer = outermost_enclosing_group(o);
            // A place inside an image layer's members is refused; only ordinary groups take a
            // dragged layer.
            if (outer && outer->kind != kCruiserGroup) return;
            anchor = &o->link;
        }
        if (anchor == &c->link) return;
        // The undo step is opened at the first real move and keeps the place from before the drag,
        // so later moves of the same drag add no steps. If no step could be opened, step stays
        // null and the drag goes on without undo.
        if (!opened) {
            opened = true;
            if (init_other_undo(d, kUndoLayerMoved, kFloaterDragLabel, false)) {
                step = newest_entry(&d->undo_queue);
                step->saved_layer = c;
                step->saved_neighbour = start_below;
            }
        }
        // The old group has to be asked for before the layer is unlinked and the new one after it
        // is linked in. Both may have changed their extent, so both rectangles are computed again.
        cruiser* old_outer = outermost_enclosing_group(c);
        remqueue(&c->link);
        insqueue(anchor, &c->link);
        cruiser* new_outer = outermost_enclosing_group(c);
        if (old_outer && old_outer->kind == kCruiserGroup) compute_group_rect(old_outer);
        if (new_outer && new_outer != old_outer && new_outer->kind == kCruiserGroup) compute_group_rect(new_outer);
        d->changed = true;
        d->Invalidate(cruiser_inval_rect(c));
        // From here on the layer lies at this row, and the next comparison of up and down starts
        // from it.
        current = target;
        update_void_dispatcher(kFloaterList, false);
    });
    if (!opened) return;
    if (c->link.previous == start_list) {
        // Back where it began: no step, nothing recorded.
        if (step) {
            // Taken out of the undo queue before it is disposed of, so that the queue keeps no
            // link to a freed entry.
            remqueue(&step->link);
            dispose_undo_stack_entry(step);
        }
        return;
    }
    // The script sees one move, from the starting place to the new lower neighbour.
    cruiser* below = cruiser::FromLink(c->link.previous);
    // A selection path names a layer by its place. The layer is therefore put back where it
    // started just long enough to build its path, then returned to its new place before the
    // neighbour's path is built.
    queue* now = c->link.previous;
    remqueue(&c->link);
    insqueue(start_list, &c->link);
    const std::string item = create_specific_selection_path(c);
    remqueue(&c->link);
    insqueue(now, &c->link);
    // At the very bottom of the document there is no lower neighbour to name, and the item's own
    // path stands for the target.
    const std::string target = below && now != &d->children ? create_specific_selection_path(below) : item;
    handle_rec_floater_move(nullptr, item, target);
    d->Invalidate(cruiser_inval_rect(c));
}

// Called at each drawing, it does something only when the height has changed. It then scrolls back
// if rows would be left empty at the end: 10 rows with 6 fitting and row 6 on top leave only 4 to
// show, so the top row becomes 4.
void CFloThumbList::OnResizeHeight(short height) {
    if (height == gnFloListHeight) return;
    gnFloListHeight = height;
    canvas* d = doc();
    if (!d) return;
    const short visible = short(height / GetItemHeight());
    const short shown = GetDisplayableItemCount();
    if (shown - d->first_visible_row < visible) d->first_visible_row = short(std::max(0, shown - visible));
}

// Stays one pixel inside the list at both sides, and the topmost row also starts one pixel lower,
// leaving the frame untouched.
Rect CFloThumbList::row_rect(short display_row, const Rect& list) const {
    const short h = GetItemHeight();
    const short k = short(display_row - GetStartIndex());
    Rect r{short(list.top + k * h), short(list.left + 1), short(list.top + (k + 1) * h),
           short(list.right - 1)};
    if (k == 0) r.top = short(r.top + 1);
    return r;
}

// A square of 14 pixels in the row's upper right corner; the lower right corner is kept for the
// lock.
Rect CFloThumbList::kind_picture_rect(const Rect& row) {
    return Rect{short(row.top + 3), short(row.right - 16), short(row.top + 17),
                short(row.right - 2)};
}

// Stores the height first, since that can change the row drawing starts from. A partly visible row
// at the bottom counts as a row. Private layers are passed over without using up a row, so index
// and drawn can drift apart.
void CFloThumbList::OnDraw(WindowRef window, const Rect& area) {
    OnResizeHeight(short(area.bottom - area.top));
    const short h = GetItemHeight();
    short rows = short((area.bottom - area.top) / h);
    if ((area.bottom - area.top) % h) ++rows;
    const Rect list{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    short drawn = 0;
    if (doc()) {
        for (short index = GetStartIndex(); drawn < rows && index < GetLastIndex(); ++index) {
            if (!thumbnails_only_ || IsItemThumbDirty(index)) OnDrawItem(index, list, window);
            if (IsItemDisplayable(index)) ++drawn;
        }
    }
    if (thumbnails_only_) return;
    for (short k = drawn; k < rows; ++k) {
        const Rect empty{short(list.top + k * h), list.left, short(list.top + (k + 1) * h), list.right};
        PaintRect(nullptr, empty, 0xFFFFFF, false);
    }
    // Draws the closing line under the last entry, only when the end of the list is in view and
    // there is space below it.
    if (doc() && drawn < rows && drawn >= GetDisplayableItemCount() - GetStartIndex())
        line(list.left, short(list.top + drawn * h), short(list.right - 1), short(list.top + drawn * h), kRowLine);
}

// The flag holds for this one drawing: clean thumbnails are skipped, and for dirty ones OnDrawItem
// leaves the background, the eye, the icons and the name alone.
void CFloThumbList::OnRefresh(WindowRef window, const Rect& area) {
    thumbnails_only_ = true;
    OnDraw(window, area);
    thumbnails_only_ = false;
}

void CFloThumbList::OnDrawItem(short index, const Rect& list, WindowRef window) {
    canvas* d = doc();
    cruiser* c = d ? get_indexed_floating_picture(index) : nullptr;
    if (!c || is_private(c)) return;
    const short display = layer_palette_position_by_index(d, index);
    const Rect row = row_rect(display, list);
    const bool is_canvas = c == d;
    const bool selected = !is_canvas && c->selected;
    if (!is_canvas) {
        // Counts the enclosing groups afresh: a layer at the top level gets 1, one inside a group
        // gets 2. This must happen before any thumbnail rectangle is asked for, because those are
        // placed by nest_level.
        short depth = 0;
        for (cruiser* g = containing_group_of(c); g; g = containing_group_of(g)) ++depth;
        c->nest_level = short(depth + 1);
    }
    const short s = GetFloaterThumbnailSize(), h = GetItemHeight();
    const bool locked = is_canvas || (c->flags & kCruiserLocked);
    const short lock_width = locked ? 17 : 0;
    const Rect lock{short(row.bottom - 16), short(row.right - 17), short(row.bottom - 2), short(row.right - 3)};
    if (!thumbnails_only_) {
        PaintRect(nullptr, row, selected ? GetHighlightColor() : 0xFFFFFF, false);
        const Rect eye{short(row.top + 1), row.left, row.bottom, short(row.left + 19)};
        draw_box(eye, selected, false, true);
        const short middle = short(eye.top + (eye.bottom - eye.top) / 2);
        draw_picture(c->IsHidden() ? kEyeHiddenPicture : kEyeShownPicture,
                     Rect{short(middle - 6), short(eye.left + 2), short(middle + 8), short(eye.left + 17)}, window);
        // The topmost row has no dividing line, as the frame already lies there.
        if (display != GetStartIndex()) line(row.left, row.top, short(row.right - 1), row.top, kRowLine);
        if (locked) draw_picture(kLockPicture, lock, window);
    }
    if (is_canvas) {
        const Rect t = GetLayerThumbnailRect(c, row);
        if (s > 20 && d->thumbnails) draw_pixmap(d->thumbnails->Get(static_cast<cruiser*>(d), s), s, Point{t.top, t.left});
        if (thumbnails_only_) return;
        unsigned char label[256] = {0};
        canvas_label(label);
        DrawQDText(label, Rect{row.top, short(t.right + 6), row.bottom, short(row.right - lock_width)},
                   kLabelThemeFont, 0, false);
        return;
    }
    unsigned char name[256] = {0};
    name_label(c, name);
    // A group shows its open or closed picture in the thumbnail's place, which is the square OnHit
    // tests for the disclosure.
    if (c->kind == kCruiserGroup) {
        if (thumbnails_only_) return;
        const Rect t = GetLayerThumbnailRect(c, row);
        draw_type_picture(c, square_in(t, 14), window);
        draw_box(Rect{short(t.top - 1), short(t.left - 1), short(t.bottom + 1), short(t.right + 1)}, selected, false, false);
        DrawQDText(name, Rect{row.top, short(t.right + 2), row.bottom, short(row.right - lock_width)},
                   kLabelThemeFont, 0, false);
        return;
    }
    // The left edge of the next thing to draw; each thumbnail or icon moves it on by one row
    // height until the name takes the rest.
    short x = short(row.left + 22 + (s + 8) * (std::max<short>(c->nest_level, 1) - 1));
    // Of the layer and its mask, the one painting goes to has the inset box.
    layer_mask* mask = c->mask;
    const bool mask_chosen = mask && layer_mask::IsLayerMaskSelected(c, d);
    if (h > 20 && d->thumbnails) {
        const Point at{short(row.top + 3), x};
        draw_pixmap(d->thumbnails->Get(c, s), s, at);
        // Without a mask there is nothing to choose between, so the layer's thumbnail gets no box.
        if (mask) draw_box(around(at, s), selected, !mask_chosen, false);
        x = short(x + h);
        if (mask) {
            const Point mask_at{short(row.top + 3), x};
            draw_pixmap(d->thumbnails->Get(mask, s), s, mask_at);
            if (!mask->enabled) draw_disabled_cross(Rect{mask_at.v, mask_at.h, short(mask_at.v + s), short(mask_at.h + s)});
            draw_box(around(mask_at, s), selected, mask_chosen, false);
            x = short(x + h);
        }
    }
    if (thumbnails_only_) return;
    // In rows this low 14-pixel kind pictures stand in for the thumbnails of the layer and its
    // mask, with the same inset box marking where painting goes.
    if (h <= 20) {
        auto box_at = [&](short left) { return Rect{short(row.top + 1), left, row.bottom, short(left + row.bottom - row.top - 1)}; };
        draw_type_picture(
            c, Rect{short(row.top + 3), short(x + 2), short(row.top + 17), short(x + 16)}, window, flow_picture_);
        if (mask) draw_box(box_at(x), selected, !mask_chosen, false);
        x = short(x + h);
        if (mask) {
            draw_picture(layer_type_picture(nullptr), Rect{short(row.top + 3), short(x + 2), short(row.top + 17), short(x + 16)},
                         window);
            if (!mask->enabled) draw_disabled_cross(box_at(x));
            draw_box(box_at(x), selected, mask_chosen, false);
            x = short(x + h);
        }
    } else {
        draw_type_picture(c, kind_picture_rect(row), window, flow_picture_);
    }
    // In a tall row the name stops short of the kind picture at the right edge; in a low one that
    // picture stands at the left, and only a lock takes space.
    DrawQDText(name, Rect{row.top, x, row.bottom, short(h <= 20 ? row.right - lock_width : row.right - 14)},
               kLabelThemeFont, 0, false);
}

// Redraws one row outside the normal drawing, so it sets up the port and clip itself. Rows
// scrolled out of view are ignored.
void CFloThumbList::OnWaterColorFlow(WindowRef window, const Rect& area, short picture, short row) {
    if (!doc()) return;
    const short first = GetStartIndex();
    if (row < first || row >= first + gnFloListHeight / GetItemHeight()) return;
    const short index = GetFloatingPictureIndex(row);
    if (index < 0) return;
    const Rect list{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    GrafPtr saved = CurrentPort();
    if (window) SetPortWindowPort(window);
    RgnHandle kept = NewRgn();
    GetClip(kept);
    Rect clip = row_rect(row, list);
    // Limited to the list as well as to the row, so that a row cut off at the bottom does not
    // paint over the frame.
    SectRect(&clip, &list, &clip);
    ClipRect(&clip);
    flow_picture_ = picture;
    OnDrawItem(index, list, window);
    // Put back to -1 so that ordinary drawing shows the still picture again.
    flow_picture_ = -1;
    SetClip(kept);
    DisposeRgn(kept);
    SetPort(saved);
}

namespace {

// The layers palette's list, when its page is the one shown in a visible window that is not
// folded to its collapsed size, redraws the flowing watercolour layer's row with the icon's
// new frame.
void show_water_color_flow(water_color_layer* wet, short icon, short) {
    canvas* d = doc();
    auto* object = dynamic_cast<quickdraw_rect_object*>(get_qdraw_rect_object(kFloaterList));
    auto* list = object ? dynamic_cast<CFloThumbList*>(object->buddy) : nullptr;
    palette* owner = object ? object->owner : nullptr;
    if (!d || !list || !owner || !owner->window || !IsWindowVisible(owner->window) ||
        owner->collapsed || object->state_number != owner->current_state_number)
        return;
    for (short i = 0; i < list->GetLastIndex(); ++i)
        if (get_indexed_floating_picture(i) == wet)
            return list->OnWaterColorFlow(owner->window, object->rect,
                                          icon, layer_palette_position_by_index(d, i));
}

// Whole rows only, from the height stored by OnResizeHeight. The row height here is the sum
// GetItemHeight uses, and the two have to stay equal.
short list_rows() { return short(gnFloListHeight / (GetFloaterThumbnailSize() + 6)); }

// One step of the bar: the value clamped to the bar's range, and on a change the list's first
// row and a redraw.
void flo_scroll(ControlRef bar, short delta) {
    const short before = GetControlValue(bar);
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    // A step of 0 is let through on purpose. After a drag of the indicator the bar already has its
    // new value, so only the comparison with first_visible_row below can show that something
    // changed.
    if (value == before && delta != 0) return;
    SetControlValue(bar, value);
    if (canvas* d = doc(); d && d->first_visible_row != value) {
        d->first_visible_row = value;
        update_void_dispatcher(kFloaterList, false);
    }
}

// The action procedure receives only the bar and the part, so the step reaches it through this
// variable, which track_thumb_list_scroll fills before tracking starts.
short g_scroll_step = 0;

void flo_scroll_action(ControlRef bar, ControlPartCode) { flo_scroll(bar, g_scroll_step); }

}  // namespace

bool CFloThumbList::OnWheel(long delta) {
    canvas* d = doc();
    if (!d || delta == 0) return false;
    // The furthest the list may scroll: 12 entries with 5 rows visible give 7, and a list that
    // fits gives 0.
    const int last = std::max(0, int(number_of_displayable_elements(d)) - int(list_rows()));
    // A positive delta moves towards the top: from row 3 a delta of 1 goes to row 2. At either end
    // the wheel still counts as handled.
    const short top = short(std::clamp<long>(d->first_visible_row - delta, 0, last));
    if (top == d->first_visible_row) return true;
    d->first_visible_row = top;
    update_void_dispatcher(kFloaterList, false);
    return true;
}

// Each output may be null. Negative values are raised to 0 before they become unsigned, since -1
// would otherwise turn into 65535.
void flo_scroll_values(unsigned long* minimum, unsigned long* total, unsigned long* offset,
                       unsigned long* visible) {
    canvas* d = doc();
    if (minimum) *minimum = 0;
    if (offset) *offset = d ? UInt16(std::max<short>(d->first_visible_row, 0)) : 0;
    if (total) *total = d ? UInt16(std::max<short>(number_of_displayable_elements(d), 0)) : 0;
    if (visible) *visible = UInt16(std::max<short>(list_rows(), 0));
}

// Returns false only when the press was on no active part of the bar. The step must be stored
// before TrackControl runs, because the action reads it while the button is down. The indicator is
// tracked without an action, and the list then jumps once, on release.
bool track_thumb_list_scroll(ControlRef bar, Point where, short rows, short* step, ControlActionUPP action,
                             void (*scroll)(ControlRef, short)) {
    const ControlPartCode part = bar ? TestControl(bar, where) : kControlNoPart;
    if (part == kControlNoPart || part == kControlInactivePart || part == kControlDisabledPart) return false;
    // A page is one row less than is visible, but at most half the bar's range and at least 2.
    // With 8 rows and a maximum of 10 it is 5; with a maximum of 3, half would be 1, so 2 is used
    // and the scroll function clamps the result.
    short page = short(rows - 1);
    if (page > GetControlMaximum(bar) / 2) page = short(GetControlMaximum(bar) / 2);
    if (page < 2) page = 2;
    switch (part) {
        case kControlUpButtonPart: *step = -1; break;
        case kControlDownButtonPart: *step = 1; break;
        case kControlPageUpPart: *step = short(-page); break;
        case kControlPageDownPart: *step = page; break;
        case kControlIndicatorPart:
            TrackControl(bar, where, nullptr);
            scroll(bar, 0);
            return true;
        default: return true;
    }
    TrackControl(bar, where, action);
    return true;
}

bool flo_scroll_track(ControlRef bar, Point where) {
    return track_thumb_list_scroll(bar, where, list_rows(), &g_scroll_step, flo_scroll_action, flo_scroll);
}

// Registers by name what the palette looks up: the factory for the list object and the two
// scroll-bar procedures. The factory gives null when memory runs out. The flow indicator is set
// here too, so a flowing watercolour layer can reach the list.
void install_layer_list_operations() {
    install_operation("CFloThumbList", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        return new (std::nothrow) CFloThumbList;
    });
    install_operation("flo_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                unsigned long* offset, unsigned long* visible) {
        flo_scroll_values(minimum, total, offset, visible);
    });
    // The press comes local to the palette's window, as its bar's control is.
    install_operation("flo_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event) flo_scroll_track(bar->control, event->where);
    });
    water_color_layer::flow_indicator = show_water_color_flow;
    install_layers_section_operations();
    install_source_image_section();
}
