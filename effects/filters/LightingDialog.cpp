// Apply Lighting's dialog: the sampled picture lit by the lights, drawn with each light's base
// and tip handles over it; presses add, move and aim lights, the sliders and swatches edit the
// current light, the ambient light and the exposure, and the style list loads, saves and opens
// lighting styles.
#include "effects/filters/LightingDialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/resample/PixelLoading.h"
#include "effects/filters/LightingLibrary.h"
#include "effects/filters/Lights.h"
#include "effects/frame/EffectFrame.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDText.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"

namespace {

// These are the dialog's item numbers, so they have to match its item list. The filter also
// reports kPreview and kList for presses it has dealt with itself; the main loop has no case for
// those two and simply goes round again.
enum : short {
    kOK = 1, kCancel = 2, kPreview = 3, kBrightness = 4, kDistance = 5, kElevation = 6, kSpread = 7,
    kLightSwatch = 8, kExposure = 9, kAmbient = 10, kAmbientSwatch = 11, kSave = 12, kList = 13,
    kStyleName = 14, kOpen = 15, kMover = 16
};
enum : short { kLightingDialog = 87, kGeneralMessages = 1, kNoMemory = 11 };
// String list 1: the colour picker's prompts for the ambient light and for a light.
enum : short { kAmbientColourPrompt = 383, kLightColourPrompt = 384 };
enum : short { kBrightnessLabel = 41, kDistanceLabel = 42, kElevationLabel = 43, kSpreadLabel = 44,
               kAmbientLabel = 45, kExposureLabel = 46 };
enum : int { kBusyCursor = 4, kArrowCursor = -1 };
// A tip lies 16 pixels from its base and its oval reaches 2 further, so a margin of 18 holds the
// handles of a light whose base is on the preview's edge.
constexpr short kMargin = 18;
constexpr short kCellWidth = 70, kCellHeight = 84;

// One run of the dialog. The slider rows hold pointers to the local_ fields, so a State must stay
// at its address from make_rows until close_dialog.
struct State {
    DialogRef dialog = nullptr;
    picture* target = nullptr;
    Rect rect{0, 0, 0, 0};  // the effect rectangle
    Rect preview{0, 0, 0, 0};  // the fitted preview, dialog coordinates
    short rows = 0, columns = 0;
    // Both hold rows x columns pixels, row after row without padding. source is filled once by
    // sample_picture; lit is rewritten from it by compute_subsamples after each change, and the
    // overlay copies it to the screen directly.
    std::vector<UInt32> source, lit;
    int cur = -1;  // the current light's place in lights
    // The slider values are fixed point with 16 fraction bits: 0.5 is 32768 and 2.0 is 0x20000.
    // Elevation and spread are in radians.
    SInt32 local_brightness = 0, local_distance = 0, local_elevation = 0, local_spread = 0;
    // The light's direction within the picture plane, kept apart from the elevation. At a steep
    // elevation vx and vy shrink towards 0 and could no longer tell which way the light points.
    float local_dx = 1, local_dy = 0;
    SInt32 local_ambient = 0, local_exposure = 0;
    // The ambient colour without its level, which local_ambient holds. Keeping them apart lets the
    // slider go down to 0 and up again without losing the colour.
    float norm_ambient[3] = {1, 1, 1};
    EffectSliderRow rows_[6];
    bool made = false;
    short first_cell = 0;  // the style list's first cell in view
    ControlRef bar = nullptr;  // the style list's scroll bar, under its cells
};
// Null while no dialog runs. It points at a local variable of collect_lighting, which puts the
// former value back on leaving.
State* g = nullptr;

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

Rect item_box(short item) { return effect_item_box(g->dialog, item); }

void set_user_item(short item, UserItemProcPtr proc, const Rect* box = nullptr) {
    effect_user_item(g->dialog, item, proc, box);
}

void inval(short item) {
    const Rect box = item_box(item);
    InvalWindowRect(GetDialogWindow(g->dialog), &box);
}

// The result points into lights, so ask again after a light is added or deleted or a style is
// loaded. Null means that no light is current.
lighting_record* current() { return g->cur >= 0 && g->cur < int(lights.size()) ? &lights[size_t(g->cur)] : nullptr; }

// --- The preview

// Preview row i of ph takes picture row top + (i (H - 1) + (ph - 1) / 2) / (ph - 1); a preview
// one sample across samples the first row or column.
int sample_index(int i, int n, int extent) {
    // Without this a single sample would divide by zero. Otherwise both ends are hit exactly: 5
    // samples over an extent of 100 take 0, 25, 50, 74 and 99.
    if (n <= 1) return 0;
    return (i * (extent - 1) + (n - 1) / 2) / (n - 1);
}

// A layer is sampled over the paper, so that what it leaves clear shows as the document does.
void sample_picture() {
    const short W = short(g->rect.right - g->rect.left), H = short(g->rect.bottom - g->rect.top);
    canvas* doc = canvas::main_buffer;
    // Null when the target is the document itself or no layer; its pixels are then read directly,
    // without the paper beneath.
    layer* floating = doc && g->target != static_cast<picture*>(doc) ? dynamic_cast<layer*>(g->target) : nullptr;
    std::vector<UInt32> row(size_t(std::max<short>(W, 1)));
    for (short i = 0; i < g->rows; ++i) {
        const short r = short(g->rect.top + sample_index(i, g->rows, H));
        // The whole row is read once and the columns are picked from it, so c counts from the
        // rectangle's left edge here, while load_pixel_with_paper needs that edge added.
        if (!floating) RIP_pb_get(g->target->pd, r, g->rect.left, W, row.data());
        for (short j = 0; j < g->columns; ++j) {
            const short c = short(sample_index(j, g->columns, W));
            g->source[size_t(i) * size_t(g->columns) + size_t(j)] =
                floating ? load_pixel_with_paper(doc, floating, short(g->rect.left + c), r) : row[size_t(c)];
        }
    }
}

// Works on a copy because update_rectangle_dependents writes the base position for the rectangle
// it is given, and the preview's must not end up in the real light. Adding a half before floor
// rounds to the nearest pixel, for negative positions too.
Point base_point(const lighting_record& l) {
    lighting_record c = l;
    update_rectangle_dependents(c, g->preview);
    return Point{short(std::floor(c.base_v + 0.5f)), short(std::floor(c.base_h + 0.5f))};
}

// The tip shows direction only: dividing by the length in the plane keeps it 16 pixels from the
// base at any elevation. With vx 0.3 and vy 0.4 the length is 0.5 and the offsets are 9.6 and
// 12.8. A light pointing straight up has length 0, and its tip falls on its base.
Point tip_point(const lighting_record& l) {
    lighting_record c = l;
    update_rectangle_dependents(c, g->preview);
    float n = std::sqrt(l.vx * l.vx + l.vy * l.vy);
    if (n == 0) n = 1;
    return Point{short(std::floor(c.base_v + 0.5f + 16 * l.vy / n)), short(std::floor(c.base_h + 0.5f + 16 * l.vx / n))};
}

// The far edges are exclusive, so 3 and 4 give a square of 7 pixels centred on the point, and 2
// and 3 one of 5. Drawing and hit testing pass the same pairs; change them together.
Rect handle_rect(Point p, short before, short after) {
    return Rect{short(p.v - before), short(p.h - before), short(p.v + after), short(p.h + after)};
}

// Multiplying by 0x101 repeats the byte, so that 0xFF becomes the full 0xFFFF and 0x80 becomes
// 0x8080.
RGBColor rgb_of(UInt32 c) {
    return RGBColor{UInt16((c >> 16 & 0xFF) * 0x101), UInt16((c >> 8 & 0xFF) * 0x101), UInt16((c & 0xFF) * 0x101)};
}

// The margins erased, the lit picture copied in and every light's line and handles drawn.
void draw_overlay() {
    // Makes the call harmless before a dialog exists and after close_dialog has cleared it.
    if (!g || !g->dialog) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g->dialog);
    CGrafPtr port = GetDialogPort(g->dialog);
    Rect outer = g->preview;
    InsetRect(&outer, -kMargin, -kMargin);
    const Rect& p = g->preview;
    // Four strips around the picture, not the whole outer rectangle: handles that stuck out are
    // wiped, and those over the picture are covered by the copy below, without the picture going
    // blank in between.
    const Rect margins[4] = {{outer.top, outer.left, p.top, outer.right},
                             {p.bottom, outer.left, outer.bottom, outer.right},
                             {p.top, outer.left, p.bottom, p.left},
                             {p.top, p.right, p.bottom, outer.right}};
    for (const Rect& m : margins) EraseRect(&m);
    // CopyBits tints what it copies with the port's colours; only black on white leaves the pixels
    // as they are.
    ForeColor(blackColor);
    BackColor(whiteColor);
    // The map borrows the buffer of lit, so lit must not be resized while it is in use.
    PixMap map;
    map.baseAddr = reinterpret_cast<Ptr>(g->lit.data());
    map.rowBytes = SInt32(g->columns) * 4;
    map.bounds = {0, 0, g->rows, g->columns};
    const Rect from{0, 0, g->rows, g->columns};
    CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &p, srcCopy, nullptr);
    for (const lighting_record& l : lights) {
        const Point b = base_point(l), t = tip_point(l);
        const RGBColor colour = rgb_of(l.color), black{0, 0, 0};
        RGBForeColor(&black);
        PenSize(3, 3);
        // The pen hangs down and to the right of its position. Starting one pixel up and left
        // centres the black line of 3 under the coloured line of 1, which leaves a dark edge on
        // both sides.
        MoveTo(short(b.h - 1), short(b.v - 1));
        LineTo(short(t.h - 1), short(t.v - 1));
        PenSize(1, 1);
        RGBForeColor(&colour);
        MoveTo(b.h, b.v);
        LineTo(t.h, t.v);
        const Rect bh = handle_rect(b, 3, 4), th = handle_rect(t, 2, 3);
        for (const Rect& h : {bh, th}) {
            RGBForeColor(&colour);
            PaintOval(&h);
            RGBForeColor(&black);
            FrameOval(&h);
        }
    }
    PenNormal();
    ForeColor(blackColor);
    // While the mouse is tracked no event loop runs that would flush the port, so each step of a
    // drag is sent to the screen here.
    QDFlushPortBuffer(port, nullptr);
    SetPort(saved);
}

