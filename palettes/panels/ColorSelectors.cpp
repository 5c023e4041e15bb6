/*
 * Runs the drop-down colour selectors, which show one colour as a closed square and offer the
 * current colour set in a list. Drawing pulls the colour from its owner through RefreshColor; a
 * click counts the set's entries and opens the list. A choice goes through store_selected into the
 * selector, and then the subclass's OnSelectionChanged hands it to the owner: the main colour, a
 * text, a shape or a grid. The paint bucket's selector borrows the single main selector when its
 * source is the plain colour, and forwards to the gradient or weave selector otherwise.
 */
#include "palettes/panels/ColorSelectors.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/FillState.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/text/CText.h"
#include "editing/text/TextSettings.h"
#include "painting-aids/grids/GridDefinition.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ShapeAttributes.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Menus.h"
#include "window/document/SavePortHelper.h"

namespace {

constexpr short kColorSelectorSettingsId = 11;
constexpr MenuID kSelectorModesMenu = 3322;
constexpr UInt32 kFrameGrey = 0x999999;
// The palette update categories the selectors redraw once their colour is applied.
constexpr short kTextColorCategory = 380, kShapeFillCategory = 370, kShapeStrokeCategory = 369,
                kDefaultFillCategory = 374, kDefaultStrokeCategory = 373, kGridVerticalCategory = 384,
                kGridHorizontalCategory = 385;

std::unique_ptr<CMainColorSelector> g_main;

// The entry of that index, when it lies wholly inside the set's block with its name.
bool entry_inside(unsigned long index, set_color* out) {
    // A negative count is raised to 0 before the unsigned comparison, where it would otherwise
    // become a huge limit and let any index through.
    Handle h = current_color_set();
    if (!h || !*h || index >= static_cast<unsigned long>(std::max<SInt16>(colors_in_current_set(), 0))) return false;
    const long size = GetHandleSize(h);
    if (long(index + 1) * kColorSetRecordSize > size) return false;
    // The record is copied out because the handle's block can move, so callers never hold a
    // pointer into it. The copy may be filled even when the result is false, so use it on true
    // alone.
    std::memcpy(out, *h + index * kColorSetRecordSize, sizeof *out);
    return long(out->name) < size;
}

// Multiplying a byte by 257 spreads it over 16 bits: 0x99 becomes 0x9999. The foreground colour is
// put back to black, so later drawing in this port is not tinted.
void frame(const Rect& r, UInt32 colour) {
    const RGBColor c{UInt16((colour >> 16 & 0xFF) * 257), UInt16((colour >> 8 & 0xFF) * 257),
                     UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    FrameRect(&r);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

}  // namespace

// Sets the defaults first and reads the settings last, at the end of InitControl. The entry count
// stays 0 until ResetData runs, so a list drawn before that has just empty cells.
CBaseColorSelector::CBaseColorSelector(UInt32* colour) : CDropDownListControl(0), colour_(colour) {
    settings_id_ = kColorSelectorSettingsId;
    menu_ = GetMenu(kSelectorModesMenu);
    CBaseColorSelector::InitDefaults();
    CBaseColorSelector::InitControl();
    count_ = 0;
    open_ = false;
}

CBaseColorSelector::~CBaseColorSelector() {
    // The menu was obtained in the constructor and belongs to this object; it is null if it could
    // not be loaded.
    if (menu_) DisposeMenu(menu_);
}

// Mode 2 is the grid of bare squares and mode 1 the list with names. Both come out equally wide:
// 10 grid columns of 17 pixels make 170, the width of the one list column.
void CBaseColorSelector::InitDefaults() {
    mode_ = 2;
    grid_cell_width_ = 17, grid_cell_height_ = 17, list_cell_width_ = 170, list_cell_height_ = 21;
    grid_rows_ = 8, grid_columns_ = 10, list_rows_ = 6, list_columns_ = 1;
}

void CBaseColorSelector::InitControl() {
    mode_ = 2;
    layout(2, true);
    ReadSettings();
}

// A negative count becomes 0, as converting it to unsigned directly would give a huge one.
void CBaseColorSelector::ResetData() { count_ = static_cast<unsigned long>(std::max<SInt16>(colors_in_current_set(), 0)); }

void CBaseColorSelector::ShowWindow(const Rect& global) {
    // Counts again at each opening, since the colour set may have changed after the selector was
    // made.
    ResetData();
    open_ = true;
    ShowListWindow(global);
}

// Returns false and leaves the colour alone when the selected index has no entry in the set.
// Subclasses apply the colour to their owner just on true.
bool CBaseColorSelector::store_selected() {
    set_color e{};
    if (!entry_inside(GetSelectedIndex(), &e)) return false;
    SetColor(e.color);
    return true;
}

void CBaseColorSelector::OnSelectionChanged() { store_selected(); }

// This overload draws the colour the selector already holds; the one taking the window by value
// refreshes it from the owner first.
void CBaseColorSelector::OnDraw(const WindowRef& window, const Rect& rect) { draw_closed_color(window, rect); }

// Remembers the window and rectangle, then splits the control: a square as wide as the control is
// high shows the colour, and the rest is the button. A control 60 wide and 20 high gets a 20-pixel
// square and a 40-pixel button. Without a colour pointer the square is black.
void CBaseColorSelector::draw_closed_color(WindowRef window, const Rect& rect) {
    host_ = window;
    control_rect_ = rect;
    compact_ = false;
    const short side = short(rect.bottom - rect.top);
    const Rect square{rect.top, rect.left, rect.bottom, short(rect.left + side)};
    PaintRect(nullptr, square, colour_ ? *colour_ & 0xFFFFFF : 0, false);
    frame(square, kFrameGrey);
    draw_closed_button(Rect{rect.top, square.right, rect.bottom, rect.right});
}

void CBaseColorSelector::OnDraw(WindowRef window, const Rect& area) {
    RefreshColor();
    draw_closed_color(window, area);
}

// The point is ignored, so a click on the square opens the list just as one on the button does.
void CBaseColorSelector::OnHit(WindowRef window, const Rect& area, Point, long, unsigned short) {
    host_ = window;
    control_rect_ = area;
    ShowWindow(WindowRectToGlobal(window, area));
}

void CBaseColorSelector::OnListDraw(unsigned char selected, const Rect* cellRect, Point cell) {
    if (!cellRect) return;
    const short columns = short(std::max<short>(1, short(data_bounds_.right - data_bounds_.left)));
    // Cells are numbered along the rows: with 10 columns, column 3 of row 2 is entry 23.
    const unsigned long index = static_cast<unsigned long>(cell.h) + static_cast<unsigned long>(std::max<short>(0, cell.v)) * static_cast<unsigned long>(columns);
    set_color e{};
    // Cells after the last entry, such as the rest of a partly filled last row, are cleared. The
    // entry is also checked against the set as it is now, because count_ dates from the last
    // ResetData.
    if (index >= count_ || !entry_inside(index, &e)) {
        EraseRect(cellRect);
        return;
    }
    EraseRect(cellRect);
    Rect r = *cellRect;
    // One pixel more on the right and at the bottom makes neighbouring frames share a line instead
    // of drawing a double one.
    r.right = short(r.right + 1), r.bottom = short(r.bottom + 1);
    if (selected) PaintRect(nullptr, r, GetHighlightColor(), true);
    else PaintRect(nullptr, r, 0xFFFFFF, false);
    frame(r, kFrameGrey);
    const short side = short(r.bottom - r.top);
    Rect square{r.top, r.left, r.bottom, short(r.left + side)};
    InsetRect(&square, 2, 2);
    PaintRect(nullptr, square, e.color, false);
    if (mode_ == 1) {
        const std::string name = color_set_name(SInt16(index));
        // A Pascal string holds at most 255 characters after its length byte, so longer names are
        // cut.
        unsigned char p[256];
        p[0] = UInt8(std::min<size_t>(name.size(), 255));
        std::memcpy(p + 1, name.data(), p[0]);
        const Rect text{r.top, short(square.right + 3), r.bottom, r.right};
        DrawQDText(p, text, kLabelThemeFont, 0, UInt32(0));
    }
}

// Made on first use. The result is null when memory runs out, so callers must check it.
CMainColorSelector* CMainColorSelector::getInstance() {
    if (!g_main) g_main.reset(new (std::nothrow) CMainColorSelector);
    return g_main.get();
}

// Destroys the shared selector; pointers from getInstance are invalid afterwards, and the next
// call makes a new one.
void CMainColorSelector::finalize() { g_main.reset(); }

CMainColorSelector* GetMainColorSelector() { return CMainColorSelector::getInstance(); }

namespace {

// Both forms of the foreground colour are set before total_rgb_change announces it, so the two
// agree by then.
void make_main_color(UInt32 colour) {
    fore_rgb_color = colour & 0xFFFFFF;
    fore_hsv_color = rgb2hsv(fore_rgb_color);
    total_rgb_change(kPrimaryColor);
}

// Null when no text layer is active; the text selector then falls back to a default colour.
text_cruiser* active_text() {
    canvas* doc = nullptr;
    text_cruiser* layer = nullptr;
    return text_layer_active(doc, layer) ? layer : nullptr;
}

}  // namespace

void CMainColorSelector::OnSelectionChanged() {
    if (store_selected()) make_main_color(color());
}

void CMainColorSelector::RefreshColor() { SetColor(fore_rgb_color); }

// GetTextSettingsFor decides whether the selector stands for the text's shadow or its fill. With
// no text, the shadow shows as black and the fill as the foreground colour.
void CTextColorSelector::RefreshColor() {
    text_cruiser* layer = active_text();
    CText* text = layer ? layer->text : nullptr;
    if (GetTextSettingsFor()) SetColor(text ? text->GetShadowFill()->Get() : 0);
    else SetColor(text ? text->GetFill()->Get() : fore_rgb_color);
}

void CTextColorSelector::OnSelectionChanged() {
    if (!store_selected()) return;
    // A fill choice becomes the main colour rather than being set on the text here, while a shadow
    // choice goes to the shadow alone.
    if (GetTextSettingsFor()) text_shadow_color_change(color());
    else make_main_color(color());
    update_void_dispatcher(kTextColorCategory, false);
}

void CTextShadowColorSelector::RefreshColor() { SetColor(text_shadow_colour()); }

void CTextShadowColorSelector::OnSelectionChanged() {
    if (store_selected()) text_shadow_color_change(color());
}

// Without a getter the selector keeps the colour it last held.
void COwnerColorSelector::RefreshColor() {
    if (get_) SetColor(get_());
}

void COwnerColorSelector::OnSelectionChanged() {
    if (!store_selected()) return;
    // The owner takes the colour before the category is updated, since a redraw reads it back
    // through RefreshColor.
    if (set_) set_(color());
    update_void_dispatcher(category_, false);
}

// This and the following constructors bind one getter, one setter and the category to redraw; the
// shared owner class does the rest.
CShapeFillColorSelector::CShapeFillColorSelector()
    : COwnerColorSelector(GetCurrentShapeFillColor, set_pb_shape_fill_color, kShapeFillCategory) {}
CShapeStrokeColorSelector::CShapeStrokeColorSelector()
    : COwnerColorSelector(GetCurrentShapeStrokeColor, set_pb_shape_stroke_color, kShapeStrokeCategory) {}
CShapeDefaultFillColorSelector::CShapeDefaultFillColorSelector()
    : COwnerColorSelector(GetDefaultShapeFillColor, set_pb_shape_default_fill_color, kDefaultFillCategory) {}
CShapeDefaultStrokeColorSelector::CShapeDefaultStrokeColorSelector()
    : COwnerColorSelector(GetDefaultShapeStrokeColor, set_pb_shape_default_stroke_color, kDefaultStrokeCategory) {}
CGridVerticalColorSelector::CGridVerticalColorSelector()
    : COwnerColorSelector(get_vertical_grid_color, set_vertical_grid_color, kGridVerticalCategory) {}
CGridHorizontalColorSelector::CGridHorizontalColorSelector()
    : COwnerColorSelector(get_horizontal_grid_color, set_horizontal_grid_color, kGridHorizontalCategory) {}

void CGridColorSelector::OnSelectionChanged() {
    if (!store_selected()) return;
    update_void_dispatcher(category_, false);
    if (canvas::main_buffer) inval_floating_selection(canvas::main_buffer, nullptr);
}

// ---- the paint bucket's fill source

// What the bucket fills with besides the current colour: 1 a gradient, 3 a weave.
constexpr SInt16 kFillGradient = 1, kFillWeave = 3;

// Source 0 is the current colour and uses the main selector. Sources with no selector of their own
// get an empty white box.
void draw_fill_selector(quickdraw_rect_object* object, Rect* area) {
    if (!object || !object->owner || !object->owner->window) return;
    // A gradient or a weave source shows its own selector; the clone source has none.
    if (fill_with == kFillGradient || fill_with == kFillWeave) {
        call_operation(fill_with == kFillGradient ? "draw_grad_selector" : "draw_weave_selector", object, area);
        return;
    }
    if (fill_with != 0) {
        PaintRect(nullptr, object->rect, 0xFFFFFF, false);
        frame(object->rect, kFrameGrey);
        return;
    }
    CMainColorSelector* main = GetMainColorSelector();
    if (!main) return;
    // Called through the base pointer, as the selector's two OnDraw overloads differ just in
    // taking the window by value or by reference.
    CPalettedBuddy* buddy = main;
    buddy->OnDraw(object->owner->window, object->rect);
}

void fill_selector_hit(quickdraw_rect_object* object, EventRecord* event) {
    if (fill_with == kFillGradient || fill_with == kFillWeave) {
        call_operation(fill_with == kFillGradient ? "grad_selector_hit" : "weave_selector_hit", object, event);
        return;
    }
    // A source drawn as the empty box does not react to clicks.
    if (!object || !object->owner || fill_with != 0) return;
    CMainColorSelector* main = GetMainColorSelector();
    if (!main) return;
    CPalettedBuddy* buddy = main;
    // A call without an event is passed on with point 0, 0, time 0 and no modifiers.
    buddy->OnHit(object->owner->window, object->rect, event ? event->where : Point{0, 0},
                 event ? long(event->when) : 0, event ? event->modifiers : 0);
}

namespace {

// A selector for a palette rectangle: its settings read and its count filled at creation.
template <typename Selector>
CPalettedBuddy* make_selector(quickdraw_rect_object*) {
    // The caller receives the new object as a plain pointer, or null when memory runs out.
    // ResetData is needed here because the constructor leaves the count at 0.
    auto* s = new (std::nothrow) Selector;
    if (!s) return nullptr;
    s->ReadSettings();
    s->ResetData();
    return s;
}

}  // namespace

// The palette creates these selectors by class name, one for a rectangle. The shared main selector
// is not among them and is reached through the two fill selector procedures.
void install_color_selectors() {
    install_operation("CColorSelector", make_selector<CColorSelector>);
    install_operation("CTextColorSelector", make_selector<CTextColorSelector>);
    install_operation("CTextShadowColorSelector", make_selector<CTextShadowColorSelector>);
    install_operation("CShapeFillColorSelector", make_selector<CShapeFillColorSelector>);
    install_operation("CShapeStrokeColorSelector", make_selector<CShapeStrokeColorSelector>);
    install_operation("CShapeDefaultFillColorSelector", make_selector<CShapeDefaultFillColorSelector>);
    install_operation("CShapeDefaultStrokeColorSelector", make_selector<CShapeDefaultStrokeColorSelector>);
    install_operation("CGridVerticalColorSelector", make_selector<CGridVerticalColorSelector>);
    install_operation("CGridHorizontalColorSelector", make_selector<CGridHorizontalColorSelector>);
    install_operation("draw_fill_selector", draw_fill_selector);
    install_operation("fill_selector_hit", fill_selector_hit);
    install_operation("set_vertical_grid_color", +[](unsigned long c) { set_vertical_grid_color(UInt32(c)); });
    install_operation("set_horizontal_grid_color", +[](unsigned long c) { set_horizontal_grid_color(UInt32(c)); });
}