// Lights the whole preview again and then draws it. Drags in the preview call draw_overlay alone
// and come here once, at the end.
void update_preview_item() {
    set_cursor(kBusyCursor);
    compute_subsamples(g->source.data(), g->lit.data(), g->rows, g->columns);
    set_cursor(kArrowCursor);
    draw_overlay();
}

void draw_preview_item(DialogRef, DialogItemIndex) { draw_overlay(); }

// --- Sliders and swatches

SInt32 fixed(double v) { return SInt32(v * 65536.0 + 0.5); }

// Needed when the code, not the user, has changed a local_ value. Rows that have no slider yet are
// passed over, so light_change may run before make_rows.
void draw_slider(short item) {
    for (EffectSliderRow& r : g->rows_)
        if (r.item == item && r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
}

// The current light's values into its sliders (also after a style is loaded).
void light_change() {
    lighting_record* l = current();
    if (!l) {
        // With no light the sliders show what a first light will get: brightness 1, distance 2 and
        // a spread of 102944 / 65536, a quarter turn. Its elevation is read back from the slider
        // value set here. preview_press repeats the other values; keep the two in step.
        g->local_brightness = 0x10000, g->local_distance = 2 * 0x10000, g->local_elevation = fixed(0.5);
        g->local_spread = 102944, g->local_dx = 1, g->local_dy = 0;
    } else {
        g->local_brightness = fixed(l->brightness);
        g->local_distance = fixed(l->dist);
        // Rounding can leave vz slightly beyond 1, where asin gives no number.
        const float e = std::asin(std::clamp(l->vz, -1.0f, 1.0f));
        g->local_elevation = fixed(e);
        const float c = std::cos(e);
        // The plane part of the direction is divided by the cosine to bring it back to unit
        // length: vx 0.6, vy 0 and vz 0.8 have cosine 0.6 and give 1, 0. A vertical light has no
        // such part, so it points right.
        if (l->vz == 1.0f || c == 0.0f) g->local_dx = 1, g->local_dy = 0;
        else g->local_dx = l->vx / c, g->local_dy = l->vy / c;
        g->local_spread = fixed(l->spread);
    }
    for (short item : {kBrightness, kDistance, kElevation, kSpread}) draw_slider(item);
    if (g->dialog) inval(kLightSwatch);
}

// Splits the ambient light into a level, its strongest channel, and a colour relative to it: 0.5,
// 0.25, 0 becomes level 0.5 and colour 1, 0.5, 0.
void ambient_from_globals() {
    const float level = std::max({red_ambient, green_ambient, blue_ambient});
    g->local_ambient = fixed(level);
    if (level > 0) {
        g->norm_ambient[0] = red_ambient / level, g->norm_ambient[1] = green_ambient / level;
        g->norm_ambient[2] = blue_ambient / level;
    } else {
        // Black has no colour to recover. White is taken, so raising the slider from 0 gives a
        // neutral light.
        g->norm_ambient[0] = g->norm_ambient[1] = g->norm_ambient[2] = 1;
    }
    g->local_exposure = fixed(exposure);
}

void ambient_to_globals() {
    const float level = float(g->local_ambient / 65536.0);
    red_ambient = g->norm_ambient[0] * level, green_ambient = g->norm_ambient[1] * level;
    blue_ambient = g->norm_ambient[2] * level;
}

// The sliders' values into the current light and the globals.
void sliders_to_lights() {
    // With no current light only the exposure and the ambient light are written.
    if (lighting_record* l = current()) {
        l->brightness = float(g->local_brightness / 65536.0);
        l->dist = float(g->local_distance / 65536.0);
        l->spread = float(g->local_spread / 65536.0);
        const float e = float(g->local_elevation / 65536.0);
        // Elevation and plane direction make a unit vector again, since local_dx and local_dy have
        // unit length themselves. This undoes the split made in light_change.
        l->vz = std::sin(e);
        l->vx = g->local_dx * std::cos(e);
        l->vy = g->local_dy * std::cos(e);
    }
    exposure = float(g->local_exposure / 65536.0);
    ambient_to_globals();
}

void slider_moved() {
    sliders_to_lights();
    update_preview_item();
}

// The swatch shows the colour without its level, so the ambient slider does not darken it.
UInt32 ambient_rgb() {
    auto c = [](float v) { return UInt32(std::clamp(int(v * 255 + 0.5f), 0, 255)); };
    return c(g->norm_ambient[0]) << 16 | c(g->norm_ambient[1]) << 8 | c(g->norm_ambient[2]);
}

void draw_swatches(DialogRef d, DialogItemIndex item) {
    if (item == kLightSwatch) effect_draw_swatch(d, item, current() ? current()->color : 0x00FFFFFF);
    if (item == kAmbientSwatch) effect_draw_swatch(d, item, ambient_rgb());
}

// After a style is loaded: the ambient and exposure sliders, the first light current.
void style_loaded() {
    ambient_from_globals();
    // Must come before light_change, which reads the current light. An index kept from the former
    // style could point past the end of the new one.
    g->cur = lights.empty() ? -1 : 0;
    light_change();
    draw_slider(kExposure);
    draw_slider(kAmbient);
    update_preview_item();
    inval(kAmbientSwatch);
}

// --- The style list

Rect list_area() {
    // The cells' item plus the strip under it that holds the scroll bar.
    Rect r = item_box(kList);
    r.bottom = short(r.bottom + 15);
    return r;
}

Rect cell_rect(size_t i) {
    const Rect area = item_box(kList);
    // Cells are placed relative to the first one in view. One that is scrolled off or does not fit
    // whole gets an empty rectangle, which is neither drawn nor hit. In a list 300 wide, four
    // cells of 70 fit and the fifth, ending at 350, is empty.
    const long k = long(i) - g->first_cell;
    if (k < 0) return Rect{0, 0, 0, 0};
    const short left = short(area.left + k * kCellWidth);
    if (left + kCellWidth > area.right) return Rect{0, 0, 0, 0};
    return Rect{area.top, left, short(area.top + kCellHeight), short(left + kCellWidth)};
}

void show_style_name() {
    const std::vector<LightingEntry>& e = lighting_entries();
    std::string name = cl_index >= 0 && size_t(cl_index) < e.size() ? e[size_t(cl_index)].shown : std::string();
    const Rect box = item_box(kStyleName);
    const short width = short(box.right - box.left - 10);
    // TextWidth measures in the port's current font, so font and size are set before the name is
    // trimmed.
    TextFont(0);
    TextSize(9);
    while (!name.empty() && TextWidth(name.data(), 0, short(name.size())) > width) name.pop_back();
    effect_set_item_text(g->dialog, kStyleName, name.c_str());
}

short cells_shown() {
    const Rect area = item_box(kList);
    // At least 1, even in a list narrower than a cell, so that paging and scrolling still move.
    return short(std::max(1, (area.right - area.left) / kCellWidth));
}

// The scroll bar's range: from the first cell to the last page of them.
void update_bar() {
    if (!g->bar) return;
    // With 10 styles and 4 in view the last first cell is 6; with fewer styles than fit it is 0
    // and the bar has no range. The clamp below also brings first_cell back after the list has
    // shrunk.
    const long last = std::max(0L, long(lighting_entries().size()) - cells_shown());
    g->first_cell = short(std::clamp<long>(g->first_cell, 0, last));
    SetControlMaximum(g->bar, SInt32(last));
    SetControlValue(g->bar, g->first_cell);
}

// The selected cell in view.
void scroll_to_current() {
    const short shown = cells_shown();
    if (cl_index < g->first_cell) g->first_cell = cl_index;
    // Scrolls no further than needed: with 4 cells in view from 0, choosing cell 6 makes 3 the
    // first, so that 3 to 6 show.
    if (cl_index >= g->first_cell + shown) g->first_cell = short(cl_index - shown + 1);
    // A cl_index of -1, no style chosen, would otherwise make the first cell -1.
    g->first_cell = std::max<short>(g->first_cell, 0);
    update_bar();
}

// A press on the scroll bar: its arrows step a cell, its track a page, its thumb where it is
// dropped. True when the press was the bar's.
bool scroll_press(Point p) {
    if (!g->bar) return false;
    const ControlPartCode part = TestControl(g->bar, p);
    if (part == kControlNoPart || part == kControlInactivePart || part == kControlDisabledPart)
        return false;
    // A page is one cell less than is in view, so that one cell stays as a landmark.
    const short page = std::max<short>(1, short(cells_shown() - 1));
    short step = 0;
    switch (part) {
        case kControlUpButtonPart:
            step = -1;
            break;
        case kControlDownButtonPart:
            step = 1;
            break;
        case kControlPageUpPart:
            step = short(-page);
            break;
        case kControlPageDownPart:
            step = page;
            break;
        default:
            break;
    }
    // Tracks until the button is released. Arrows and track count only when released over the part
    // that was pressed; for the thumb the control has already set its own value, which is read
    // instead.
    const ControlPartCode released = TrackControl(g->bar, p, nullptr);
    if (part == kControlIndicatorPart)
        g->first_cell = short(GetControlValue(g->bar));
    else if (released == part)
        g->first_cell = short(g->first_cell + step);
    // The step may have gone past either end; update_bar clamps it and sets the thumb to match.
    update_bar();
    inval(kList);
    return true;
}

// A null e stands for a place past the last style, which is painted grey.
void draw_cell(size_t i, const LightingEntry* e) {
    const Rect c = cell_rect(i);
    if (EmptyRect(&c)) return;
    EraseRect(&c);
    ForeColor(blackColor);
    MoveTo(c.left, short(c.bottom - 1));
    LineTo(c.left, c.top);
    LineTo(short(c.right - 1), c.top);
    const RGBColor grey{0xC000, 0xC000, 0xC000};
    // A box 65 wide and 64 high; CopyBits scales a thumbnail of any other size into it.
    const Rect thumb{short(c.top + 3), short(c.left + 3), short(c.top + 67), short(c.left + 68)};
    if (!e) {
        RGBForeColor(&grey);
        const Rect all{short(c.top + 1), short(c.left + 1), c.bottom, c.right};
        PaintRect(&all);
        ForeColor(blackColor);
        return;
    }
    std::vector<UInt32> pixels;
    int rows = 0, columns = 0;
    if (lighting_thumbnail(e->key, pixels, &rows, &columns) && rows > 0 && columns > 0) {
        PixMap map;
        map.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        map.rowBytes = SInt32(columns) * 4;
        map.bounds = {0, 0, short(rows), short(columns)};
        const Rect from{0, 0, short(rows), short(columns)};
        BackColor(whiteColor);
        CopyBits(&map, GetPortBitMapForCopyBits(GetDialogPort(g->dialog)), &from, &thumb, srcCopy, nullptr);
    } else {
        RGBForeColor(&grey);
        PaintRect(&thumb);
        ForeColor(blackColor);
    }
    // The name below, shortened with an ellipsis to fit, centred.
    const Rect name_area{short(c.top + 67), short(c.left + 3), short(c.bottom - 2), short(c.right - 2)};
    TextFont(0);
    TextSize(9);
    FontInfo fi{};
    GetFontInfo(&fi);
    std::string text = e->shown;
    const short room = short(name_area.right - name_area.left - 3);
    if (TextWidth(text.data(), 0, short(text.size())) > room) {
        while (!text.empty() && TextWidth((text + "...").data(), 0, short(text.size() + 3)) > room) text.pop_back();
        text += "...";
    }
    const short w = TextWidth(text.data(), 0, short(text.size()));
    // Keeps the name out of the neighbouring cells.
    ClipRect(&name_area);
    MoveTo(short(name_area.left + (name_area.right - name_area.left - w) / 2), short(name_area.bottom - fi.descent - 1));
    DrawText(text.data(), 0, short(text.size()));
    // Opens the clip again; otherwise the selection frame and the cells after it would be cut to
    // this name's area.
    const Rect all{-32768, -32768, 32767, 32767};
    ClipRect(&all);
    if (long(i) == cl_index) {
        Rect sel{short(c.top + 3), short(c.left + 3), short(c.bottom - 2), short(c.right - 2)};
        InsetRect(&sel, -2, -2);
        PenSize(2, 2);
        // Inverting needs a freshly drawn cell, as the erase above provides: a second frame over
        // the first would remove it. The frame, 2 pixels thick, fills the gap between the cell's
        // edge and the thumbnail.
        PenMode(patXor);
        FrameRect(&sel);
        PenNormal();
    }
}

void draw_list(DialogRef, DialogItemIndex) {
    const Rect area = list_area();
    Rect frame = area;
    frame.bottom = short(frame.bottom + 1), frame.right = short(frame.right + 1);
    ForeColor(blackColor);
    FrameRect(&frame);
    const std::vector<LightingEntry>& e = lighting_entries();
    const Rect box = item_box(kList);
    const size_t shown = size_t(std::max(1, (box.right - box.left) / kCellWidth));
    for (size_t k = 0; k < shown; ++k) {
        const size_t i = size_t(g->first_cell) + k;
        draw_cell(i, i < e.size() ? &e[i] : nullptr);
    }
}

// The list is set up first because scroll_to_current and show_style_name read the cl_index it
// leaves. name selects an entry by its name, as after saving; without one, index does.
void rebuild_list(const std::string* name, short index) {
    init_cl_list(name, index);
    scroll_to_current();
    style_loaded();
    show_style_name();
    inval(kList);
}

// --- Presses in the preview

Point clamped(Point p) {
    // The right and bottom edges lie outside the rectangle, hence the 1 taken off.
    p.h = std::clamp<short>(p.h, g->preview.left, short(g->preview.right - 1));
    p.v = std::clamp<short>(p.v, g->preview.top, short(g->preview.bottom - 1));
    return p;
}

void place_base(lighting_record& l, Point p) {
    p = clamped(p);
    // Positions are fractions of the rectangle, so one light fits the preview and the full picture
    // alike: 50 pixels into a preview 200 wide is 0.25.
    l.x = float(p.h - g->preview.left) / float(g->preview.right - g->preview.left);
    l.y = float(p.v - g->preview.top) / float(g->preview.bottom - g->preview.top);
}

// Turns the light towards p without touching its elevation, so vz stays. A point 30 right of the
// base and 40 below it gives the direction 0.6, 0.8. It is also stored in local_dx and local_dy,
// from which sliders_to_lights later rebuilds vx and vy.
void aim(lighting_record& l, Point p) {
    lighting_record c = l;
    update_rectangle_dependents(c, g->preview);
    const float dx = float(p.h) - c.base_h, dy = float(p.v) - c.base_v;
    float n = std::sqrt(dx * dx + dy * dy);
    if (n == 0) n = 1;
    const float e = float(g->local_elevation / 65536.0), cs = std::cos(e);
    g->local_dx = dx / n, g->local_dy = dy / n;
    l.vx = g->local_dx * cs, l.vy = g->local_dy * cs;
}

void preview_press(Point p) {
    int which = -1;
    bool tip = false;
    // The first light hit wins, and its base goes before its tip where the two overlap.
    for (size_t i = 0; i < lights.size() && which < 0; ++i) {
        const Rect bh = handle_rect(base_point(lights[i]), 3, 4), th = handle_rect(tip_point(lights[i]), 2, 3);
        if (PtInRect(p, &bh)) which = int(i);
        else if (PtInRect(p, &th)) which = int(i), tip = true;
    }
    if (which < 0) {
        // The margin takes presses only on handles that stick out into it; a new light needs a
        // press on the picture itself.
        if (!PtInRect(p, &g->preview)) return;
        const lighting_record* c = current();
        const float e = float(g->local_elevation / 65536.0);
        const float x = float(p.h - g->preview.left) / float(g->preview.right - g->preview.left);
        const float y = float(p.v - g->preview.top) / float(g->preview.bottom - g->preview.top);
        // A new light takes distance, spread, brightness and colour from the current one and its
        // elevation from the slider, pointing right.
        create_light(x, y, c ? c->dist : 2.0f, std::cos(e), 0, std::sin(e), c ? c->spread : 1.5707964f,
                     c ? c->brightness : 1.0f, c ? c->color : 0xFFFFFFFFu);
        g->local_dx = 1, g->local_dy = 0;
        // Relies on create_light putting the new light first. With tip set, the same press goes on
        // to aim it.
        which = 0;
        tip = true;
        draw_overlay();
    }
    g->cur = which;
    for (;;) {
        Point where{0, 0};
        MouseTrackingResult result = 0;
        const OSStatus err = TrackMouseLocation(GetDialogPort(g->dialog), &where, &result);
        if (err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled) break;
        lighting_record& l = lights[size_t(which)];
        if (!tip) place_base(l, where);
        else if (where.h != p.h || where.v != p.v) aim(l, where);
        draw_overlay();
    }
    g->cur = which;
    // The pressed light is now current, and the sliders must show its values before one of them
    // moves: sliders_to_lights writes all of them, and would give this light the former one's.
    light_change();
    update_preview_item();
}

void delete_current() {
    if (!current()) return;
    lights.erase(lights.begin() + g->cur);
    // The first remaining light becomes current, or none. light_change then loads its values, so
    // the deleted light's are not written into it.
    g->cur = lights.empty() ? -1 : 0;
    light_change();
    update_preview_item();
}

// The event's position is global, and GlobalToLocal converts for the current port, so the dialog's
// is set for the moment.
Point local_of(const EventRecord& e) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(g->dialog);
    Point p = e.where;
    GlobalToLocal(&p);
    SetPort(saved);
    return p;
}

// Set when the host ends the dialog while it is idle. The main loop then leaves as for Cancel,
// whatever item was reported.
bool gEnded = false;

// Returning true ends ModalDialog's turn with the item in hit; returning false leaves the event to
// the dialog's own handling.
Boolean filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    const EffectServices& s = effect_services();
    if (effect_drop_control_enter(e)) return false;
    if (e->what == nullEvent) {
        if (s.modal_event && !s.modal_event(e, d)) {
            gEnded = true;
            *hit = kCancel;
            return true;
        }
        return false;
    }
    if (e->what == keyDown || e->what == autoKey) {
        const char c = char(e->message & 0xFF);
        // Backspace and forward delete. Repeated keys count too, so holding one down deletes light
        // after light.
        if (c == 8 || c == 127) {
            delete_current();
            *hit = kPreview;
            return true;
        }
        return false;
    }
    if (e->what == mouseDown) {
        WindowRef w = nullptr;
        if (FindWindow(e->where, &w) == inContent && w == GetDialogWindow(d)) {
            const Point p = local_of(*e);
            Rect outer = g->preview;
            InsetRect(&outer, -kMargin, -kMargin);
            // The margin is included because handles can lie in it.
            if (PtInRect(p, &outer)) {
                preview_press(p);
                *hit = kPreview;
                return true;
            }
            if (scroll_press(p)) {
                *hit = kList;
                return true;
            }
            const Rect area = item_box(kList);
            if (PtInRect(p, &area)) {
                const std::vector<LightingEntry>& entries = lighting_entries();
                // Goes through all the styles, but those out of view have empty rectangles and
                // cannot be hit.
                for (size_t i = 0; i < entries.size(); ++i) {
                    const Rect c = cell_rect(i);
                    if (!PtInRect(p, &c)) continue;
                    // A press on the style already chosen does not load it again, so changes made
                    // to its lights are kept.
                    if (short(i) != cl_index) {
                        choose_lighting_entry(short(i));
                        style_loaded();
                        show_style_name();
                    }
                    inval(kList);
                }
                *hit = kList;
                return true;
            }
        }
        return false;
    }
    if (e->what == updateEvt && reinterpret_cast<WindowRef>(e->message) != GetDialogWindow(d)) {
        if (s.modal_event) s.modal_event(e, d);
        return false;
    }
    return false;
}

// The limits are in the same fixed point as the values. Brightness and exposure run from 0 to 2,
// distance from about 0.1 to 10, elevation from about 1 to 90 degrees, spread up to 180 degrees
// and ambient from 0 to 1.
void make_rows() {
    auto row = [](short item, short label, long min, long max, long step, SInt32* copy, bool percent) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
        r.percent = percent, r.change = slider_moved;
        return r;
    };
    g->rows_[0] = row(kBrightness, kBrightnessLabel, 0, 0x20000, 512, &g->local_brightness, false);
    g->rows_[1] = row(kDistance, kDistanceLabel, 6553, 0xA0000, 6554, &g->local_distance, false);
    g->rows_[2] = row(kElevation, kElevationLabel, 1143, 102944, 655, &g->local_elevation, false);
    g->rows_[2].degrees = true;
    g->rows_[3] = row(kSpread, kSpreadLabel, 655, 205888, 655, &g->local_spread, false);
    g->rows_[3].degrees = true;
    g->rows_[4] = row(kExposure, kExposureLabel, 0, 0x20000, 655, &g->local_exposure, false);
    g->rows_[5] = row(kAmbient, kAmbientLabel, 0, 0x10000, 655, &g->local_ambient, false);
    g->made = effect_make_sliders(g->dialog, g->rows_, 6);
}

void close_dialog() {
    effect_dispose_sliders(g->rows_, 6);
    // The dialog's window takes its controls with it.
    g->bar = nullptr;
    DisposeDialog(g->dialog);
    // From here on draw_overlay and the dialog's accessors find no dialog and do nothing.
    g->dialog = nullptr;
    if (effect_services().modal_menus) effect_services().modal_menus(false);
}

}  // namespace

// Lights, ambient light and exposure are edited in place while the dialog runs. True means OK was
// pressed; false covers Cancel, an ending by the host and a dialog that could not be set up.
bool collect_lighting(picture* target, const Rect& rect, bool) {
    const EffectServices& s = effect_services();
    set_cursor(kArrowCursor);
    DialogRef d = s.centered_dialog ? s.centered_dialog(kLightingDialog) : nullptr;
    if (!d || !target) {
        if (s.stop_alert) s.stop_alert(kGeneralMessages, kNoMemory);
        if (d) DisposeDialog(d);
        return false;
    }
    State state;
    State* outer = g;
    g = &state;
    // Its destructor restores g on every way out, early returns included.
    struct Back {
        State* outer;
        ~Back() { g = outer; }
    } back{outer};
    g->dialog = d;
    g->target = target;
    g->rect = rect;
    SetPortDialogPort(d);
    g->cur = lights.empty() ? -1 : 0;
    // The preview fitted into item 3 less its margin, keeping the rectangle's shape.
    Rect area = item_box(kPreview);
    InsetRect(&area, kMargin, kMargin);
    const long AW = area.right - area.left, AH = area.bottom - area.top;
    const long W = rect.right - rect.left, H = rect.bottom - rect.top;
    long pw = AW, ph = AH;
    // The longer side fills the area and the other follows in proportion, rounded: a rectangle of
    // 400 x 200 in an area 300 wide becomes 300 x 150.
    if (H < W) ph = W < 1 ? AW : (H * AW + W / 2) / W;
    else pw = H < 1 ? AH : (W * AH + H / 2) / H;
    // A very thin rectangle would round to 0; at least one row and column keep the buffers and
    // divisions valid.
    pw = std::max(1L, pw), ph = std::max(1L, ph);
    g->preview.left = short(area.left + (AW - pw) / 2);
    g->preview.top = short(area.top + (AH - ph) / 2);
    g->preview.right = short(g->preview.left + pw);
    g->preview.bottom = short(g->preview.top + ph);
    g->rows = short(ph), g->columns = short(pw);
    // The item's box takes in the margin, so that an update also redraws handles outside the
    // picture.
    Rect grown = g->preview;
    InsetRect(&grown, -kMargin, -kMargin);
    set_user_item(kPreview, draw_preview_item, &grown);
    try {
        g->source.assign(size_t(ph) * size_t(pw), 0);
        g->lit.assign(g->source.size(), 0);
    } catch (const std::bad_alloc&) {
        if (s.stop_alert) s.stop_alert(kGeneralMessages, kNoMemory);
        DisposeDialog(d);
        return false;
    }
    sample_picture();
    // The first lighting is computed before the window is shown, so that its first update already
    // has a picture to copy.
    compute_subsamples(g->source.data(), g->lit.data(), g->rows, g->columns);
    // These two fill the local_ values before make_rows hands their addresses to the sliders.
    ambient_from_globals();
    light_change();
    set_user_item(kLightSwatch, draw_swatches);
    set_user_item(kAmbientSwatch, draw_swatches);
    set_user_item(kList, draw_list);
    {
        // The bar fills the strip under the cells, inside the list's frame.
        const Rect list = item_box(kList);
        const Rect bar{list.bottom, list.left, short(list.bottom + 16), short(list.right + 1)};
        // Made with an empty range, which update_bar sets once the styles are listed. If it fails,
        // bar is null and the list works without scrolling.
        if (CreateScrollBarControl(GetDialogWindow(d), &bar, 0, 0, 0, cells_shown(), false, nullptr,
                                   &g->bar) != noErr)
            g->bar = nullptr;
    }
    ShowWindow(GetDialogWindow(d));
    make_rows();
    if (!g->made) {
        close_dialog();
        return false;
    }
    rebuild_list(nullptr, cl_index);
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (s.modal_menus) s.modal_menus(true);
    gEnded = false;
    bool ok = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(filter, &hit);
        if (hit == kOK && !gEnded) {
            // Takes the final slider values over before the dialog is closed.
            sliders_to_lights();
            ok = true;
            break;
        }
        if (hit == kCancel || hit <= 0 || gEnded) break;
        switch (hit) {
            case kBrightness: case kDistance: case kElevation: case kSpread: case kExposure: case kAmbient:
                if (effect_slider_item(d, g->rows_, 6, hit)) slider_moved();
                break;
            case kLightSwatch:
                if (lighting_record* l = current()) {
                    // Only the three colour bytes go to the picker; a light made without a current
                    // one starts with its top byte set.
                    UInt32 c = l->color & 0x00FFFFFF;
                    if (effect_swatch_click(d, hit, &c, kLightColourPrompt)) {
                        l->color = c;
                        update_preview_item();
                    }
                }
                break;
            case kAmbientSwatch: {
                UInt32 c = UInt32(int(g->norm_ambient[0] * 255)) << 16 | UInt32(int(g->norm_ambient[1] * 255)) << 8 |
                           UInt32(int(g->norm_ambient[2] * 255));
                if (effect_swatch_click(d, hit, &c, kAmbientColourPrompt)) {
                    // The picked colour is used as it is and the slider multiplies it: a channel
                    // of 51 is 0.2, and with the slider at half the ambient channel is 0.1.
                    g->norm_ambient[0] = float(c >> 16 & 0xFF) / 255.0f;
                    g->norm_ambient[1] = float(c >> 8 & 0xFF) / 255.0f;
                    g->norm_ambient[2] = float(c & 0xFF) / 255.0f;
                    ambient_to_globals();
                    update_preview_item();
                }
                break;
            }
            case kSave: {
                // The style is saved from lights and the globals, so the slider values have to
                // reach them first.
                sliders_to_lights();
                std::string name;
                if (lighting_save(name)) rebuild_list(&name, -1);
                SelectWindow(GetDialogWindow(d));
                break;
            }
            case kOpen: {
                std::string path;
                // Cancelling the choice or failing to open the file leaves list and lights as they
                // are.
                if (lighting_services().choose_library && lighting_services().choose_library(&path) &&
                    open_lighting_file(path))
                    rebuild_list(nullptr, 0);
                SelectWindow(GetDialogWindow(d));
                inval(kList);
                break;
            }
            case kMover:
                HideWindow(GetDialogWindow(d));
                if (lighting_services().library_mover) lighting_services().library_mover();
                // Styles may have been renamed, removed or copied in.
                relist_lighting_styles();
                // style_loaded is not called here, so the sliders and the choice of current light
                // stay as they were.
                scroll_to_current();
                inval(kList);
                ShowWindow(GetDialogWindow(d));
                SelectWindow(GetDialogWindow(d));
                break;
            default: break;
        }
    }
    close_dialog();
    if (ok && s.menu_update) s.menu_update();
    return ok;
}

DialogRef lighting_dialog() { return g ? g->dialog : nullptr; }
Rect lighting_preview_rect() { return g ? g->preview : Rect{0, 0, 0, 0}; }
// The pixels belong to the running dialog and are gone when it closes. Without a dialog the result
// is null and rows and columns are left unset.
const UInt32* lighting_preview_pixels(short* rows, short* columns) {
    if (!g || !g->dialog) return nullptr;
    *rows = g->rows, *columns = g->columns;
    return g->lit.data();
}
// In the dialog's coordinates; a missing light or dialog gives 0, 0.
Point lighting_handle_point(size_t i) { return g && i < lights.size() ? base_point(lights[i]) : Point{0, 0}; }
int lighting_current() { return g ? g->cur : -1; }
ControlRef lighting_style_bar() { return g && g->dialog ? g->bar : nullptr; }
Rect lighting_cell_rect(size_t i) { return g && g->dialog ? cell_rect(i) : Rect{0, 0, 0, 0}; }
